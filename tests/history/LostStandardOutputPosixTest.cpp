// Output that never arrives (standard output on a full device) is a failure: each program says so on
// standard error and does not end with success.
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::RunProgram;
using testsupport::RunResult;

namespace {

// A first read through the simulated reader leaves the dump that quillix-image then shows.
// QUILLIX_SIM_DIR is set to the simulator's state folder for that read.
TEST(LostStandardOutput, ProgramsFailWhenTheirOutputCannotBeWritten) {
    testsupport::SimReader sim("eeprom-usb");
    const std::string ini =
        testsupport::CopyInto(std::string(QUILLIX_SOURCE_DIR) + "/examples/eeprom-usb.ini", sim.Path());
    sim.Write("config.ini", "[Quillix Config]\nIni Name=eeprom-usb.ini\n");
    const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
    testsupport::RunOptions options;
    options.setEnvironment = {{"QUILLIX_SIM_DIR", sim.StateDir()}};
    RunResult read = RunProgram(tool, {"-r", sim.File("dump.bin")}, options);
    ASSERT_EQ(read.status, 0) << read.err;

    struct Case {
        const char* program;
        std::string command;
        int status;
    } cases[] = {
        {"quillix-image",
         std::string(QUILLIX_IMAGE_BINARY) + " show --json " + sim.File("dump.bin") + " --ic " + ini,
         testsupport::ExitStatusFor(41, 41531)},
        {"quillix-history",
         std::string(QUILLIX_HISTORY_BINARY) + " --db " + sim.File("history.db") + " --csv", 1},
        {"quillix-sim", testsupport::SimReader::DistDir() + "quillix-sim --dir " + sim.StateDir() + " show",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The same command is first sent to a regular file and must succeed, so the failure below
        // comes from the output and not from the command itself.
        RunResult shown = RunProgram("/bin/sh", {"-c", c.command + " > " + sim.File("out.txt")});
        ASSERT_EQ(shown.status, 0) << shown.err;
        // Writes to /dev/full fail for lack of space. Each program must end with its listed
        // status: quillix-image with its ExitStatusFor value, and the other two with 1.
        RunResult lost = RunProgram("/bin/sh", {"-c", c.command + " > /dev/full"});
        EXPECT_EQ(lost.status, c.status);
        EXPECT_NE(lost.err.find("standard output could not be written"), std::string::npos) << lost.err;
    }
}

} // namespace
