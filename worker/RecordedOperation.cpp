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

#include <algorithm>
#include <span>
#include <vector>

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

std::span<const uint8_t> BytesOf(CDevTypeInfo& dev, RecordedImage image) {
    switch (image) {
    case RecordedImage::Upload:
        return {dev.GetDataUp(), dev.GetDataUpSize()};
    case RecordedImage::Download:
        return {dev.GetDataDown(), dev.GetDataDownSize()};
    case RecordedImage::Merged:
        return dev.m_mergedWrite.bytes;
    case RecordedImage::None:
        break;
    }
    return {};
}

// The vendor fields of an image whose vendor area LocateVendorFields found.
ImageFields FieldsOf(CDevTypeInfo& dev, RecordedImage image) {
    if (image == RecordedImage::Upload)
        return dev.UploadFields();
    if (image == RecordedImage::Download)
        return dev.DownloadFields();
    std::vector<uint8_t>& merged = dev.m_mergedWrite.bytes;
    const size_t offset = std::min(dev.m_mergedWrite.vendorOffset.value_or(0), merged.size());
    return dev.FieldsOf(merged.data() + offset, merged.size() - offset);
}

// Fills in what the operation wrote or read; returns which image that is.
RecordedImage DescribeImage(CDevTypeInfo& dev, const RecordedOperation& op, uint32_t result,
                            OperationRecord& record) {
    if (op.image == ImageRole::None)
        return RecordedImage::None;
    if (op.image == ImageRole::ReadInto) {
        // A failed read wrote no file and has no image: the record names neither.
        if (result != 1)
            return RecordedImage::None;
        record.dumpPath = op.dumpPath;
        if (dev.GetDataUpSize() != 0)
            record.dumpSha256 = Sha256Hex(BytesOf(dev, RecordedImage::Upload));
        return RecordedImage::Upload;
    }
    // A write that merged the reader's vendor information into its image (FLASH) wrote neither image
    // as it stands: the merged one is what the memory holds.
    const RecordedImage written = !dev.m_mergedWrite.bytes.empty()         ? RecordedImage::Merged
                                  : op.image == ImageRole::WriteFromUpload ? RecordedImage::Upload
                                                                           : RecordedImage::Download;
    if (op.image != ImageRole::WriteFromUpload)
        record.imagePath = op.imagePath.empty() ? dev.m_strDownloadFile : op.imagePath;
    const std::span<const uint8_t> bytes = BytesOf(dev, written);
    if (!bytes.empty())
        record.imageSha256 = Sha256Hex(bytes);
    if (op.image == ImageRole::Firmware && written != RecordedImage::Merged) {
        // The serial number a station wrote with the firmware is its socket's.
        if (IsSocket(op.socket))
            record.serial = dev.m_strSocketText[*op.socket - 1];
    } else if (!bytes.empty() && LocateVendorFields(dev, written)) {
        record.serial = FieldsOf(dev, written).GetSerialNumber();
    }
    return written;
}

} // namespace

uint32_t RunRecordedOperation(CDevTypeInfo& dev, const RecordedOperation& op,
                              const std::function<uint32_t()>& run) {
    // Held from the backup to the record's end: another process's write never lands between them.
    platform::FolderLock readers;
    const bool locked = LockReaders(readers);
    dev.m_mergedWrite = {};
    // A write the backup stopped is recorded too, with the code the run ended with.
    ResultCode backupFailure = 0;
    if (locked && op.backup) {
        BroadcastCapture capture;
        if (!BackupBeforeWrite(dev, op.tool))
            backupFailure = capture.LastFailure() != 0 ? capture.LastFailure() : 1;
    }
    const uint32_t start = platform::GetTickCount();
    OperationRecord record = StartRecord(op.tool, op.operation);
    record.socket = op.socket;
    uint32_t result = 0;
    ResultCode reported = 0;
    {
        BroadcastCapture capture;
        if (!locked) {
            ReportFailure(IDS_READER_IN_USE);
        } else if (backupFailure == 0) {
            result = run();
        }
        reported = capture.LastFailure();
    }
    ResultCode code = 0;
    if (backupFailure != 0)
        code = backupFailure;
    else if (result != 1)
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
    case RecordedImage::Merged:
        return dev.m_mergedWrite.vendorOffset.has_value();
    case RecordedImage::None:
        break;
    }
    return false;
}

void AddReaderIdentity(OperationRecord& record, CDevTypeInfo& dev, RecordedImage image) {
    if (LocateVendorFields(dev, image)) {
        ImageFields fields = FieldsOf(dev, image);
        record.vid = KnownField(fields.GetVID());
        record.pid = KnownField(fields.GetPID());
        record.fwVersion = KnownField(fields.GetFWVER());
    }
    if (IsSocket(record.socket))
        record.location = HistoryLocation(dev.m_dwSocketReader[*record.socket - 1]);
    else
        record.location = HistoryLocation(dev.m_ReaderInsts);
}
