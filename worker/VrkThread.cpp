/*
 * Runs one worker thread that takes requests from a mutex-guarded queue in posting order and
 * dispatches each id through the kHandlers table onto g_pDevTypeInfo. Rows with a history name run
 * inside RunRecordedOperation, which adds the reader lock, the optional backup and the history
 * record. The other rows call their handler directly, and the update-all loops record each
 * firmware step on its own through RecordedFirmwareStep. The thread dispatches UM_REQ_INIT itself
 * before taking any posted request. After the stop request it releases the library and broadcasts
 * UM_WORKER_ENDED; the global g_pVrkThread is set and cleared by StartVrkThread and
 * DeleteVrkThread.
 */
#include "worker/VrkThread.h"

#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "core/Reports.h"
#include "core/UpdateDialogHooks.h"
#include "device/AgreedRead.h"
#include "device/DevTypeInfo.h"
#include "history/OperationNames.h"
#include "model/IcTypeIni.h"
#include "model/ResultCodes.h"
#include "platform/Clock.h"
#include "worker/OperationHistory.h"
#include "worker/RecordedOperation.h"

#include <system_error>

// Set by StartVrkThread. Cleared by DeleteVrkThread, or by StartVrkThread itself when the thread
// cannot be created.
CVrkThread* g_pVrkThread = nullptr;

namespace {

// "Customize UI" value of the three-socket update station.
constexpr uint32_t kStationUI = 5;

// Pauses of the update loop and the reader check sequence.
constexpr uint32_t kStepPauseMs = 100;
// Failure pauses come before UM_UPDATE_STOPPED, and the all-updated pause comes before
// UM_ALL_UPDATED.
constexpr uint32_t kSocketFailPauseMs = 1000;
constexpr uint32_t kReaderFailPauseMs = 3000;
constexpr uint32_t kAllUpdatedPauseMs = 3000;
constexpr uint32_t kCheckPauseMs = 1000;

} // namespace

// Dispatch searches these rows linearly by id and runs the first match. Backup is set only for
// erase, update and download, the rows that change the memory. Rows without a history name are
// never recorded as a whole.
const CVrkThread::HandlerRow CVrkThread::kHandlers[] = {
    {UM_REQ_INIT, &CVrkThread::OnInitialize},
    {UM_REQ_LOAD_DOWNLOAD_FILE, &CVrkThread::OnLoadDownloadFile},
    {UM_REQ_READ, &CVrkThread::OnRead, HistoryOp::kRead, ImageRole::ReadInto},
    {UM_REQ_ERASE, &CVrkThread::OnErase, HistoryOp::kErase, ImageRole::None, true},
    {UM_REQ_UPDATE, &CVrkThread::OnUpdate, HistoryOp::kUpdate, ImageRole::WriteFromUpload, true},
    {UM_REQ_DOWNLOAD, &CVrkThread::OnDownload, HistoryOp::kDownload, ImageRole::WriteFromDownload, true},
    {UM_REQ_CHECK_DEV_INFO, &CVrkThread::OnCheckDevInfo, HistoryOp::kCheckDevice},
    {UM_REQ_WAIT_CHECK_DEV_INFO, &CVrkThread::OnWaitCheckDevInfo, HistoryOp::kCheckDevice},
    {UM_REQ_GET_FW_VERSION, &CVrkThread::OnGetFwVersion, HistoryOp::kGetFwVersion},
    {UM_REQ_LOAD_FW_VERSION, &CVrkThread::OnLoadFwVersion, HistoryOp::kGetFwVersion},
    {UM_REQ_UPDATE_ALL, &CVrkThread::OnUpdateAll},
    {UM_REQ_CHECK_READERS, &CVrkThread::OnCheckReaders},
    {UM_REQ_COUNT_READERS, &CVrkThread::OnCountReaders},
};

// Requests queued before destruction are still handled, because the stop flag only ends the loop
// once the queue is empty. Join does nothing when no thread was started.
CVrkThread::~CVrkThread() {
    PostQuitMessage();
    Join();
}

bool CVrkThread::CreateThread() {
    TraceScope scope("CVrkThread::CreateThread", kTraceApp);
    try {
        // The thread keeps `this`, so the object must outlive it; the destructor's Join ensures
        // that.
        m_Thread = std::thread(&CVrkThread::Run, this);
    } catch (const std::system_error& error) {
        TraceLine(scope, "Thread not started: %s\n", error.what());
        return false;
    }
    return true;
}

bool CVrkThread::PostThreadMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    {
        std::lock_guard lock(m_Lock);
        // Once the stop flag is set, NextRequest stops at the first empty queue, so a later
        // request would never run.
        if (m_bQuitPosted)
            return false;
        m_Queue.push_back({id, wParam, lParam});
    }
    // Notifying after the lock is released means the woken worker does not block on the mutex at
    // once.
    m_Posted.notify_one();
    return true;
}

size_t CVrkThread::QueuedRequests() {
    std::lock_guard lock(m_Lock);
    return m_Queue.size();
}

void CVrkThread::PostQuitMessage() {
    {
        std::lock_guard lock(m_Lock);
        // The flag is written under the lock so that the worker's wait predicate reads it
        // consistently.
        m_bQuitPosted = true;
    }
    m_Posted.notify_one();
}

void CVrkThread::Join() {
    if (m_Thread.joinable())
        m_Thread.join();
}

void CVrkThread::Run() {
    // Runs on the worker thread, so the library is loaded by the same thread that serves every
    // request.
    InitInstance();
    for (Request request; NextRequest(request);)
        Dispatch(request);
    ExitInstance();
}

bool CVrkThread::NextRequest(Request& request) {
    std::unique_lock lock(m_Lock);
    // The predicate guards against spurious wakeups and against a post made before the wait began.
    m_Posted.wait(lock, [this] { return !m_Queue.empty() || m_bQuitPosted; });
    // The stop request comes after every request posted before it.
    if (m_Queue.empty())
        return false;
    // The request is copied out, and the lock is released on return, so dialogs can keep posting
    // while the handler runs.
    request = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void CVrkThread::Dispatch(const Request& request) {
    TraceScope scope("CVrkThread::Dispatch", kTraceApp);
    TraceLine(scope, "Request 0x%X (%llu, %lld)\n", request.id,
              static_cast<unsigned long long>(request.wParam), static_cast<long long>(request.lParam));
    // While g_pDevTypeInfo is null, every request, UM_REQ_INIT included, is dropped after a trace
    // line.
    if (!g_pDevTypeInfo) {
        TraceLine(scope, "No device-type object\n");
        return;
    }
    for (const HandlerRow& row : kHandlers) {
        if (row.id == request.id) {
            RunRecorded(row, *g_pDevTypeInfo, request);
            return;
        }
    }
    TraceLine(scope, "Unknown request\n");
}

void CVrkThread::RunRecorded(const HandlerRow& row, CDevTypeInfo& dev, const Request& request) {
    // Results of rows that are not recorded are discarded, because these handlers report to the
    // dialogs through BroadcastResult.
    if (!row.operation) {
        (void)(this->*row.handler)(dev, request.wParam, request.lParam);
        return;
    }
    // No socket is set here, so AddReaderIdentity takes the location from dev.m_ReaderInsts.
    RecordedOperation op{.tool = HistoryToolName(g_dwCustomizeUI),
                         .operation = row.operation,
                         .image = row.image,
                         .backup = row.backup};
    (void)RunRecordedOperation(dev, op,
                               [&] { return (this->*row.handler)(dev, request.wParam, request.lParam); });
}

// The Firmware role takes the serial from the socket's text unless the write was merged. For
// socket 2 that is m_strSocketText[1]. Socket 0 leaves op.socket empty.
uint32_t CVrkThread::RecordedFirmwareStep(CDevTypeInfo& dev, uint32_t socket,
                                          uint32_t (CDevTypeInfo::*step)(uint32_t), uint32_t argument) {
    RecordedOperation op{.tool = HistoryToolName(g_dwCustomizeUI),
                         .operation = HistoryOp::kUpdateFirmware,
                         .image = ImageRole::Firmware};
    if (socket != 0)
        op.socket = socket;
    // Returns the step's own result; a 0 makes the calling loop stop.
    return RunRecordedOperation(dev, op, [&] { return (dev.*step)(argument); });
}

void CVrkThread::InitInstance() {
    // The library is loaded before the first posted request is taken.
    Dispatch({UM_REQ_INIT, 0, 0});
}

void CVrkThread::ExitInstance() {
    TraceScope scope("CVrkThread::ExitInstance", kTraceApp);
    // UnloadLib is called here even when initialisation failed part way.
    if (g_pDevTypeInfo)
        g_pDevTypeInfo->UnloadLib();
    // The broadcast comes after the unload, so a dialog reacting to UM_WORKER_ENDED finds the
    // library released.
    BroadcastResult(UM_WORKER_ENDED, 0, 0);
}

void CVrkThread::LoadDefaultImage(CDevTypeInfo& dev) {
    if (g_pIcTypeIni)
        dev.LoadDefaultImage(*g_pIcTypeIni);
}

void CVrkThread::ReportUploadImage(CDevTypeInfo& dev) {
    BroadcastResult(UM_IMAGE_CHANGED, dev.CheckUploadImage() ? 1 : 0, 0);
}

// On either failure the function returns 0 without a default image or UM_LIB_READY. A library
// loaded before LoadFun failed is released only by ExitInstance.
uint32_t CVrkThread::OnInitialize(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    if (!dev.LoadLib()) {
        BroadcastResult(UM_FATAL, IDS_LOAD_LIB_FAIL, 0);
        return 0;
    }
    if (!dev.LoadFun()) {
        BroadcastResult(UM_FATAL, IDS_LOAD_FUN_FAIL, 0);
        return 0;
    }
    // The default image and its vendor window are in place before a dialog reacts to UM_LIB_READY.
    LoadDefaultImage(dev);
    // The result is ignored: the call is made so the image's vendor window is located.
    dev.CheckUploadImage();
    BroadcastResult(UM_LIB_READY, 0, 0);
    return 1;
}

uint32_t CVrkThread::OnDownload(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    return dev.DT_Download();
}

uint32_t CVrkThread::OnErase(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    // The default image replaces whatever the erase left in the upload image, and the dialog is
    // told. The erase's own result is returned.
    uint32_t result = dev.DT_Erase();
    LoadDefaultImage(dev);
    ReportUploadImage(dev);
    return result;
}

uint32_t CVrkThread::OnUpdate(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    return dev.DT_Update();
}

uint32_t CVrkThread::OnRead(CDevTypeInfo& dev, uintptr_t, intptr_t lParam) {
    // A quiet read leaves the upload image as the read left it and tells no dialog. What the main
    // dialog shows, and may save, is read until two reads agree.
    if (lParam != 0)
        return dev.DT_Read();
    const uint32_t read = ReadAgreed(dev);
    // After a failed agreed read, the dialog sees the default image, not a partial read.
    if (read == 0)
        LoadDefaultImage(dev);
    ReportUploadImage(dev);
    return read;
}

uint32_t CVrkThread::OnCheckDevInfo(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    return dev.DT_CheckDevInfo();
}

uint32_t CVrkThread::OnWaitCheckDevInfo(CDevTypeInfo& dev, uintptr_t wParam, intptr_t) {
    return dev.DT_WaitCheckDevInfo(static_cast<uint32_t>(wParam));
}

uint32_t CVrkThread::OnGetFwVersion(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    return dev.DT_GetFwVersion();
}

uint32_t CVrkThread::OnLoadFwVersion(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    // When both hooks exist, only the Dlg3 hooks are signalled.
    uint32_t result = dev.DT_LoadFwVersion();
    // The requesting dialog waits for this event, whether or not the operation succeeded.
    if (g_pPatchPkgDlg3Hooks)
        g_pPatchPkgDlg3Hooks->SignalCompletion();
    else if (g_pPatchPkgDlg6Hooks)
        g_pPatchPkgDlg6Hooks->SignalCompletion();
    return result;
}

uint32_t CVrkThread::OnUpdateAll(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    // Only a "Customize UI" of kStationUI updates by socket; any other value updates every counted
    // reader.
    if (g_dwCustomizeUI == kStationUI)
        UpdateStation(dev);
    else
        UpdateReaders(dev);
    // Always 1: the outcome goes out through the broadcasts and the per-step records.
    return 1;
}

void CVrkThread::UpdateStation(CDevTypeInfo& dev) {
    TraceScope scope("CVrkThread::UpdateStation", kTraceApp);
    for (uint32_t index = 0; index < CDevTypeInfo::kSocketCount; ++index) {
        // The socket is 1-based here and in DT_UpdateSocket, while UM_SOCKET_BEGIN carries the
        // 0-based index. For the third socket: m_nCurSocket 3, wParam 2.
        m_nCurSocket = static_cast<int32_t>(index + 1);
        BroadcastResult(UM_SOCKET_BEGIN, index, 0);
        ReportProgress(0);
        // The first failed socket ends the loop, so the sockets after it are not updated.
        if (!RecordedFirmwareStep(dev, index + 1, &CDevTypeInfo::DT_UpdateSocket, index + 1)) {
            TraceLine(scope, "Socket %u failed\n", index + 1);
            platform::Sleep(kSocketFailPauseMs);
            BroadcastResult(UM_UPDATE_STOPPED, 0, 0);
            return;
        }
        platform::Sleep(kStepPauseMs);
    }
    platform::Sleep(kAllUpdatedPauseMs);
    BroadcastResult(UM_ALL_UPDATED, 0, 0);
}

void CVrkThread::UpdateReaders(CDevTypeInfo& dev) {
    TraceScope scope("CVrkThread::UpdateReaders", kTraceApp);
    // The count is the one the last reader scan left in m_dwDevCount. With 0, the loop is skipped
    // and UM_ALL_UPDATED(0, 0) follows the pause.
    const uint32_t count = dev.m_dwDevCount;
    // Both end messages carry how many readers were updated and how many the scan counted.
    for (uint32_t n = 1; n <= count; ++n) {
        ReportProgress(0);
        if (!RecordedFirmwareStep(dev, 0, &CDevTypeInfo::DT_UpdateReader, n)) {
            TraceLine(scope, "Reader %u of %u failed\n", n, count);
            platform::Sleep(kReaderFailPauseMs);
            // When reader 3 of 5 fails, this sends UM_UPDATE_STOPPED(2, 5).
            BroadcastResult(UM_UPDATE_STOPPED, n - 1, count);
            return;
        }
        platform::Sleep(kStepPauseMs);
    }
    platform::Sleep(kAllUpdatedPauseMs);
    BroadcastResult(UM_ALL_UPDATED, count, count);
}

uint32_t CVrkThread::OnLoadDownloadFile(CDevTypeInfo& dev, uintptr_t, intptr_t lParam) {
    if (!dev.LoadDownloadFile()) {
        ReportFailure(IDS_LOAD_FILE_DATA_FAIL);
        return 0;
    }
    // wParam is 1 when the chip's check accepts the loaded image; lParam is passed back to the
    // dialogs unchanged.
    BroadcastResult(UM_FILE_LOADED, dev.CheckDownloadImage() ? 1 : 0, lParam);
    return 1;
}

uint32_t CVrkThread::OnCheckReaders(CDevTypeInfo& dev, uintptr_t, intptr_t lParam) {
    // Each step reports its status to the dialog itself; the count the scan leaves decides the rest.
    (void)dev.DT_ScanReaders(static_cast<uint32_t>(lParam));
    // With no readers found, the check, the reset and UM_READERS_CHECKED are skipped.
    // ClearScanPending still runs.
    if (dev.m_dwDevCount != 0) {
        (void)dev.DT_CheckReaders();
        platform::Sleep(kCheckPauseMs);
        // m_bSkipReset skips the reset, the wait and the second pause.
        if (!dev.m_bSkipReset) {
            (void)dev.DT_ResetReaders();
            (void)dev.DT_WaitReaders();
            platform::Sleep(kCheckPauseMs);
        }
        BroadcastResult(UM_READERS_CHECKED, 0, 0);
    }
    if (g_pPatchPkgDlg6Hooks)
        g_pPatchPkgDlg6Hooks->ClearScanPending();
    return 1;
}

uint32_t CVrkThread::OnCountReaders(CDevTypeInfo& dev, uintptr_t, intptr_t) {
    // The counted readers travel in wParam.
    BroadcastResult(UM_READERS_COUNTED, dev.CountReaders(), 0);
    return 1;
}

CVrkThread* StartVrkThread() {
    // Calling this again returns the existing worker. A failed creation deletes the object, whose
    // Join then does nothing because no thread is joinable.
    if (!g_pVrkThread) {
        g_pVrkThread = new CVrkThread();
        if (!g_pVrkThread->CreateThread()) {
            delete g_pVrkThread;
            g_pVrkThread = nullptr;
        }
    }
    return g_pVrkThread;
}

void StopVrkThread(IResultDialog& dialog) {
    if (!g_pVrkThread) {
        // Without a worker, only this dialog gets UM_WORKER_ENDED, posted directly rather than
        // broadcast.
        dialog.PostMessage(UM_WORKER_ENDED, 0, 0);
        return;
    }
    // The cancel flag is set first so a running operation stops early. The stop request is queued
    // behind any pending requests.
    dialog.SetCancelFlag();
    g_pVrkThread->PostQuitMessage();
}

void DeleteVrkThread() {
    // The destructor posts the stop request and joins before the memory is freed. Deleting null
    // does nothing.
    delete g_pVrkThread;
    g_pVrkThread = nullptr;
}
