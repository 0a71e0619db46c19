/*
 * Builds program folders for recorder tests. RecordingFolder puts the recording library under the
 * reader library's file name. It then places, links or leaves out the vendor's library beside it.
 * PutEepromTool writes the INI files and image an EEPROM-over-USB run needs, then copies the tool
 * in.
 */
#include "tests/recorder/RecorderFixture.h"

#include "device/VrkLibExternalUse.h"
#include "recorder/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace recordertest {

RecordingFolder::RecordingFolder(const std::string& preset, const std::string& vendor) : SimReader(preset) {
    const std::string library = File(CVrkLibExternalUse::kLibraryFileName);
    // copy_file fails by default when the target exists, so any earlier library is removed first.
    std::filesystem::remove(library);
    // A copy: the recording library looks for the vendor's library beside the name it was loaded by.
    std::filesystem::copy_file(QUILLIX_RECORDER_LIBRARY, library);
    // The value "-" leaves the vendor's library out entirely.
    if (vendor.empty())
        EXPECT_TRUE(testsupport::LinkOrCopy(DistDir() + CVrkLibExternalUse::kLibraryFileName,
                                            File(recorder::kVendorLibraryName)));
    else if (vendor != "-")
        std::filesystem::copy_file(vendor, File(recorder::kVendorLibraryName));
}

std::string RecordingFolder::RecordingPath() const {
    return File(recorder::kRecordingFileName);
}

std::string EepromImage() {
    std::string image(128, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 3 + 1);
    return image;
}

std::string PutEepromTool(const testsupport::SimReader& folder) {
    folder.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
    folder.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    folder.Write("image.bin", EepromImage());
    return testsupport::CopyInto(QUILLIX_BINARY, folder.Path());
}

} // namespace recordertest
