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

    std::string RecordingPath() const;
    std::string Recording() const { return testsupport::ReadFileBytes(RecordingPath()); }
};

// The image PutEepromTool puts into a folder as image.bin.
std::string EepromImage();

// Puts the tool into the folder with an IC INI file for an EEPROM over USB and image.bin; returns the
// tool's path.
std::string PutEepromTool(const testsupport::SimReader& folder);

} // namespace recordertest
