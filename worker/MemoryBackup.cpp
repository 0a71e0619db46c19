/*
 * Saves the memory that a destructive write is about to replace. BackupBeforeWrite reads the
 * memory into the upload image and writes those bytes to a file named by BackupFileName. It
 * records the attempt through StartRecord and FinishRecord, then puts back the upload image it
 * found, so the write that follows still sees its own image.
 */
#include "worker/MemoryBackup.h"

#include "core/Broadcast.h"
#include "core/Reports.h"
#include "device/AgreedRead.h"
#include "device/DevTypeInfo.h"
#include "history/OperationNames.h"
#include "history/Sha256.h"
#include "model/ConfigIni.h"
#include "model/HistorySettings.h"
#include "model/ResultCodes.h"
#include "model/SilentFiles.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "worker/OperationHistory.h"
#include "worker/RecordedOperation.h"

#include <vector>

namespace {

// Digits and letters of the time; ':' and '-' cannot all appear in a Windows file name.
std::string CompactTime(const std::string& utcTime) {
    // Keeps only digits, T and Z: "T13:57:34.123Z" becomes "T135734123Z".
    std::string compact;
    for (char c : utcTime)
        if ((c >= '0' && c <= '9') || c == 'T' || c == 'Z')
            compact += c;
    return compact;
}

std::string SafeNamePart(const std::string& text) {
    // An empty part becomes "unknown", so a name part is never blank; for example "IC 1/2" becomes
    // "IC_1_2".
    std::string safe = text.empty() ? "unknown" : text;
    for (char& c : safe) {
        bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                    c == '_';
        if (!keep)
            c = '_';
    }
    return safe;
}

} // namespace

std::string BackupFileName(const std::string& utcTime, const std::string& icName, const std::string& memory) {
    return CompactTime(utcTime) + "-" + SafeNamePart(icName) + "-" + SafeNamePart(memory) + ".bin";
}

uint32_t BackupBeforeWrite(CDevTypeInfo& dev, const std::string& tool) {
    const HistorySettings settings = ReadHistorySettings(g_pConfigIni);
    // Returning 1 lets the write go ahead with no record at all.
    if (settings.strBackupFolder.empty())
        return 1;
    const uint32_t start = platform::GetTickCount();
    // The start tick is taken before the record and the read, so the elapsed time covers the whole
    // backup.
    OperationRecord record = StartRecord(tool, HistoryOp::kBackup);
    // The read fills the upload image, which may hold the image an Update is about to write.
    const std::vector<uint8_t> kept(dev.GetDataUp(), dev.GetDataUp() + dev.GetDataUpSize());
    ResultCode failure = 0;
    std::string why;
    {
        // The capture lasts only for the read, so its last failure is taken inside this scope. A
        // failed read without a captured code falls back to IDS_SAVE_FILE_DATA_FAIL.
        BroadcastCapture quiet(true);
        if (ReadAgreed(dev, &CDevTypeInfo::DT_ReadBeforeWrite) != 1) {
            failure = quiet.LastFailure() != 0 ? quiet.LastFailure() : IDS_SAVE_FILE_DATA_FAIL;
            why = platform::StrPrintf("the memory could not be read (%u)", failure);
        }
    }
    std::span<const uint8_t> memory(dev.GetDataUp(), dev.GetDataUpSize());
    if (failure == 0) {
        std::string folder = settings.strBackupFolder;
        // The folder is known to be non-empty here, so back() is valid; a separator is added only
        // when neither kind already ends it.
        if (folder.back() != '/' && folder.back() != platform::kPathSeparator)
            folder += platform::kPathSeparator;
        const std::string path = folder + BackupFileName(record.time, record.icName, record.memory);
        // The folder is created before the file is written; a failure here keeps its own reason in
        // why.
        if (!platform::CreateDirectories(settings.strBackupFolder)) {
            failure = IDS_SAVE_FILE_DATA_FAIL;
            why = settings.strBackupFolder + ": the folder cannot be created";
        } else if (!WriteBinFile(path, memory.size(), memory.data(), &why)) {
            failure = IDS_SAVE_FILE_DATA_FAIL;
        } else {
            // The record names the backup only once the file holds it.
            record.dumpPath = path;
            record.dumpSha256 = Sha256Hex(memory);
        }
    }
    // The identity is taken while the upload image still holds the memory just read, before the
    // kept image replaces it.
    AddReaderIdentity(record, dev, RecordedImage::Upload);
    dev.SetUploadImage(kept);
    if (!kept.empty())
        (void)dev.CheckUploadImage(); // locates the vendor area of the restored image again
    // The history is written for failures too, with the failure code as the result, before the
    // failure is reported.
    FinishRecord(record, start, failure);
    if (failure != 0) {
        ReportFailure(IDS_SAVE_FILE_DATA_FAIL, "backup before the write: " + why);
        // 0 tells the caller not to start the write.
        return 0;
    }
    return 1;
}
