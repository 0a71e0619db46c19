#include "worker/RecordedOperation.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "device/DevTypeInfo.h"
#include "history/Sha256.h"
#include "model/ResultCodes.h"
#include "platform/Clock.h"
#include "worker/MemoryBackup.h"
#include "worker/OperationHistory.h"
#include "worker/ReaderLock.h"

namespace {

// An image field that reads as this holds no value.
constexpr uint16_t kNoField = 0xFFFF;

std::optional<uint32_t> KnownField(uint16_t value) {
    if (value == kNoField)
        return std::nullopt;
    return value;
}

bool IsSocket(const std::optional<uint32_t>& socket) {
    return socket && *socket >= 1 && *socket <= CDevTypeInfo::kSocketCount;
}

// Fills in what the operation wrote or read; returns that image.
std::span<const uint8_t> DescribeImage(CDevTypeInfo& dev, const RecordedOperation& op, uint32_t result,
                                       OperationRecord& record) {
    std::span<const uint8_t> image;
    switch (op.image) {
    case ImageRole::None:
        break;
    case ImageRole::ReadInto:
        image = {dev.GetDataUp(), dev.GetDataUpSize()};
        record.dumpPath = op.dumpPath;
        if (result == 1 && !image.empty())
            record.dumpSha256 = Sha256Hex(image);
        break;
    case ImageRole::WriteFromUpload:
        image = {dev.GetDataUp(), dev.GetDataUpSize()};
        if (!image.empty()) {
            record.imageSha256 = Sha256Hex(image);
            record.serial = dev.UploadFields().GetSerialNumber();
        }
        break;
    case ImageRole::WriteFromDownload:
    case ImageRole::Firmware:
        image = {dev.GetDataDown(), dev.GetDataDownSize()};
        record.imagePath = op.imagePath.empty() ? dev.m_strDownloadFile : op.imagePath;
        if (!image.empty())
            record.imageSha256 = Sha256Hex(image);
        if (op.image == ImageRole::Firmware) {
            if (IsSocket(op.socket))
                record.serial = dev.m_strSocketText[*op.socket - 1];
        } else if (!image.empty()) {
            record.serial = dev.DownloadFields().GetSerialNumber();
        }
        break;
    }
    return image;
}

} // namespace

uint32_t RunRecordedOperation(CDevTypeInfo& dev, const RecordedOperation& op,
                              const std::function<uint32_t()>& run) {
    // Held from the backup to the record's end: another process's write never lands between them.
    platform::FolderLock readers;
    const bool locked = LockReaders(readers);
    if (locked && op.backup && !BackupBeforeWrite(dev, op.tool))
        return 0;
    const uint32_t start = platform::GetTickCount();
    OperationRecord record = StartRecord(op.tool, op.operation);
    record.socket = op.socket;
    uint32_t result = 0;
    ResultCode reported = 0;
    {
        BroadcastCapture capture;
        if (locked) {
            result = run();
        } else {
            ReportFailure(IDS_READER_IN_USE);
        }
        reported = capture.LastFailure();
    }
    ResultCode code = 0;
    if (result != 1)
        code = op.failureCode ? op.failureCode() : reported != 0 ? reported : 1;
    std::span<const uint8_t> image = DescribeImage(dev, op, result, record);
    AddReaderIdentity(record, dev, image);
    FinishRecord(record, start, code);
    return result;
}

void AddReaderIdentity(OperationRecord& record, CDevTypeInfo& dev, std::span<const uint8_t> image) {
    if (!image.empty()) {
        // The fields are only read; the window type wants a mutable pointer.
        ImageFields fields = dev.FieldsOf(const_cast<uint8_t*>(image.data()), image.size());
        record.vid = KnownField(fields.GetVID());
        record.pid = KnownField(fields.GetPID());
        record.fwVersion = KnownField(fields.GetFWVER());
    }
    if (IsSocket(record.socket))
        record.location = HistoryLocation(dev.m_dwSocketReader[*record.socket - 1]);
    else
        record.location = HistoryLocation(dev.m_ReaderInsts);
}
