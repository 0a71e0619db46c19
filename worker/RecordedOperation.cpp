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

// Fills in what the operation wrote or read; returns which image that is.
RecordedImage DescribeImage(CDevTypeInfo& dev, const RecordedOperation& op, uint32_t result,
                            OperationRecord& record) {
    switch (op.image) {
    case ImageRole::None:
        return RecordedImage::None;
    case ImageRole::ReadInto:
        // A failed read wrote no file and has no image: the record names neither.
        if (result != 1)
            return RecordedImage::None;
        record.dumpPath = op.dumpPath;
        if (dev.GetDataUpSize() != 0)
            record.dumpSha256 = Sha256Hex({dev.GetDataUp(), dev.GetDataUpSize()});
        return RecordedImage::Upload;
    case ImageRole::WriteFromUpload:
        if (dev.GetDataUpSize() != 0) {
            record.imageSha256 = Sha256Hex({dev.GetDataUp(), dev.GetDataUpSize()});
            if (LocateVendorFields(dev, RecordedImage::Upload))
                record.serial = dev.UploadFields().GetSerialNumber();
        }
        return RecordedImage::Upload;
    case ImageRole::WriteFromDownload:
    case ImageRole::Firmware:
        record.imagePath = op.imagePath.empty() ? dev.m_strDownloadFile : op.imagePath;
        if (dev.GetDataDownSize() != 0)
            record.imageSha256 = Sha256Hex({dev.GetDataDown(), dev.GetDataDownSize()});
        if (op.image == ImageRole::Firmware) {
            if (IsSocket(op.socket))
                record.serial = dev.m_strSocketText[*op.socket - 1];
        } else if (dev.GetDataDownSize() != 0 && LocateVendorFields(dev, RecordedImage::Download)) {
            record.serial = dev.DownloadFields().GetSerialNumber();
        }
        return RecordedImage::Download;
    }
    return RecordedImage::None;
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
    AddReaderIdentity(record, dev, DescribeImage(dev, op, result, record));
    FinishRecord(record, start, code);
    return result;
}

bool LocateVendorFields(CDevTypeInfo& dev, RecordedImage image) {
    switch (image) {
    case RecordedImage::Upload:
        return dev.CheckUploadImage();
    case RecordedImage::Download:
        return dev.CheckDownloadImage();
    case RecordedImage::None:
        break;
    }
    return false;
}

void AddReaderIdentity(OperationRecord& record, CDevTypeInfo& dev, RecordedImage image) {
    if (LocateVendorFields(dev, image)) {
        ImageFields fields = image == RecordedImage::Upload ? dev.UploadFields() : dev.DownloadFields();
        record.vid = KnownField(fields.GetVID());
        record.pid = KnownField(fields.GetPID());
        record.fwVersion = KnownField(fields.GetFWVER());
    }
    if (IsSocket(record.socket))
        record.location = HistoryLocation(dev.m_dwSocketReader[*record.socket - 1]);
    else
        record.location = HistoryLocation(dev.m_ReaderInsts);
}
