#pragma once

#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <string>
#include <vector>

namespace recordertest {

// A program folder whose reader library is the recording library, with the vendor's library beside
// it: the simulated library (`vendor` empty), another library file, or none ("-"). The simulator's
// state is the folder's own, started from `preset`.
class RecordingFolder : public testsupport::SimReader {
public:
    explicit RecordingFolder(const std::string& preset = "eeprom-usb", const std::string& vendor = "");

    // Puts the tool and an IC INI file for the memory kind and bus into the folder.
    void AddTool(const char* kind, const char* bus);
    testsupport::RunResult RunTool(const std::vector<std::string>& args) const;

    std::string RecordingPath() const;
    std::string Recording() const { return testsupport::ReadFileBytes(RecordingPath()); }

private:
    std::string m_tool;
};

} // namespace recordertest
