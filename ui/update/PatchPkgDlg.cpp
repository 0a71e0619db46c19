/*
 * Runs the update dialog for one reader: each step posts a request to the worker, and the answer
 * comes back through OnResult, which dispatches it. When the library is ready, a firmware path
 * that is already set is loaded first and then the reader is checked. After each update the reader
 * is checked again. m_bBusy is set before a request goes out, and while it is set device changes
 * start no check.
 */
#include "ui/update/PatchPkgDlg.h"

#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/Messages.h"
#include "view/update/UpdateDlgRules.h"

CPatchPkgDlg::CPatchPkgDlg(QWidget* parent) : CPatchPkgDlgBase(Layout::Single, 1, true, parent) {}

void CPatchPkgDlg::OnResult(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Messages the base handles stop here; only the rest reach the switch below.
    if (OnCommonResult(id, wParam))
        return;
    switch (id) {
    case UM_LIB_READY:
        OnLibReady();
        break;
    case UM_FILE_LOADED:
        OnFileLoaded(wParam);
        break;
    case UM_FW_STATUS:
        OnFwStatus(wParam, lParam);
        break;
    case UM_FAIL:
        OnOperationResult(wParam, true);
        break;
    case UM_SUCCEED:
        OnOperationResult(wParam, false);
        break;
    case UM_IMAGE_CHANGED:
        // An image change only frees the buttons and does not go through ReturnToIdle.
        m_bBusy = 0;
        UpdateButton();
        break;
    default:
        break;
    }
}

void CPatchPkgDlg::OnLibReady() {
    TraceScope scope("CPatchPkgDlg::OnLibReady", kTraceApp);
    // Ready stays off until a valid file load or a successful reader check sets it.
    m_bReady = 0;
    InitOnLibReady();
    if (!m_strFwPath.empty()) {
        m_bBusy = 1;
        if (g_pDevTypeInfo)
            g_pDevTypeInfo->m_strDownloadFile = m_strFwPath;
        PostRequest(UM_REQ_LOAD_DOWNLOAD_FILE);
    }
    UpdateButton();
    PostReaderCheck();
}

void CPatchPkgDlg::OnReaderCheck() {
    m_bBusy = 1;
    UpdateButton();
    PostRequest(UM_REQ_CHECK_DEV_INFO);
}

void CPatchPkgDlg::OnFileLoaded(uintptr_t valid) {
    OnFileLoadEnded(valid ? std::string() : LoadMessage(IDS_FILE_VENDOR_INFO_INVALID));
    if (valid) {
        m_bReady = 1;
        m_strUpdateInfo = FirmwareInfoText(m_strFwInfo);
    }
    ReturnToIdle();
}

void CPatchPkgDlg::OnFwStatus(uintptr_t code, intptr_t version) {
    // Any code other than success turns ready off, even after a valid file load.
    m_bReady = code == IDS_CHECK_DEVICE_INFO_SUCCEED;
    m_strReaderInfo = ReaderLineWithStatus(static_cast<uint32_t>(code), version);
    ReturnToIdle();
}

void CPatchPkgDlg::OnUpdateClicked() {
    m_Kept.UpdateStarted();
    m_bBusy = 1;
    UpdateButton();
    PostRequest(UM_REQ_DOWNLOAD);
}

void CPatchPkgDlg::OnOperationResult(uintptr_t code, bool failure) {
    ShowOperationResult(code, failure);
    // The reader is checked again, so the line shows the firmware it runs now.
    PostReaderCheck();
}

void CPatchPkgDlg::OnDeviceChange(CDeviceChangeWatcher::Change) {
    if (!m_bBusy)
        PostReaderCheck();
}
