// The recording library: the exports of the reader library, every call passed on to the vendor's
// library and written to the recording, and a clean failure without the vendor's library.
#include "device/VrkLibExternalUse.h"
#include "readerlib/VrkCalls.h"
#include "tests/recorder/ExportNames.h"
#include "tests/recorder/RecorderFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using recordertest::RecordingFolder;
using testing::HasSubstr;

namespace {

TEST(RecorderExports, AreTheExportsOfTheSimulatedLibrary) {
    std::optional<std::set<std::string>> recorder = recordertest::ExportedNames(QUILLIX_RECORDER_LIBRARY);
    std::optional<std::set<std::string>> simulated = recordertest::ExportedNames(QUILLIX_SIM_LIBRARY);
    ASSERT_TRUE(recorder && simulated);
    EXPECT_EQ(*recorder, *simulated);
    // Every row of the shared table and the readiness entry, and nothing else.
    std::set<std::string> rows = {"QdCRLibIsReady"};
    for (const VrkCallShape& shape : kVrkCallShapes)
        rows.insert(std::string(shape.name));
    EXPECT_EQ(*recorder, rows);
}

// The EEPROM of the simulated reader through the recording library, as the tool calls it.
std::vector<uint8_t> ReadEepromThrough(CVrkLibExternalUse& lib, uint32_t& result) {
    uint32_t index = 0;
    const uint32_t dev = lib.QDOpenVrkUsbStor(&index);
    std::vector<uint8_t> bytes(0x20, 0xEE);
    result = lib.QDReadEeprom(dev, 0x20, bytes.data(), 0x20);
    lib.QDClose(dev);
    return bytes;
}

TEST(Recorder, PassesCallsOnAndRecordsWhatTheyReadAndWrote) {
    RecordingFolder folder("eeprom-usb");
    std::vector<uint8_t> image(0x20);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(0xA0 + i);
    folder.Write("image.bin", image);
    folder.MustSim("write 0 eeprom " + folder.File("image.bin"));

    CVrkLibExternalUse lib;
    ASSERT_EQ(lib.LoadLib(), 1u);
    ASSERT_EQ(lib.LoadFun(), 1u);
    uint32_t result = 0;
    EXPECT_EQ(ReadEepromThrough(lib, result), image);
    EXPECT_EQ(result, 1u);
    lib.UnloadLib();

    const std::string recording = folder.Recording();
    EXPECT_EQ(recording.rfind("quillix-recording 1\n", 0), 0u);
    EXPECT_THAT(recording, HasSubstr("call 1 QDOpenVrkUsbStor +"));
    EXPECT_THAT(recording, HasSubstr("  in 0 4\n    00000000\n  out 0 4\n    00000000\n  result 0x100\n"));
    EXPECT_THAT(recording, HasSubstr("call 2 QDReadEeprom +"));
    EXPECT_THAT(recording, HasSubstr("  arg 0 0x100\n  arg 1 0x20\n  out 2 32\n    "
                                     "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\n"
                                     "  arg 3 0x20\n  result 0x1\n"));
    EXPECT_THAT(recording, HasSubstr("call 3 QDClose +"));
}

TEST(Recorder, NumbersGoOnAcrossLoadsAndEachLoadStartsASession) {
    RecordingFolder folder("eeprom-usb");
    for (int run = 0; run < 2; ++run) {
        CVrkLibExternalUse lib;
        ASSERT_EQ(lib.LoadLib(), 1u);
        ASSERT_EQ(lib.LoadFun(), 1u);
        uint32_t result = 0;
        ReadEepromThrough(lib, result);
    }
    const std::string recording = folder.Recording();
    EXPECT_EQ(recording.find("quillix-recording 1"), recording.rfind("quillix-recording 1"));
    const size_t second = recording.find("session ", recording.find("session ") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(recording.find("call 4 QDOpenVrkUsbStor"), recording.find("call ", second));
    EXPECT_THAT(recording, HasSubstr("call 6 QDClose"));
}

TEST(Recorder, QuillixRecordingNamesTheFile) {
    RecordingFolder folder("eeprom-usb");
    const std::string named = folder.File("elsewhere/run.txt");
    testsupport::SetEnvVar("QUILLIX_RECORDING", named);
    {
        CVrkLibExternalUse lib;
        EXPECT_EQ(lib.LoadLib(), 1u);
        ASSERT_EQ(lib.LoadFun(), 1u);
        uint32_t result = 0;
        ReadEepromThrough(lib, result);
    }
    testsupport::UnsetEnvVar("QUILLIX_RECORDING");
    EXPECT_THAT(testsupport::ReadFileBytes(named), HasSubstr("call 2 QDReadEeprom"));
    EXPECT_EQ(folder.Recording(), "");
}

// The recording library with one more byte at its end, as another build of it would differ.
std::string OtherRecorderBuild() {
    static const testsupport::TempDir dir;
    dir.Write("other-recorder-build", testsupport::ReadFileBytes(QUILLIX_RECORDER_LIBRARY) + '\0');
    return dir.File("other-recorder-build");
}

// Without a usable vendor's library the tool ends as it does without a reader library, and the
// recording says why.
TEST(Recorder, WithoutAUsableVendorLibraryTheToolReportsTheLibraryUnloadable) {
    struct Case {
        const char* name;
        std::string vendor;
        const char* why;
    } cases[] = {
        {"missing", "-", "could not be loaded: every entry fails"},
        {"lacking an entry", QUILLIX_STUB_LIBRARY_LACKING_AN_ENTRY,
         "lacks the entry QDReadEeprom: every entry fails"},
        // Copied in twice by mistake: it would pass every call on to itself and wait for itself.
        {"the recording library itself", QUILLIX_RECORDER_LIBRARY,
         "is a copy of the recording library, not the vendor's"},
        // Another build of it (one more byte): it finds itself in the vendor's place and says it is
        // not ready.
        {"another build of the recording library", OtherRecorderBuild(), "says it is not ready"},
    };
    for (const Case& c : cases) {
        RecordingFolder folder("eeprom-usb", c.vendor);
        testsupport::RunResult run =
            testsupport::RunProgram(recordertest::PutEepromTool(folder), {"-r", folder.File("dump.bin")});
        EXPECT_EQ(run.status, testsupport::ExitStatusFor(11, 41501)) << c.name << ": " << run.err;
        EXPECT_THAT(folder.Recording() + run.err, HasSubstr(c.why)) << c.name;
        EXPECT_THAT(folder.Recording(), testing::Not(HasSubstr("\ncall "))) << c.name;
    }
}

// Runs started together take turns: each session's calls stay together, numbered on, so the
// recording is read whole (mixed calls made it refused as a whole).
TEST(Recorder, RunsAtTheSameTimeTakeTurns) {
    RecordingFolder folder("eeprom-usb");
    const std::string tool = recordertest::PutEepromTool(folder);
    std::vector<testsupport::RunResult> runs(3);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            runs[i] = testsupport::RunProgram(tool, {"-r", folder.File("dump" + std::to_string(i) + ".bin")});
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const testsupport::RunResult& run : runs)
        EXPECT_EQ(run.status, 0) << run.err;
    const std::string shown = folder.MustSim("show " + folder.RecordingPath());
    EXPECT_THAT(shown, HasSubstr("QDClose"));
}

// The recording's path naming another file (a typo in QUILLIX_RECORDING, an image) or a recording an
// earlier run could not finish: nothing is appended, which would damage the file or make a cut value
// read as a whole one, and the run ends as without a usable library, saying why.
TEST(Recorder, AFileThatIsNotAWholeRecordingIsNeverWrittenTo) {
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    } cases[] = {
        {"an image", std::string("\x6B\x1D\x02\x01\xFF\xFF", 6), "is not a recording"},
        {"a recording of another version", "quillix-recording 2\n", "is not a recording"},
        {"a recording cut in a line", "quillix-recording 1\ncall 1 QDClose +0ms\n  arg 0 0x100\n  result 0x1",
         "ends in the middle of a line"},
        // A full disk cut it after a whole line of a call's bytes.
        {"a recording cut in a call", "quillix-recording 1\ncall 1 QDClose +0ms\n  arg 0 0x100\n",
         "ends in the middle of a call"},
        {"a recording cut after a call line", "quillix-recording 1\ncall 1 QDClose +0ms\n",
         "ends in the middle of a call"},
    };
    for (const Case& c : cases) {
        RecordingFolder folder("eeprom-usb");
        const std::string tool = recordertest::PutEepromTool(folder);
        folder.Write("named.txt", c.content);
        testsupport::RunOptions options;
        options.setEnvironment = {{"QUILLIX_RECORDING", folder.File("named.txt")}};
        testsupport::RunResult run = testsupport::RunProgram(tool, {"-r", folder.File("dump.bin")}, options);
        EXPECT_EQ(run.status, testsupport::ExitStatusFor(11, 41501)) << c.name << ": " << run.err;
        EXPECT_EQ(folder.Read("named.txt"), c.content) << c.name;
        EXPECT_THAT(run.err, HasSubstr(c.why)) << c.name;
    }
    // A folder where the recording should go cannot take it either.
    RecordingFolder folder("eeprom-usb");
    const std::string tool = recordertest::PutEepromTool(folder);
    testsupport::RunOptions options;
    options.setEnvironment = {{"QUILLIX_RECORDING", folder.Path()}};
    testsupport::RunResult run = testsupport::RunProgram(tool, {"-r", folder.File("dump.bin")}, options);
    EXPECT_EQ(run.status, testsupport::ExitStatusFor(11, 41501)) << run.err;
    EXPECT_THAT(run.err, HasSubstr("cannot be opened for writing"));
}

} // namespace
