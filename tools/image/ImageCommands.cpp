/*
 * Implements the quillix-image commands. Each command creates its own ChipContext and loads the
 * chip before it reads any image, because reading, checking and editing all use the process-wide
 * project objects and the device-type object's upload buffer that Load sets up. Every failure goes
 * through Fail, which writes one line to standard error and turns the result code into the exit
 * status. Reports go to standard output through Print. Edited images are built in the upload
 * buffer and copied out with UploadBytes before they are written.
 */
#include "tools/image/ImageCommands.h"

#include "app/ExitStatus.h"
#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "model/NewFileBatch.h"
#include "model/SilentFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "tools/image/EfusePlanReport.h"
#include "tools/image/ImageDiff.h"
#include "tools/image/ImageReport.h"
#include "tools/image/SerialNumbers.h"

#include <cstdio>
#include <iostream>
#include <set>

namespace {

// Two-space indented JSON ending in a newline; invalid UTF-8 in a string is replaced rather than
// making the dump throw.
std::string JsonText(const nlohmann::ordered_json& json) {
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// fwrite writes the whole text, embedded zero bytes included, and the flush gets the report out
// before any later line on standard error.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Loads the chip and the image into the device-type object's upload buffer; 0 or the exit status.
int LoadChipAndImage(ChipContext& context, const ChipChoice& chip, const std::string& path,
                     std::vector<uint8_t>& bytes) {
    std::string error;
    if (ResultCode code = context.Load(chip, error))
        return Fail(code, error);
    // Reads only into `bytes`; callers that check or edit the image put it into the upload buffer
    // themselves.
    if (ResultCode code = ReadImageFile(path, bytes, error))
        return Fail(code, error);
    return 0;
}

// The reason for a failed chip check: the file (or "standard input"), the configured bus and
// memory kind, the size and up to four leading bytes in hex, e.g. a 2-byte file ends "(2 bytes,
// starting 12 AB)".
std::string CheckFailure(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string head;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        head += platform::StrPrintf(" %02X", bytes[i]);
    return platform::StrPrintf("%s is not an image of a %s %s chip (%zu bytes, starting%s)",
                               path == kStandardStream ? "standard input" : path.c_str(),
                               g_BusType == PCIE ? "PCIe" : "USB", MemoryKindName(g_ProjectType).c_str(),
                               bytes.size(), head.c_str());
}

// Loads an image that `set` and `serials` edit: it must pass the chip check, as in the editor.
int LoadEditableImage(ChipContext& context, const ChipChoice& chip, const std::string& path,
                      std::vector<uint8_t>& bytes) {
    if (int status = LoadChipAndImage(context, chip, path, bytes))
        return status;
    // CheckUploadImage works on the upload buffer, so the bytes go there first; the edits later
    // apply to the same buffer.
    g_pDevTypeInfo->SetUploadImage(bytes);
    if (!g_pDevTypeInfo->CheckUploadImage())
        return Fail(IDS_FILE_VENDOR_INFO_INVALID, CheckFailure(path, bytes));
    return 0;
}

// Copies the upload buffer as it stands, so the copy includes every edit already applied.
std::vector<uint8_t> UploadBytes() {
    const uint8_t* data = g_pDevTypeInfo->GetDataUp();
    return std::vector<uint8_t>(data, data + g_pDevTypeInfo->GetDataUpSize());
}

// A separator is added only when the folder does not already end in '/' or the platform separator,
// e.g. ("out", "7.bin") gives "out" + separator + "7.bin"; an empty folder gives the bare name.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    const char last = folder.back();
    if (last == '/' || last == platform::kPathSeparator)
        return folder + name;
    return folder + platform::kPathSeparator + name;
}

// What a failed batch of images left: the files it had written, or "nothing written".
std::string WrittenSoFar(const CNewFileBatch& batch, const std::string& folder,
                         const std::vector<std::string>& serials) {
    // Paths are compared after AbsoluteOutputPath, so a serial counts as written only when its
    // file's absolute path appears in the batch's Written list.
    const std::set<std::string> paths(batch.Written().begin(), batch.Written().end());
    std::vector<bool> written;
    for (const std::string& serial : serials)
        written.push_back(paths.contains(AbsoluteOutputPath(JoinPath(folder, serial + ".bin"))));
    const std::string files = WrittenImagesText(serials, written);
    return files.empty() ? "nothing written" : "written before it: " + files;
}

} // namespace

// The line reads "quillix-image: reason (code: message)", or "(code)" when the code has no
// message.
int Fail(ResultCode code, const std::string& reason) {
    std::string line = "quillix-image: " + reason;
    const std::string message = LoadMessage(code);
    line += message.empty() ? platform::StrPrintf(" (%u)", code)
                            : platform::StrPrintf(" (%u: %s)", code, message.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    return ExitStatusForResult(code);
}

// Uses ReadImageIntoUpload rather than ReadImageFile, so no separate byte vector is kept; the
// report is read back from the upload buffer.
int ShowCommand(const ChipChoice& chip, const std::string& image, bool json) {
    ChipContext context;
    std::string error;
    if (ResultCode code = context.Load(chip, error))
        return Fail(code, error);
    if (ResultCode code = ReadImageIntoUpload(image, error))
        return Fail(code, error);
    const ImageReport report = ReadUploadReport();
    Print(json ? JsonText(ReportToJson(report)) : ReportToText(report));
    return 0;
}

int CheckCommand(const ChipChoice& chip, const std::string& image) {
    ChipContext context;
    std::string error;
    if (ResultCode code = context.Load(chip, error))
        return Fail(code, error);
    std::vector<uint8_t> bytes;
    bool wrongSize = false;
    // An image of a size the memory kind cannot have is not an image of the chip.
    if (ResultCode code = ReadImageFile(image, bytes, error, &wrongSize))
        return Fail(wrongSize ? IDS_FILE_VENDOR_INFO_INVALID : code, error);
    // The check runs on the upload buffer, where a FLASH check also locates the vendor block.
    g_pDevTypeInfo->SetUploadImage(bytes);
    if (!g_pDevTypeInfo->CheckUploadImage())
        return Fail(IDS_FILE_VENDOR_INFO_INVALID, CheckFailure(image, bytes));
    Print((image == kStandardStream ? std::string("standard input") : image) + ": pass\n");
    return 0;
}

// Nothing is written unless the chip check and every edit succeed; the output holds the upload
// buffer after ApplyImageEdits.
int SetCommand(const ChipChoice& chip, const std::string& image, const std::string& output,
               const ImageEdits& edits) {
    ChipContext context;
    std::vector<uint8_t> bytes;
    if (int status = LoadEditableImage(context, chip, image, bytes))
        return status;
    std::string error;
    // No file has been opened yet at this point, so the reason adds "nothing written".
    if (ResultCode code = ApplyImageEdits(edits, error))
        return Fail(code, error + "; nothing written");
    if (ResultCode code = WriteImageFile(output, UploadBytes(), error))
        return Fail(code, error);
    return 0;
}

// Only the first image goes through LoadChipAndImage and the second is only read; neither has to
// pass the chip check. Both reports come from the byte vectors, not from the upload buffer. The
// diff is printed either way, and the exit status is kExitDifferent when the images differ.
int DiffCommand(const ChipChoice& chip, const std::string& a, const std::string& b, bool json) {
    ChipContext context;
    std::vector<uint8_t> bytesA;
    if (int status = LoadChipAndImage(context, chip, a, bytesA))
        return status;
    std::vector<uint8_t> bytesB;
    std::string error;
    if (ResultCode code = ReadImageFile(b, bytesB, error))
        return Fail(code, error);
    const nlohmann::ordered_json reportA = ReportToJson(ReadImageReport(bytesA));
    const nlohmann::ordered_json reportB = ReportToJson(ReadImageReport(bytesB));
    const ImageDiff diff = DiffImages(reportA, bytesA, reportB, bytesB);
    Print(json ? JsonText(DiffToJson(diff)) : DiffToText(diff));
    return diff.IsEqual() ? 0 : kExitDifferent;
}

int EfusePlanCommand(const std::string& current, const std::string& image, const std::string& generationName,
                     bool checkInitial, bool json) {
    // The name is checked before anything loads; an unknown one is a usage error, not a result
    // code.
    const std::optional<EfuseGeneration> generation = EfuseGenerationFromName(generationName);
    if (!generation) {
        std::fprintf(stderr,
                     "quillix-image: unknown EFUSE generation %s (direct, register, mapped or pcie) "
                     "(see quillix-image --help)\n",
                     generationName.c_str());
        return kExitUsage;
    }
    ChipChoice chip;
    chip.kind = EFUSE;
    // The chip is always EFUSE, and it is on PCIe only for the pcie generation.
    chip.bus = *generation == EfuseGeneration::Pcie ? PCIE : USB;
    ChipContext context;
    std::string error;
    if (ResultCode code = context.Load(chip, error))
        return Fail(code, error);
    std::vector<uint8_t> currentBytes;
    if (ResultCode code = ReadImageFile(current, currentBytes, error))
        return Fail(code, error);
    const uint32_t size = EfuseImageSize(*generation);
    // The current dump must be exactly the generation's fuse-area size; the new image is not
    // checked here but left to PlanEfuseImage.
    if (currentBytes.size() != size)
        return Fail(IDS_LOAD_EFUSE_DATA_FAIL,
                    platform::StrPrintf("%s has %zu bytes; the %s generation's fuse area has %u",
                                        current.c_str(), currentBytes.size(), generationName.c_str(), size));
    std::vector<uint8_t> imageBytes;
    if (ResultCode code = ReadImageFile(image, imageBytes, error))
        return Fail(code, error);
    const EfusePlanReport report = PlanEfuseImage(*generation, currentBytes, imageBytes, checkInitial);
    // The report is printed before the verdict sets the exit status, so a refusal still shows
    // which bytes and bits are affected.
    Print(json ? JsonText(EfusePlanToJson(report)) : EfusePlanToText(report));
    if (report.plan.code == 0)
        return 0;
    // A refusal for an image of the wrong size is reported as a size problem, still with the
    // plan's code; any other refusal is reported as a clash with the current dump.
    if (imageBytes.size() != size)
        return Fail(report.plan.code,
                    platform::StrPrintf("%s has %zu bytes; the %s generation programs %u", image.c_str(),
                                        imageBytes.size(), generationName.c_str(), size));
    return Fail(report.plan.code, image + " cannot be programmed over " + current);
}

int SerialsCommand(const ChipChoice& chip, const std::string& image, const std::string& from, size_t count,
                   const std::string& folder) {
    // The whole range is built and checked before the chip or the image loads, so a bad range or
    // serial fails with nothing written.
    const std::optional<std::vector<std::string>> serials = ConsecutiveSerials(from, count);
    if (!serials) {
        std::fprintf(stderr, "quillix-image: %zu serial numbers from \"%s\" do not fit its digits\n", count,
                     from.c_str());
        return kExitUsage;
    }
    std::string error;
    for (const std::string& serial : *serials) {
        // A file is named only after a serial number the image stores exactly.
        if (ResultCode code = CheckStorableText("serial number", serial, error))
            return Fail(code, error + "; nothing written");
        if (!IsFileNameSafe(serial)) {
            std::fprintf(stderr, "quillix-image: serial number \"%s\" cannot name a file\n", serial.c_str());
            return kExitUsage;
        }
    }
    ChipContext context;
    std::vector<uint8_t> bytes;
    if (int status = LoadEditableImage(context, chip, image, bytes))
        return status;
    CNewFileBatch batch;
    for (const std::string& serial : *serials) {
        // The loaded image is put back for each serial, so every output differs from the input
        // only through its own serial number edit.
        g_pDevTypeInfo->SetUploadImage(bytes);
        // The editor locates the vendor area on every image it loads.
        (void)g_pDevTypeInfo->CheckUploadImage();
        ImageEdits edits;
        edits.serial = serial;
        if (ResultCode code = ApplyImageEdits(edits, error))
            return Fail(code, "serial number " + serial + ": " + error + "; nothing written");
        // The folder is made once the first image is known to be right.
        if (&serial == &serials->front()) {
            if (ResultCode code = MakeFolder(folder, error))
                return Fail(code, error);
        }
        // Each file is named "<serial>.bin" inside the folder.
        const std::string path = JoinPath(folder, serial + ".bin");
        std::string why;
        // On a failure in Add or Commit, the reason lists the files the batch reports as written,
        // or "nothing written".
        if (!batch.Add(path, UploadBytes(), &why))
            return Fail(IDS_SAVE_FILE_DATA_FAIL,
                        "cannot write " + why + "; " + WrittenSoFar(batch, folder, *serials));
    }
    if (std::string why; !batch.Commit(&why))
        return Fail(IDS_SAVE_FILE_DATA_FAIL, "cannot write the images into " + folder + ": " + why + "; " +
                                                 WrittenSoFar(batch, folder, *serials));
    return 0;
}
