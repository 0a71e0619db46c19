#pragma once

#include "history/OperationRecord.h"
#include "model/ProjectTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CDevTypeInfo;

// Which image of the device-type object a recorded operation wrote or read.
enum class ImageRole {
    None,
    ReadInto,          // the upload image: its hash is the dump's after a successful read
    WriteFromUpload,   // the upload image written, with its serial number
    WriteFromDownload, // the download image written, with its serial number and file
    Firmware,          // the download image as a firmware file; the serial number is the socket's
};

// How the history names one operation and what it records of it.
struct RecordedOperation {
    std::string tool = {};      // "cli", or the dialog's name (HistoryToolName)
    std::string operation = {}; // "read", "write", "download", ...
    ImageRole image = ImageRole::None;
    // Whether the memory is backed up first when a backup folder is configured.
    bool backup = false;
    // The station socket (1-3) the operation works on.
    std::optional<uint32_t> socket = {};
    // The file the image was loaded from (default: the object's download file) or the dump written.
    std::string imagePath = {};
    std::string dumpPath = {};
    // The record's code of a failed run; null: the failure the run reported, or 1 without one.
    std::function<ResultCode()> failureCode = {};
};

// Runs one operation the way the history records it, for the dialogs' worker and the command line
// alike: the backup first when asked for (after a failed backup, which has been reported, `run` is
// not called and the operation is recorded with the code the backup ended with), then the record's
// start, `run`, the image's hash and serial number, the reader identity and the record's end. Returns
// run's result (1 success, 0 failure, also after a failed backup).
uint32_t RunRecordedOperation(CDevTypeInfo& dev, const RecordedOperation& op,
                              const std::function<uint32_t()>& run);

// The image of the device-type object a record's fields come from.
enum class RecordedImage { None, Upload, Download, Merged };

// Whether the image is one of the configured chip's, by the chip's own check, which also finds where
// its vendor fields lie (a FLASH image's vendor block sits near its end). An image it refuses has no
// fields to record.
bool LocateVendorFields(CDevTypeInfo& dev, RecordedImage image);

// Reader identity as the device-type object knows it after an operation: the VID, PID and firmware
// version fields of the image it wrote or read, read through that image's vendor window, and the
// reader values it counted (for a station socket, the socket's reader).
void AddReaderIdentity(OperationRecord& record, CDevTypeInfo& dev, RecordedImage image);
