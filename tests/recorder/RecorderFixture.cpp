#include "tests/recorder/RecorderFixture.h"

#include "device/VrkLibExternalUse.h"
#include "recorder/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace recordertest {

RecordingFolder::RecordingFolder(const std::string& preset, const std::string& vendor) : SimReader(preset) {
    const std::string library = File(CVrkLibExternalUse::kLibraryFileName);
    std::filesystem::remove(library);
    // A copy: the recording library looks for the vendor's library beside the name it was loaded by.
    std::filesystem::copy_file(QUILLIX_RECORDER_LIBRARY, library);
    if (vendor.empty())
        EXPECT_TRUE(testsupport::LinkOrCopy(DistDir() + CVrkLibExternalUse::kLibraryFileName,
                                            File(recorder::kVendorLibraryName)));
    else if (vendor != "-")
        std::filesystem::copy_file(vendor, File(recorder::kVendorLibraryName));
}

void RecordingFolder::AddTool(const char* kind, const char* bus) {
    Write("Chip.ini", std::string("[Quillix Config]\nProject Type=") + kind + "\nBus Type=" + bus + "\n");
    Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    m_tool = testsupport::CopyInto(QUILLIX_BINARY, Path());
}

testsupport::RunResult RecordingFolder::RunTool(const std::vector<std::string>& args) const {
    return testsupport::RunProgram(m_tool, args);
}

std::string RecordingFolder::RecordingPath() const {
    return File(recorder::kRecordingFileName);
}

} // namespace recordertest
