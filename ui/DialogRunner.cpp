/*
 * Chooses the dialog for the configured customize-UI value and runs it modally. While the modal
 * loop runs, the chosen global dialog pointer points at that dialog, and for update dialogs the
 * worker's hook pointers do too. The main dialog has the detail-dialog factory installed before it
 * starts. After each run the worker thread is deleted, and only then are the pointers cleared, so
 * none of them outlives the stack object it points to.
 */
#include "ui/DialogRunner.h"

#include "app/QuillixApp.h"
#include "core/UpdateDialogHooks.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/TraceLog.h"
#include "ui/DialogChoice.h"
#include "ui/editor/DetailDlg.h"
#include "ui/main/QuillixDlg.h"
#include "ui/update/PatchPkgDlg.h"
#include "ui/update/PatchPkgDlg3.h"
#include "ui/update/PatchPkgDlg4.h"
#include "ui/update/PatchPkgDlg5.h"
#include "ui/update/PatchPkgDlg6.h"
#include "worker/VrkThread.h"

#include <type_traits>

namespace {

// Publishes the dialog through the global pointer before DoModal, so results posted during the
// modal loop can reach it.
void RunModal(CResultDialog& dialog, IResultDialog** globalPointer) {
    *globalPointer = &dialog;
    dialog.DoModal();
    // The worker broadcasts its end before it stops; it must be gone before the pointer is cleared.
    DeleteVrkThread();
    *globalPointer = nullptr;
}

// Runs a firmware-update dialog; the two dialogs the worker reaches directly also set their hooks.
template <class Dialog> void RunUpdateDialog(IResultDialog** globalPointer) {
    Dialog dialog;
    // Decided at compile time: only a dialog class derived from a hooks interface gets that hook
    // set; the others compile without the assignment.
    if constexpr (std::is_base_of_v<IPatchPkgDlg3Hooks, Dialog>)
        g_pPatchPkgDlg3Hooks = &dialog;
    if constexpr (std::is_base_of_v<IPatchPkgDlg6Hooks, Dialog>)
        g_pPatchPkgDlg6Hooks = &dialog;
    RunModal(dialog, globalPointer);
    // Both hooks are cleared after every run because they point into the local dialog, which is
    // destroyed on return.
    g_pPatchPkgDlg3Hooks = nullptr;
    g_pPatchPkgDlg6Hooks = nullptr;
}

} // namespace

void RunSelectedDialog() {
    TraceScope scope("CQuillixApp::RunDialog", kTraceApp);
    DialogChoice choice = ChooseDialog(g_dwCustomizeUI);
    TraceLine(scope, "Customize UI %u: %s\n", g_dwCustomizeUI, choice.className);
    if (choice.kind == DialogKind::Main) {
        // Set before the main dialog exists, so any use of this factory pointer during its run
        // reaches CreateDetailDlg.
        g_pfnCreateDetailDlg = CreateDetailDlg;
        CQuillixDlg dialog;
        RunModal(dialog, choice.globalPointer);
        return;
    }
    switch (choice.kind) {
    case DialogKind::PatchPkg:
        RunUpdateDialog<CPatchPkgDlg>(choice.globalPointer);
        break;
    case DialogKind::PatchPkg3:
        RunUpdateDialog<CPatchPkgDlg3>(choice.globalPointer);
        break;
    case DialogKind::PatchPkg4:
        RunUpdateDialog<CPatchPkgDlg4>(choice.globalPointer);
        break;
    case DialogKind::PatchPkg5:
        RunUpdateDialog<CPatchPkgDlg5>(choice.globalPointer);
        break;
    case DialogKind::PatchPkg6:
        RunUpdateDialog<CPatchPkgDlg6>(choice.globalPointer);
        break;
    // Main returned above; this case only keeps the switch covering every kind.
    case DialogKind::Main:
        break;
    }
}
