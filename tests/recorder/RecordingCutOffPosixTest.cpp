// A recording the disk cannot take whole (a file-size limit stands for a full disk): the run is not
// broken off, standard error says the recording is incomplete, nothing more is written after the
// first call that did not fit, the replay refuses it as cut off, and the next run does not append to it.
#include "tests/recorder/RecorderFixture.h"
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

using recordertest::RecordingFolder;
using testing::HasSubstr;

constexpr const char* kPrlimit = "/usr/bin/prlimit";

TEST(RecordingCutOff, TheRunSaysSoAndTheRecordingIsNeverTakenForWhole) {
    if (access(kPrlimit, X_OK) != 0)
        GTEST_SKIP() << "prlimit is missing";
    RecordingFolder folder("eeprom-usb");
    const std::string tool = recordertest::PutEepromTool(folder);
    // The file's preamble and first calls fit; a later call does not.
    std::signal(SIGXFSZ, SIG_DFL);
    testsupport::RunResult cut =
        testsupport::RunProgram(kPrlimit, {"--fsize=1500", tool, "-r", folder.File("dump.bin")});
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_THAT(cut.err, HasSubstr("the recording is incomplete"));
    const std::string recording = folder.Recording();
    ASSERT_THAT(recording, HasSubstr("call 1 "));
    EXPECT_NE(recording.back(), '\n') << "cut in a line";

    std::string shown, why;
    EXPECT_NE(folder.Sim("show " + folder.RecordingPath(), &shown, &why), 0) << shown;
    EXPECT_THAT(why, HasSubstr("the last line is cut off"));

    testsupport::RunResult next = testsupport::RunProgram(tool, {"-r", folder.File("dump.bin")});
    EXPECT_EQ(next.status, testsupport::ExitStatusFor(11, 41501)) << next.err;
    EXPECT_THAT(next.err, HasSubstr("ends in the middle of a line"));
    EXPECT_EQ(folder.Recording(), recording);
}

} // namespace
