/*
 * Runs the update dialog for readers whose firmware is picked from a table: the worker reports the
 * reader's identity and firmware versions, the table chooses the file to load, and each answer
 * returns through OnResult. The worker writes the identity fields through the setters under
 * m_FieldsLock and then signals m_Completion. RefreshReader waits on that signal before it asks
 * whether the reader's VID and PID are in the table. A failed check, or a reader outside the
 * table, clears the firmware choice. Device arrivals and removals start a new refresh only while
 * nothing is busy.
 */
#include "ui/update/PatchPkgDlg3.h"

#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "device/flash/FirmwareTable.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/Clock.h"
#include "view/update/UpdateDlgRules.h"

CPatchPkgDlg3::CPatchPkgDlg3(QWidget* parent) : CPatchPkgDlgBase(Layout::WithStatus, 3, true, parent) {}

void CPatchPkgDlg3::SetFwVersion(uint16_t wVersion) {
    // Every field access holds m_FieldsLock, because the worker writes these fields while the
    // dialog reads them.
    std::lock_guard lock(m_FieldsLock);
    m_Fields.wFwVersion = wVersion;
}

void CPatchPkgDlg3::SetVendorProductId(uint16_t wVid, uint16_t wPid) {
    std::lock_guard lock(m_FieldsLock);
    m_Fields.wVid = wVid;
    m_Fields.wPid = wPid;
}

uint32_t CPatchPkgDlg3::GetRomReset() const {
    std::lock_guard lock(m_FieldsLock);
    return m_Fields.bRomReset;
}

void CPatchPkgDlg3::SetRomReset(uint32_t bRomReset) {
    std::lock_guard lock(m_FieldsLock);
    m_Fields.bRomReset = bRomReset;
}

void CPatchPkgDlg3::SignalCompletion() {
    m_Completion.Set();
}

// Returns a copy taken under the lock, so VID, PID and version are read as one set.
CPatchPkgDlg3::ReaderFields CPatchPkgDlg3::Fields() const {
    std::lock_guard lock(m_FieldsLock);
    return m_Fields;
}

// Without the configuration the reader counts as not in the table.
bool CPatchPkgDlg3::ReaderInTable() const {
    if (!g_pConfigIni)
        return false;
    const ReaderFields fields = Fields();
    return FirmwareTable(*g_pConfigIni, g_ProjectType).FwTableMatchesIds(fields.wVid, fields.wPid);
}

void CPatchPkgDlg3::OnResult(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    if (OnCommonResult(id, wParam))
        return;
    switch (id) {
    case UM_LIB_READY:
        OnLibReady();
        break;
    case UM_FW_STATUS:
        OnFwStatus(wParam, lParam);
        break;
    case UM_FW_VERSIONS:
        OnFwVersions(lParam);
        break;
    case UM_FILE_LOADED:
        OnFileLoaded(wParam);
        break;
    case UM_FAIL:
        OnOperationResult(wParam, true);
        break;
    case UM_SUCCEED:
        OnOperationResult(wParam, false);
        break;
    default:
        break;
    }
}

void CPatchPkgDlg3::OnLibReady() {
    TraceScope scope("CPatchPkgDlg3::OnLibReady", kTraceApp);
    m_bReady = 0;
    InitOnLibReady();
    m_bBusy = 0;
    UpdateButton();
    // This flag chooses the selection that OnFwVersions runs, and it decides whether RefreshReader
    // posts the wait-check request.
    m_bHasRomVersions = g_pConfigIni && FirmwareTable(*g_pConfigIni, g_ProjectType).FwTableHasRomVersions();
    TraceLine(scope, "Rom versions in the table: %u\n", m_bHasRomVersions);
    // 1 goes out as doNotWait of the wait-check request.
    RefreshReader(1);
}

void CPatchPkgDlg3::OnReaderCheck() {
    PostRequest(UM_REQ_CHECK_DEV_INFO);
}

void CPatchPkgDlg3::RefreshReader(uintptr_t doNotWait) {
    TraceScope scope("CPatchPkgDlg3::RefreshReader", kTraceApp);
    PostRequest(UM_REQ_LOAD_FW_VERSION);
    // The worker writes the reader's identity into the dialog and then sets the event.
    if (!m_Completion.Wait(kIdentityWaitMs))
        TraceLine(scope, "No identity within %u ms\n", kIdentityWaitMs);
    // The event is reset after the wait, whether it timed out or not, so the next refresh waits
    // for a new signal.
    m_Completion.Reset();
    PostRequest(UM_REQ_CHECK_DEV_INFO);
    // A reader outside the table gets only the device check and is not asked for its firmware
    // versions.
    if (!ReaderInTable())
        return;
    if (m_bHasRomVersions)
        PostRequest(UM_REQ_WAIT_CHECK_DEV_INFO, doNotWait);
    PostRequest(UM_REQ_GET_FW_VERSION);
}

void CPatchPkgDlg3::ClearFirmwareChoice() {
    m_strFwPath.clear();
    m_Kept.FileDropped();
    m_strFwInfo = "N/A";
    m_strUpdateInfo = FirmwareInfoText(m_strFwInfo);
}

void CPatchPkgDlg3::OnFwStatus(uintptr_t code, intptr_t version) {
    if (code == IDS_CHECK_DEVICE_INFO_SUCCEED) {
        m_bReady = 1;
        // Success still sets ready for a reader outside the table; such a reader only gets the
        // failure status and loses its firmware choice.
        if (!ReaderInTable()) {
            m_strStatus = LoadMessage(IDS_CHECK_DEVICE_INFO_FAIL);
            ClearFirmwareChoice();
        }
    } else {
        m_bReady = 0;
        m_strStatus = LoadMessage(static_cast<uint32_t>(code));
        ClearFirmwareChoice();
    }
    m_strReaderInfo = CurrentFirmwareHex(version);
    ReturnToIdle();
}

void CPatchPkgDlg3::OnFwVersions(intptr_t address) {
    // The message carries the address of the version pair inside the device-type object; read the pair
    // by name rather than through the address.
    CDevTypeInfo* dev = g_pDevTypeInfo;
    // A message whose address does not match the current object's version pair is dropped, as is
    // any message that arrives without the configuration.
    if (!dev || address != reinterpret_cast<intptr_t>(&dev->m_wFwVersion) || !g_pConfigIni)
        return;
    const uint16_t fwVersion = dev->m_wFwVersion;
    const uint16_t subVersion = dev->m_wSubVersion;
    FirmwareTable table(*g_pConfigIni, g_ProjectType);
    FirmwareTable::Choice choice;
    // The table is searched by ROM when it lists ROM versions, otherwise by check. The choice's
    // file and info are taken even when nothing was found.
    const bool found = m_bHasRomVersions ? table.SelectFwByRom(fwVersion, subVersion, choice)
                                         : table.SelectFwByCheck(fwVersion, subVersion, choice);
    m_strFwPath = choice.strFile;
    m_strFwInfo = choice.strInfo;
    m_strStatus = LoadMessage(found ? IDS_CHECK_DEVICE_INFO_SUCCEED : IDS_CHECK_DEVICE_INFO_FAIL);
    m_strReaderInfo = CurrentFirmwareHex(Fields().wFwVersion);
    if (!m_strFwPath.empty()) {
        dev->m_strDownloadFile = m_strFwPath;
        PostRequest(UM_REQ_LOAD_DOWNLOAD_FILE);
    } else {
        // With no file, a UM_FILE_LOADED with valid 0 is posted so OnFileLoaded still runs; it
        // reports no error because the path is empty.
        PostMessage(UM_FILE_LOADED, 0, 0);
    }
    ReturnToIdle();
}

void CPatchPkgDlg3::OnFileLoaded(uintptr_t valid) {
    // Without a firmware for the reader nothing failed to load.
    OnFileLoadEnded(valid || m_strFwPath.empty() ? std::string() : LoadMessage(IDS_FILE_VENDOR_INFO_INVALID));
    if (valid)
        m_bReady = 1;
    // The info text is refreshed whatever the outcome; here ready can only be raised, never
    // lowered.
    m_strUpdateInfo = FirmwareInfoText(m_strFwInfo);
    ReturnToIdle();
}

void CPatchPkgDlg3::OnUpdateClicked() {
    m_Kept.UpdateStarted();
    m_bBusy = 1;
    UpdateButton();
    PostRequest(UM_REQ_DOWNLOAD);
}

void CPatchPkgDlg3::OnOperationResult(uintptr_t code, bool failure) {
    ShowOperationResult(code, failure);
    // After an operation only the device check is posted, not a full RefreshReader.
    PostRequest(UM_REQ_CHECK_DEV_INFO);
}

void CPatchPkgDlg3::OnDeviceChange(CDeviceChangeWatcher::Change change) {
    if (m_bBusy)
        return;
    if (change == CDeviceChangeWatcher::Change::Arrival) {
        // An arrival pauses kArrivalPauseMs before refreshing with doNotWait 0, while a removal
        // refreshes at once with 1.
        platform::Sleep(kArrivalPauseMs);
        RefreshReader(0);
    } else if (change == CDeviceChangeWatcher::Change::Removal) {
        RefreshReader(1);
    }
}
