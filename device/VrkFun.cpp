/*
 * Finds, counts, opens and resets card readers through the reader library's entries, keeping the
 * open handle in m_hDev. Counting runs a storage pass and then a disk pass, recording each
 * reader's device instance in m_ReaderInsts, so a disk whose instance or an ancestor is already
 * recorded is not counted again. OpenReaderByIndex repeats that walk to open one reader. The flash
 * openers record in m_flashReader how they found the reader, so ResetDevice and ReopenFlashReader
 * can find it again after it disconnects.
 */
#include "device/VrkFun.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "model/IcTypeIni.h"
#include "model/ResultCodes.h"
#include "platform/Clock.h"
#include "platform/DeviceTree.h"

#include <algorithm>

namespace {

// NeedsRomReset compares the product id with the first; PrepareRomReset clears bit 0 of the
// second.
constexpr uint16_t kRomResetProductId = 0x0105;
constexpr uint16_t kRomResetRegister = 0xFE3A;
// The station mode of "Customize UI": a reset must find the same physical reader again.
constexpr uint32_t kStationUi = 5;
// Parents are followed at most this far, so a cycle in a device tree cannot hang the scan.
constexpr int kMaxTreeDepth = 64;

} // namespace

// Tries a storage reader at index 0, then a disk, then a CD-ROM reader at index 0; returns the
// handle without storing it, and 0 when none opens.
uint32_t CVrkFun::OpenUsbFirst() {
    uint32_t index = 0;
    uint32_t handle = QDOpenVrkUsbStor(&index);
    if (handle == 0 && m_dwCountedDisk != kNoCountedDisk) {
        // A disk the count left out (status byte 4 set) may come before the counted one.
        index = m_dwCountedDisk;
        handle = QDOpenVrkUsbDisk(&index);
    } else if (handle == 0) {
        // The count found no disk reader (one that resets is away for a while): the first disk that
        // the count would count now.
        handle = OpenCountableDisk();
    }
    if (handle == 0) {
        index = 0;
        handle = QDOpenVrkUsbCdrom(&index);
    }
    return handle;
}

// Returns the first disk whose status reads with byte 4 clear, the same test CountUsbReaders
// counts by. ReadStatus reads m_hDev, so the handle passes through it and m_hDev is cleared before
// the caller takes it; 0 once no disk opens.
uint32_t CVrkFun::OpenCountableDisk() {
    for (uint32_t index = 0;; ++index) {
        uint32_t wanted = index;
        m_hDev = QDOpenVrkUsbDisk(&wanted);
        if (m_hDev == 0)
            return 0;
        ReaderStatus status;
        ReaderStatusEx statusEx;
        if (ReadStatus(status, statusEx) && status.bytes[4] == 0) {
            const uint32_t handle = m_hDev;
            m_hDev = 0;
            return handle;
        }
        CloseDevice();
    }
}

// Each try closes any earlier handle; on a bus other than USB or PCIE m_hDev stays 0 and every try
// fails.
uint32_t CVrkFun::OpenDevice() {
    if (!IsBound())
        return 0;
    for (uint32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (IsCancelRequested())
            return 0;
        CloseDevice();
        if (g_BusType == USB) {
            m_hDev = OpenUsbFirst();
        } else if (g_BusType == PCIE) {
            uint32_t index = 0;
            m_hDev = QDOpenVrkPcieStor(&index);
        }
        if (m_hDev != 0)
            return 1;
        platform::Sleep(kRetryDelayMs);
    }
    return 0;
}

// Opens index 0, 1, ... until the entry fails, recording each nonzero instance; the count can be
// below the number of handles opened, and m_hDev is 0 afterwards.
uint32_t CVrkFun::StoragePass(uint32_t (*open)(uint32_t*)) {
    CloseDevice();
    uint32_t count = 0;
    for (uint32_t index = 0;; ++index) {
        uint32_t wanted = index;
        m_hDev = open(&wanted);
        if (m_hDev == 0)
            break;
        if (uint32_t instance = QDGetHandleInst(m_hDev)) {
            AddReaderInstance(instance);
            ++count;
        }
        CloseDevice();
    }
    return count;
}

void CVrkFun::AddReaderInstance(uint32_t instance) {
    if (instance != 0)
        m_ReaderInsts.push_back(instance);
}

uint8_t CVrkFun::CountReaders() {
    if (g_BusType == USB)
        return CountUsbReaders();
    if (g_BusType == PCIE)
        return CountPcieReaders();
    m_ReaderInsts.clear();
    return 0;
}

// Example: one storage reader and two disks, the first under that reader and the second apart. The
// first disk is known through its ancestor, so the count is 2 and m_dwCountedDisk is 1, the index
// OpenUsbFirst then tries.
uint8_t CVrkFun::CountUsbReaders() {
    m_ReaderInsts.clear();
    if (!IsBound())
        return 0;
    // Reset first, so no stale index survives a count that finds no disk.
    m_dwCountedDisk = kNoCountedDisk;
    uint8_t count = static_cast<uint8_t>(StoragePass(QDOpenVrkUsbStor));
    for (uint32_t index = 0;; ++index) {
        uint32_t wanted = index;
        m_hDev = QDOpenVrkUsbDisk(&wanted);
        if (m_hDev == 0)
            break;
        ReaderStatus status;
        ReaderStatusEx statusEx;
        // This handle is closed by the CloseDevice after the loop.
        if (!ReadStatus(status, statusEx))
            break;
        // A handle without an instance belongs to a reader that has gone since it was opened.
        const uint32_t instance = QDGetHandleInst(m_hDev);
        if (status.bytes[4] == 0 && instance != 0 && !IsKnownInstance(instance)) {
            AddReaderInstance(instance);
            if (m_dwCountedDisk == kNoCountedDisk)
                m_dwCountedDisk = index;
            ++count;
        }
        CloseDevice();
    }
    CloseDevice();
    return count;
}

uint8_t CVrkFun::CountPcieReaders() {
    m_ReaderInsts.clear();
    if (!IsBound())
        return 0;
    return static_cast<uint8_t>(StoragePass(QDOpenVrkPcieStor));
}

// Repeats CountUsbReaders' walk and leaves the index-th counted reader open, returning its status
// result. Only disks open here: k starts at the storage-reader count, so a smaller index is never
// matched. In that case the walk returns 0 when the disks run out, possibly with a handle still in
// m_hDev.
uint32_t CVrkFun::OpenReaderByIndex(uint32_t index) {
    m_ReaderInsts.clear();
    if (!IsBound())
        return 0;
    uint32_t k = StoragePass(QDOpenVrkUsbStor);
    for (uint32_t disk = 0;; ++disk) {
        uint32_t wanted = disk;
        m_hDev = QDOpenVrkUsbDisk(&wanted);
        if (m_hDev == 0)
            return 0;
        ReaderStatus status;
        ReaderStatusEx statusEx;
        uint32_t statusResult = ReadStatus(status, statusEx);
        if (!statusResult)
            return 0;
        const uint32_t instance = QDGetHandleInst(m_hDev);
        if (status.bytes[4] == 0 && !IsKnownInstance(instance)) {
            AddReaderInstance(instance);
            if (k == index)
                return statusResult;
            ++k;
        }
        CloseDevice();
    }
}

// Leaves m_hDev and m_ReaderInsts alone. At each index it tries a storage reader, then a disk,
// stopping where neither opens, and keeps up to maxReaders distinct nonzero instances.
std::vector<uint32_t> CVrkFun::ListReaderInstances(size_t maxReaders) const {
    std::vector<uint32_t> instances;
    if (!IsBound())
        return instances;
    for (uint32_t index = 0; instances.size() < maxReaders; ++index) {
        uint32_t wanted = index;
        uint32_t handle = QDOpenVrkUsbStor(&wanted);
        if (handle == 0) {
            wanted = index;
            handle = QDOpenVrkUsbDisk(&wanted);
        }
        if (handle == 0)
            break;
        const uint32_t instance = QDGetHandleInst(handle);
        QDClose(handle);
        if (instance != 0 && std::find(instances.begin(), instances.end(), instance) == instances.end())
            instances.push_back(instance);
    }
    return instances;
}

// Checks the instance and up to 63 ancestors; returns 0 when the tree has no parent to follow.
uint32_t CVrkFun::IsKnownInstance(uint32_t instance) {
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        if (std::find(m_ReaderInsts.begin(), m_ReaderInsts.end(), instance) != m_ReaderInsts.end())
            return 1;
        uint32_t parent = 0;
        if (!platform::GetParentInstance(instance, parent))
            return 0;
        instance = parent;
    }
    return 0;
}

// An unknown code sends nothing and returns 0; the handle is closed either way.
uint32_t CVrkFun::SendResetCommand(uint8_t code) {
    if (!IsBound())
        return 0;
    uint8_t buffer[16] = {};
    uint32_t result = 0;
    switch (code) {
    case kResetSw:
        result = QDSwReset(m_hDev, buffer, sizeof(buffer));
        break;
    case kResetRom:
        result = QDResetRom(m_hDev, buffer, sizeof(buffer));
        break;
    case kResetDmRom:
        result = QDDmResetRom(m_hDev);
        break;
    case kResetDmFlash:
        result = QDDmResetFlash(m_hDev);
        break;
    case kResetToFlashCode0:
        result = QDRst2FlashCode(m_hDev, 0);
        break;
    case kResetToFlashCode1:
        result = QDRst2FlashCode(m_hDev, 1);
        break;
    default:
        break;
    }
    // The reader disconnects while it resets, so its handle is never used again.
    CloseDevice();
    return result;
}

// Returns 1 at the first try that gives 1, else the last try's result, or 0 on cancel.
uint32_t CVrkFun::ResetCommandWithRetry(uint8_t code) {
    uint32_t result = 0;
    for (uint32_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (IsCancelRequested())
            return 0;
        result = SendResetCommand(code);
        if (result == 1)
            return 1;
        platform::Sleep(kRetryDelayMs);
    }
    return result;
}

// Leaves the matching reader open and returns 1; returns 0 with the handle closed once the readers
// run out.
uint32_t CVrkFun::OpenReaderAt(const ReaderLocation& location) {
    // One pair for the whole search: a library that leaves it untouched repeats the previous reader's.
    uint32_t a = 0xFF, b = 0xFF;
    for (uint32_t index = 0;; ++index) {
        if (!OpenReaderByIndex(index)) {
            CloseDevice();
            return 0;
        }
        QDGetLocation(m_hDev, &a, &b);
        if (ReaderLocation{a, b} == location)
            return 1;
        CloseDevice();
    }
}

ReaderLocation CVrkFun::OpenReaderLocation() {
    ReaderLocation location;
    QDGetLocation(m_hDev, &location.a, &location.b);
    return location;
}

// Returns 1 at once when the IC type settings say no reset is needed; with none loaded, a reset is
// done. Failed reopens refresh the driver after the fifth and then every fourth: failures reaches
// 4 by the fourth, so the fifth triggers it and the count restarts at 1.
uint32_t CVrkFun::ResetDevice(uint8_t code) {
    uint8_t needReset = static_cast<uint8_t>(g_pIcTypeIni ? g_pIcTypeIni->GetNeedReset() : 1);
    if (needReset == 0)
        return 1;
    if (!IsBound())
        return 0;
    uint32_t quick = 0;
    QuickReconnectSupported(quick);
    // With several readers attached, the one that resets must be found again where it is attached.
    bool byLocation = g_dwCustomizeUI == kStationUi || m_flashReader.how == FlashReader::kLocated;
    ReaderLocation location;
    // Taken before the reset, which closes the handle.
    if (byLocation)
        location = OpenReaderLocation();
    if (ResetCommandWithRetry(code) == 0)
        return 0;
    uint32_t failures = 0;
    for (uint32_t attempt = 0; attempt < kReconnectAttempts; ++attempt) {
        if (IsCancelRequested())
            break;
        platform::Sleep(quick && code == kResetRom ? kQuickReconnectDelayMs : kReconnectDelayMs);
        if (byLocation ? OpenReaderAt(location) : OpenDevice() == 1)
            return 1;
        if (failures > 3) {
            RefreshDriver();
            failures = 0;
        }
        ++failures;
    }
    CloseDevice();
    return 0;
}

// Always returns 1. When extended status byte 29 has bit 0x40 set, byte 21 bit 0x40 decides.
// Otherwise the product id decides, taken from the status, or from QDDmGetPID when status byte 14
// bit 0 is clear. Zeroed blocks lead to the product-id test.
uint32_t CVrkFun::NeedsRomReset(uint32_t& flag) {
    flag = 0;
    ReaderStatus status;
    ReaderStatusEx statusEx;
    ReadStatusOrZeros(status, statusEx);
    if (statusEx.bytes[29] & 0x40) {
        flag = (statusEx.bytes[21] & 0x40) ? 1 : 0;
        return 1;
    }
    uint16_t productId = status.ProductId();
    if ((status.bytes[14] & 0x01) == 0 && IsBound()) {
        uint32_t value = 0;
        QDDmGetPID(m_hDev, &value);
        productId = static_cast<uint16_t>(value & 0xFFFF);
    }
    flag = productId == kRomResetProductId ? 1 : 0;
    return 1;
}

// Nothing to do when extended status byte 29 bit 0x02 is set; otherwise a read-modify-write of the
// register.
uint32_t CVrkFun::PrepareRomReset() {
    ReaderStatus status;
    ReaderStatusEx statusEx;
    ReadStatusOrZeros(status, statusEx);
    if (statusEx.bytes[29] & 0x02)
        return 1;
    if (!IsBound())
        return 0;
    uint8_t value = 0;
    if (!QDReadMem(m_hDev, kRomResetRegister, 1, &value, 1))
        return 0;
    value = static_cast<uint8_t>(value & ~0x01);
    return QDWriteMem(m_hDev, kRomResetRegister, 1, &value, 1);
}

// Bit 0x20 of extended status byte 29; 0 when the status cannot be read.
uint32_t CVrkFun::QuickReconnectSupported(uint32_t& flag) {
    ReaderStatus status;
    ReaderStatusEx statusEx;
    ReadStatusOrZeros(status, statusEx);
    flag = (statusEx.bytes[29] & 0x20) ? 1 : 0;
    return 1;
}

// Returns the ROM reset's result when one was needed, otherwise openResult.
uint32_t CVrkFun::FinishFlashOpen(bool reportProgress, uint32_t openResult) {
    uint32_t flag = 0;
    NeedsRomReset(flag);
    uint32_t result = openResult;
    if (flag) {
        m_bRomReset = 1;
        // The reset that follows tells whether the reader went: a refused preparation shows there.
        (void)PrepareRomReset();
        result = ResetDevice(kResetRom);
        if (result == 0) {
            ReportFailure(IDS_RESET_DEVICE_FAIL);
            return 0;
        }
    } else {
        m_bRomReset = 0;
    }
    if (reportProgress)
        ReportProgress(20);
    return result;
}

uint32_t CVrkFun::OpenForFlash() {
    // Recorded before opening, so ResetDevice and ReopenFlashReader can find this reader again the
    // same way.
    m_flashReader = FlashReader{FlashReader::kFirst, 0, {}};
    uint32_t opened = OpenDevice();
    if (!opened) {
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    ReportProgress(10);
    return FinishFlashOpen(true, opened);
}

uint32_t CVrkFun::OpenFirstForFlash() {
    m_flashReader = FlashReader{FlashReader::kFirstDiskOnly, 0, {}};
    uint32_t opened = OpenReaderByIndex(0);
    if (!opened) {
        CloseDevice();
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    return FinishFlashOpen(false, opened);
}

uint32_t CVrkFun::OpenLocatedForFlash(const ReaderLocation& location) {
    m_flashReader = FlashReader{FlashReader::kLocated, 0, location};
    uint32_t opened = OpenReaderAt(location);
    if (!opened) {
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    return FinishFlashOpen(false, opened);
}

// Matches the reader instance stored for socket 1 to kSocketCount; returns 0 with the handle
// closed when none matches.
uint32_t CVrkFun::OpenSocketReader(uint32_t socket) {
    uint32_t wanted = socket >= 1 && socket <= kSocketCount ? m_dwSocketReader[socket - 1] : 0;
    for (uint32_t index = 0;; ++index) {
        uint32_t opened = OpenReaderByIndex(index);
        if (!opened)
            break;
        uint32_t value = 0;
        Qd_GetReaderInst(m_hDev, &value);
        if (value == wanted)
            return opened;
        CloseDevice();
    }
    CloseDevice();
    return 0;
}

uint32_t CVrkFun::OpenSocketForFlash(uint32_t socket) {
    m_flashReader = FlashReader{FlashReader::kSocket, socket, {}};
    uint32_t opened = OpenSocketReader(socket);
    if (!opened) {
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    return FinishFlashOpen(true, opened);
}

// No ROM-reset step here; kFirst uses OpenDevice.
uint32_t CVrkFun::ReopenFlashReader() {
    switch (m_flashReader.how) {
    case FlashReader::kFirstDiskOnly:
        if (uint32_t opened = OpenReaderByIndex(0))
            return opened;
        CloseDevice();
        return 0;
    case FlashReader::kSocket:
        return OpenSocketReader(m_flashReader.socket);
    case FlashReader::kLocated:
        return OpenReaderAt(m_flashReader.location);
    case FlashReader::kFirst:
        break;
    }
    return OpenDevice();
}

uint32_t CVrkFun::ReopenFlashReaderAfter(uint32_t delayMs) {
    CloseDevice();
    platform::Sleep(delayMs);
    return ReopenFlashReader();
}

// QDClose is tested since the library may be unbound; m_hDev becomes 0 regardless.
void CVrkFun::CloseDevice() {
    if (m_hDev != 0 && QDClose)
        QDClose(m_hDev);
    m_hDev = 0;
}

void CVrkFun::CloseSession() {
    m_ReaderInsts.clear();
    UnloadLib();
}

// Both blocks are zeroed first, so a failure leaves zeros. The extended block is read only when
// the first block says it exists, and its failure is ignored.
uint32_t CVrkFun::ReadStatus(ReaderStatus& status, ReaderStatusEx& statusEx) {
    status = ReaderStatus();
    statusEx = ReaderStatusEx();
    if (!IsBound())
        return 0;
    uint32_t result = QDReadStatus(m_hDev, status.bytes, sizeof(status.bytes));
    if (result && status.HasExtendedStatus())
        QDPpStatus(m_hDev, statusEx.bytes, sizeof(statusEx.bytes));
    return result;
}

void CVrkFun::ReadStatusOrZeros(ReaderStatus& status, ReaderStatusEx& statusEx) {
    // A failed read is told by the zeroed blocks; the callers decide on them.
    (void)ReadStatus(status, statusEx);
}

// Counts first, so two or more readers fail before anything opens; the flash path reports its own
// progress and failures.
uint32_t CVrkFun::BeginOperation(bool forFlash) {
    if (CountReaders() >= 2) {
        ReportFailure(IDS_MORE_THAN_ONE_DEVICE);
        return 0;
    }
    if (forFlash)
        return OpenForFlash();
    if (!OpenDevice()) {
        ReportFailure(IDS_DETECT_DEVICE_FAIL);
        return 0;
    }
    ReportProgress(20);
    return 1;
}
