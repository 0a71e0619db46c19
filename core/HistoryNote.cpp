/*
 * Stores the last history note under a lock and echoes it to standard error. When any dialog is
 * set, it broadcasts UM_HISTORY_NOTE, and the dialogs fetch the text through LastHistoryNote.
 */
#include "core/HistoryNote.h"

#include "core/Broadcast.h"
#include "core/MessageIds.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_noteLock;
std::string g_strLastNote;

bool AnyDialog() {
    for (IResultDialog* dialog :
         {g_pMainDlg, g_pPatchPkgDlg, g_pPatchPkgDlg3, g_pPatchPkgDlg4, g_pPatchPkgDlg5, g_pPatchPkgDlg6})
        if (dialog)
            return true;
    return false;
}

} // namespace

void ReportHistoryNote(const std::string& note) {
    {
        std::lock_guard lock(g_noteLock);
        // Stored before the broadcast so that a dialog handling the message reads this note.
        g_strLastNote = note;
    }
    std::fprintf(stderr, "quillix: %s\n", note.c_str());
    if (AnyDialog())
        BroadcastResult(UM_HISTORY_NOTE, 0, 0);
}

std::string LastHistoryNote() {
    std::lock_guard lock(g_noteLock);
    return g_strLastNote;
}
