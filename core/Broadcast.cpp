/*
 * Sends every result message of a run to the dialogs that are set, after the calling thread's own
 * listeners have seen it. BroadcastResult first checks the innermost BroadcastCapture, which
 * records failures and can swallow the message. It then checks the innermost HeldSuccess, which
 * queues success messages. After that it posts to the main dialog and the update dialogs. Both
 * kinds of listener form thread-local stacks linked through m_pOuter, so they must end in reverse
 * order of creation.
 */
#include "core/Broadcast.h"

#include "core/MessageIds.h"
#include "model/ResultCodes.h"

#include <array>
#include <atomic>

ResultCode g_dwErrorCode = 0;

IResultDialog* g_pMainDlg = nullptr;
IResultDialog* g_pPatchPkgDlg = nullptr;
IResultDialog* g_pPatchPkgDlg3 = nullptr;
IResultDialog* g_pPatchPkgDlg4 = nullptr;
IResultDialog* g_pPatchPkgDlg5 = nullptr;
IResultDialog* g_pPatchPkgDlg6 = nullptr;

namespace {

// The update dialogs in delivery order.
std::array<IResultDialog*, 5> UpdateDialogs() {
    return {g_pPatchPkgDlg, g_pPatchPkgDlg3, g_pPatchPkgDlg4, g_pPatchPkgDlg5, g_pPatchPkgDlg6};
}

// Atomic because BroadcastResult loads it on whichever thread reports progress.
std::atomic<ConsoleProgressFn> g_consoleProgress{nullptr};

// The innermost listener of the current thread, or nullptr when none exists, so a listener only
// ever sees messages from its own thread.
thread_local BroadcastCapture* t_pCapture = nullptr;
thread_local HeldSuccess* t_pHeld = nullptr;

// Whether the message shows the operator a failure: a failure or fatal message, or a reader status
// of the update dialogs other than the passed check.
bool ReportsFailure(uint32_t id, uintptr_t wParam) {
    return id == UM_FAIL || id == UM_FATAL || (id == UM_FW_STATUS && wParam != IDS_CHECK_DEVICE_INFO_SUCCEED);
}

} // namespace

void SetConsoleProgress(ConsoleProgressFn show) {
    g_consoleProgress = show;
}

BroadcastCapture::BroadcastCapture(bool mute) : m_pOuter(t_pCapture), m_bMute(mute) {
    t_pCapture = this;
}

BroadcastCapture::~BroadcastCapture() {
    t_pCapture = m_pOuter;
}

HeldSuccess::HeldSuccess() : m_pOuter(t_pHeld) {
    t_pHeld = this;
}

HeldSuccess::~HeldSuccess() {
    t_pHeld = m_pOuter;
}

void HeldSuccess::Release() {
    // Sent as if this object did not exist; an outer one keeps them in its turn.
    std::vector<std::pair<uintptr_t, intptr_t>> held = std::move(m_held);
    m_held.clear();
    // While sending, t_pHeld points to the outer object, so this one does not queue the resent
    // successes again; they go to the outer one, or to the dialogs when there is none.
    t_pHeld = m_pOuter;
    for (const auto& [wParam, lParam] : held)
        BroadcastResult(UM_SUCCEED, wParam, lParam);
    t_pHeld = this;
}

void BroadcastResult(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (BroadcastCapture* capture = t_pCapture) {
        if (ReportsFailure(id, wParam))
            capture->m_dwLastFailure = static_cast<ResultCode>(wParam);
        if (capture->m_bMute)
            return;
    }
    // Checked after the capture, so a muted capture drops successes instead of letting them be
    // queued.
    if (HeldSuccess* held = t_pHeld; held && id == UM_SUCCEED) {
        held->m_held.emplace_back(wParam, lParam);
        return;
    }
    bool anyDialog = g_pMainDlg != nullptr;
    if (g_pMainDlg)
        g_pMainDlg->PostMessage(id, wParam, lParam);
    else if (id == UM_FAIL || id == UM_FATAL)
        g_dwErrorCode = static_cast<ResultCode>(wParam);
    for (IResultDialog* dialog : UpdateDialogs()) {
        if (dialog) {
            dialog->PostMessage(id, wParam, lParam);
            anyDialog = true;
        }
    }
    // Example: with no dialog set, progress 40 calls the hook with 40; with any update dialog set,
    // the hook is skipped.
    if (id == UM_PROGRESS && !anyDialog)
        if (ConsoleProgressFn show = g_consoleProgress.load())
            show(static_cast<uint32_t>(wParam));
}

uint32_t IsCancelRequested() {
    if (g_pMainDlg)
        return g_pMainDlg->GetCancelFlag();
    for (IResultDialog* dialog : UpdateDialogs()) {
        if (dialog)
            return dialog->GetCancelFlag();
    }
    return 0;
}
