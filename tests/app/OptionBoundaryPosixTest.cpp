// On Linux the tool knows where each argument begins: an option counts only there, so a file name that
// holds an option's text stays a file name (the Windows build reads its system command line as text).
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testsupport::RunResult;
using testsupport::SimReader;

namespace {

TEST(OptionBoundary, ADumpWhoseFileNameHoldsAWriteOptionOnlyDumps) {
    SimReader sim("eeprom-usb");
    sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
    sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
    sim.MustSim("read 0 eeprom " + sim.File("before.bin"));
    const std::string before = sim.Read("before.bin");
    // What the write would put in, if the dump became one.
    sim.Write("b.txt", std::string(before.size(), '\x5A'));

    RunResult run = testsupport::RunProgram(tool, {"-t", sim.File("a") + " -w b.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    sim.MustSim("read 0 eeprom " + sim.File("after.bin"));
    EXPECT_EQ(sim.Read("after.bin"), before) << "the EEPROM was written";
    EXPECT_TRUE(std::filesystem::is_regular_file(sim.File("a -w b.txt"))) << "the text dump is missing";
}

} // namespace
