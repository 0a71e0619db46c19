// quillix-sim run as a process: every command, its output and its bad-input errors.
#include "tests/sim/SimFixture.h"

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Adds two helpers to the SimTest fixture: one parses the output of `show`, the other writes
// scratch input files for commands that take a file path.
class ControlToolTest : public SimTest {
protected:
    // Runs `show` and splits its output at newlines. getline drops each newline, so empty output
    // gives an empty vector. A failing status is recorded as a test failure, but the lines are
    // still returned so the caller's own checks run too.
    std::vector<std::string> ShowLines() {
        RunResult result = Sim({"show"});
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> lines;
        std::istringstream in(result.out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void WriteScratch(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The temporary stream is closed at the end of this statement, so every byte is on disk
        // before the next command reads the file.
        std::ofstream(Scratch(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// Without any `init`, the state folder already holds one reader. The whole show line must match
// exactly, including an ext field of 64 zero digits (32 bytes printed as hex).
TEST_F(ControlToolTest, FreshFolderStartsWithAnEepromReaderOnUsb) {
    EXPECT_THAT(ShowLines(),
                ElementsAre("0 eeprom-usb usb attached status=2C7A0201000000211000000000000000 ext=" +
                            std::string(64, '0') + " efuse=0 eeprom=512 flash=0"));
    // Memory(0, "eeprom") gives the EEPROM bytes of reader 0, so the factory content can be
    // checked byte by byte.
    std::vector<uint8_t> eeprom = Memory(0, "eeprom");
    ASSERT_EQ(eeprom.size(), 512u);
    EXPECT_EQ(eeprom[0], 0x08); // the EEPROM layout mark 0x0807
    EXPECT_EQ(eeprom[1], 0x07);
}

// One preset and the values its show line must carry. The byte fields are compared against single
// bytes cut out of the hex status and ext strings.
struct PresetRow {
    const char* preset;
    const char* bus;
    uint32_t efuse, eeprom, flash;
    uint8_t generation; // status byte 7
    // Status byte 14, read from hex digits 28 and 29 of the status field.
    uint8_t status14;
    bool extended; // status byte 15 bit 7
    // Ext byte 29, read from hex digits 58 and 59 of the ext field.
    uint8_t ext29;
};

class PresetTest : public ControlToolTest, public ::testing::WithParamInterface<PresetRow> {};

TEST_P(PresetTest, InitShowsTheReaderOfThePreset) {
    const PresetRow& row = GetParam();
    SimOk({"init", row.preset});
    std::vector<std::string> lines = ShowLines();
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    // regex_match must cover the whole line. The status field must hold exactly 32 hex digits (16
    // bytes) and ext exactly 64 (32 bytes), so a field of the wrong length fails here, before any
    // byte offset is used.
    std::regex pattern("0 (\\S+) (usb|pcie) attached status=([0-9A-F]{32}) ext=([0-9A-F]{64}) efuse=(\\d+) "
                       "eeprom=(\\d+) flash=(\\d+)");
    ASSERT_TRUE(std::regex_match(lines[0], m, pattern)) << lines[0];
    EXPECT_EQ(m[1], row.preset);
    EXPECT_EQ(m[2], row.bus);
    std::string status = m[3], ext = m[4];
    // Byte n of a hex field sits at characters 2n and 2n+1. So status byte 7 starts at 14, byte 14
    // at 28, byte 15 at 30, and ext byte 29 at 58.
    EXPECT_EQ(std::stoul(status.substr(14, 2), nullptr, 16), row.generation);
    EXPECT_EQ(std::stoul(status.substr(28, 2), nullptr, 16), row.status14);
    // Only bit 7 (0x80) of status byte 15 is compared; the other bits of that byte may be
    // anything.
    EXPECT_EQ((std::stoul(status.substr(30, 2), nullptr, 16) & 0x80) != 0, row.extended);
    EXPECT_EQ(std::stoul(ext.substr(58, 2), nullptr, 16), row.ext29);
    EXPECT_EQ(std::stoul(m[5]), row.efuse);
    EXPECT_EQ(std::stoul(m[6]), row.eeprom);
    EXPECT_EQ(std::stoul(m[7]), row.flash);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, PresetTest,
    ::testing::Values(PresetRow{"eeprom-usb", "usb", 0, 512, 0, 0x21, 0, false, 0},
                      PresetRow{"eeprom-pcie", "pcie", 0, 512, 0, 0x22, 0, false, 0},
                      PresetRow{"efuse-usb", "usb", 16, 0, 0, 0x31, 0, false, 0},
                      PresetRow{"efuse-usb-reg", "usb", 16, 0, 0, 0x84, 0, false, 0},
                      PresetRow{"efuse-usb-mapped", "usb", 40, 0, 0, 0x02, 0, false, 0},
                      PresetRow{"efuse-pcie", "pcie", 8, 0, 0, 0x32, 0, false, 0},
                      PresetRow{"flash-usb", "usb", 0, 0, 0x20000, 0x01, 0, true, 0x02},
                      PresetRow{"flash-usb16", "usb", 0, 0, 0x10000, 0x81, 0x01, false, 0},
                      PresetRow{"flash-usb-ctrl", "usb", 0, 0, 0x10000, 0x51, 0, false, 0}),
    [](const auto& info) {
        // GoogleTest parameter names may hold only letters, digits and underscores. Dashes become
        // underscores, so "efuse-usb-reg" is reported as efuse_usb_reg.
        std::string name = info.param.preset;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Factory content passes the image checks of the matching device types.
TEST_F(ControlToolTest, FactoryContentCarriesTheVendorInformation) {
    // `init` makes the flash reader index 0, and each `add` appends the next index. Memory(1),
    // Memory(2) and Memory(3) below therefore refer to the three added readers, in order.
    SimOk({"init", "flash-usb"});
    SimOk({"add", "efuse-usb"});
    SimOk({"add", "efuse-usb-mapped"});
    SimOk({"add", "eeprom-pcie"});
    std::vector<uint8_t> flash = Memory(0, "flash");
    ASSERT_EQ(flash.size(), 0x20000u);
    // 0x20000 - 256 = 0x1FF00, the first byte of the vendor block in a 128 KiB flash.
    EXPECT_EQ(flash[0x20000 - 256], 0x55); // vendor block 256 bytes before the end of the code
    EXPECT_EQ(flash[0x20000 - 255], 0xAA);
    EXPECT_NE(flash[0], 0xFF); // firmware code at the start
    // The fresh efuse of efuse-usb is 16 bytes of 0xFF, while efuse-usb-mapped starts as 40 zero
    // bytes.
    EXPECT_EQ(Memory(1, "efuse"), std::vector<uint8_t>(16, 0xFF));
    EXPECT_EQ(Memory(2, "efuse"), std::vector<uint8_t>(40, 0x00));
    std::vector<uint8_t> pcie = Memory(3, "eeprom");
    EXPECT_THAT(std::vector<uint8_t>(pcie.begin(), pcie.begin() + 4), ElementsAre(0x0C, 0x00, 0x0C, 0xAA));
}

// `init none` leaves no readers, so `show` prints nothing. `station` gives three flash-usb
// readers, and `add` puts the new one after them at index 3.
TEST_F(ControlToolTest, InitNoneAndStationAndAdd) {
    SimOk({"init", "none"});
    EXPECT_TRUE(ShowLines().empty());
    SimOk({"init", "station"});
    SimOk({"add", "efuse-pcie"});
    std::vector<std::string> lines = ShowLines();
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].substr(0, 15), std::to_string(i) + " flash-usb usb");
    // A 16-character prefix, "3 efuse-pcie pci", ends inside "pcie". Together with the
    // 15-character "0 flash-usb usb" above, it checks index, preset and bus without the status
    // fields.
    EXPECT_EQ(lines[3].substr(0, 16), "3 efuse-pcie pci");
}

TEST_F(ControlToolTest, AttachAndDetach) {
    // Added after the default reader, this one gets index 1. Detaching it must leave reader 0
    // attached.
    SimOk({"add", "flash-usb"});
    SimOk({"detach", "1"});
    EXPECT_THAT(ShowLines()[1], HasSubstr(" detached "));
    EXPECT_THAT(ShowLines()[0], HasSubstr(" attached "));
    SimOk({"attach", "1"});
    EXPECT_THAT(ShowLines()[1], HasSubstr(" attached "));
}

struct SetRow {
    const char* key;
    const char* value;
    // Must appear within the show line of reader 0 after the `set`.
    const char* expected; // substring of the show line
};

class SetTest : public ControlToolTest, public ::testing::WithParamInterface<SetRow> {};

TEST_P(SetTest, ChangesTheSetting) {
    SimOk({"init", "flash-usb"});
    SimOk({"set", "0", GetParam().key, GetParam().value});
    EXPECT_THAT(ShowLines()[0], HasSubstr(GetParam().expected));
}

// Values are taken in decimal or with an 0x prefix. For example, ext.0 set to 0xAB shows as
// "ext=AB…", and ext.31 set to 255 shows as FF just before " efuse=".
INSTANTIATE_TEST_SUITE_P(
    Keys, SetTest,
    ::testing::Values(SetRow{"status.4", "1", "status=2C7A040101"}, SetRow{"status.15", "0x00", "00 ext="},
                      SetRow{"ext.0", "0xAB", "ext=AB01"}, SetRow{"ext.31", "255", "FF efuse="},
                      SetRow{"eeprom-size", "256", "eeprom=256 "}, SetRow{"efuse-size", "0x10", "efuse=16 "},
                      SetRow{"flash-size", "0x1000", "flash=4096"}));

// Growing the EEPROM from 512 to 1024 keeps the layout mark at byte 0 and fills the new bytes with
// 0xFF. A size of 0 is accepted as well.
TEST_F(ControlToolTest, MemorySizeChangeKeepsContentAndBlanksNewBytes) {
    SimOk({"set", "0", "eeprom-size", "1024"});
    std::vector<uint8_t> eeprom = Memory(0, "eeprom");
    ASSERT_EQ(eeprom.size(), 1024u);
    EXPECT_EQ(eeprom[0], 0x08);
    EXPECT_EQ(eeprom[1023], 0xFF);
    SimOk({"set", "0", "eeprom-size", "0"});
    EXPECT_THAT(ShowLines()[0], HasSubstr("eeprom=0 "));
}

// Writing 5 bytes replaces only the start of the 512-byte EEPROM, and `read` returns all 512
// bytes.
TEST_F(ControlToolTest, WriteThenReadRoundTrips) {
    WriteScratch("in.bin", {1, 2, 3, 4, 5});
    SimOk({"write", "0", "eeprom", Scratch("in.bin")});
    SimOk({"read", "0", "eeprom", Scratch("out.bin")});
    std::string out = testsupport::ReadFileBytes(Scratch("out.bin"));
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out.substr(0, 5), std::string("\x01\x02\x03\x04\x05"));
    EXPECT_EQ(static_cast<uint8_t>(out[8]), 0x60); // the rest of the factory content stays
}

// "-" as the file: the memory comes from standard input and goes to standard output.
TEST_F(ControlToolTest, WriteAndReadTakeADashForTheStandardStreams) {
    WriteScratch("in.bin", {9, 8, 7});
    testsupport::RunOptions piped;
    // The tool's standard input is fed from this file, so "-" as the path reads these three bytes.
    piped.inputFile = Scratch("in.bin");
    RunResult write = RunProgram(QUILLIX_SIM_TOOL, {"write", "0", "eeprom", "-"}, piped);
    ASSERT_EQ(write.status, 0) << write.err;
    RunResult read = Sim({"read", "0", "eeprom", "-"});
    ASSERT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(read.out.size(), 512u);
    EXPECT_EQ(read.out.substr(0, 3), std::string("\x09\x08\x07"));
    SimOk({"read", "0", "eeprom", Scratch("out.bin")});
    // The bytes sent to standard output must equal a read into a file, so nothing else may be
    // printed on stdout.
    EXPECT_EQ(read.out, testsupport::ReadFileBytes(Scratch("out.bin")));
    // Checks that "-" was not taken as a file name in the working directory.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(ControlToolTest, VersionIsPrinted) {
    RunResult result = RunProgram(QUILLIX_SIM_TOOL, {"--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    // std::regex: GoogleTest's own regular expressions on Windows know no bracket expressions.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("quillix-sim [0-9.]+\n"))) << result.out;
}

// "file" is a regular file, so no path can be created under it. The read must fail with status 1,
// a runtime failure, and not the status 2 given for bad input.
TEST_F(ControlToolTest, ReadIntoAFolderPathFails) {
    WriteScratch("file", {0});
    RunResult result = Sim({"read", "0", "eeprom", Scratch("file/out.bin")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("cannot write"));
}

// With the journal on, the library calls this test process makes are recorded and `journal show`
// lists them. After `clear` the list is empty, and after `off` new calls are no longer added.
TEST_F(ControlToolTest, JournalCommands) {
    SimOk({"journal", "on"});
    uint32_t index = 0;
    uint32_t dev = Lib().QDOpenVrkUsbStor(&index);
    ASSERT_NE(dev, 0u);
    Lib().QDClose(dev);
    RunResult shown = Sim({"journal", "show"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_THAT(shown.out, HasSubstr("[0] QDOpenVrkUsbStor(&0x0) -> 0x"));
    EXPECT_THAT(shown.out, HasSubstr("[0] QDClose() -> 0x1\n"));
    SimOk({"journal", "clear"});
    EXPECT_EQ(Sim({"journal", "show"}).out, "");
    SimOk({"journal", "off"});
    dev = Lib().QDOpenVrkUsbStor(&index);
    Lib().QDClose(dev);
    EXPECT_TRUE(JournalLines().empty());
}

TEST_F(ControlToolTest, FaultCommandsAreAccepted) {
    // One form of each `fault` subcommand, with and without the optional last number, must be
    // accepted with status 0.
    for (std::initializer_list<std::string> args :
         {std::initializer_list<std::string>{"fault", "0", "fail", "QDReadEeprom", "2"},
          {"fault", "0", "fail", "QDReadEeprom", "2", "1"},
          {"fault", "0", "lie", "QDWriteEeprom", "1"},
          {"fault", "0", "flip", "QDReadEeprom"},
          {"fault", "0", "detach-after", "QDReadStatus", "3"},
          {"fault", "0", "busy", "on"},
          {"fault", "0", "busy", "off"},
          {"fault", "0", "reset-gone", "on"},
          {"fault", "0", "off"}}) {
        RunResult result = Sim(args);
        EXPECT_EQ(result.status, 0) << result.err;
    }
    // After `fault 0 off`, the scenario file must contain no "Fault0" text.
    EXPECT_THAT(ScenarioBytes(), ::testing::Not(HasSubstr("Fault0")));
}

// Bad input: status 2, one line on stderr, state files unchanged.
class BadInputTest : public ControlToolTest,
                     public ::testing::WithParamInterface<std::vector<std::string>> {};

// Each bad command line must end with status 2 and exactly one line on standard error. The
// scenario file and reader 0's EEPROM must match their bytes from before the run.
TEST_P(BadInputTest, IsRefusedAndChangesNothing) {
    SimOk({"init", "eeprom-usb"});
    // 513 bytes is one more than the 512-byte EEPROM of eeprom-usb, so writing this file must be
    // refused.
    std::ofstream(Scratch("big.bin"), std::ios::binary) << std::string(513, 'x');
    std::string scenario = ScenarioBytes();
    std::vector<uint8_t> eeprom = Memory(0, "eeprom");
    std::vector<std::string> args = GetParam();
    // Scratch paths are known only while the test runs, so the case lists use the words BIG and
    // MISSING and they are replaced here. "missing.bin" is never created.
    for (std::string& arg : args)
        if (arg == "BIG")
            arg = Scratch("big.bin");
        else if (arg == "MISSING")
            arg = Scratch("missing.bin");
    RunResult result = RunProgram(QUILLIX_SIM_TOOL, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(ScenarioBytes(), scenario);
    EXPECT_EQ(Memory(0, "eeprom"), eeprom);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BadInputTest,
    ::testing::Values(std::vector<std::string>{"frobnicate"}, std::vector<std::string>{"init", "eeprom-usb3"},
                      std::vector<std::string>{"init"}, std::vector<std::string>{"add", "station"},
                      std::vector<std::string>{"add", "nothing"}, std::vector<std::string>{"attach", "1"},
                      std::vector<std::string>{"detach", "x"},
                      std::vector<std::string>{"set", "0", "colour", "1"},
                      std::vector<std::string>{"set", "0", "status.16", "1"},
                      std::vector<std::string>{"set", "0", "status.4", "256"},
                      std::vector<std::string>{"set", "0", "ext.1", "0xZZ"},
                      std::vector<std::string>{"set", "0", "efuse-size", "256"},
                      std::vector<std::string>{"set", "0", "accept.QDReadEeprom", "0"},
                      std::vector<std::string>{"set", "3", "ldo", "1"},
                      std::vector<std::string>{"write", "0", "eeprom", "MISSING"},
                      std::vector<std::string>{"write", "0", "eeprom", "BIG"},
                      std::vector<std::string>{"write", "0", "rom", "BIG"},
                      std::vector<std::string>{"read", "0", "sram", "out.bin"},
                      std::vector<std::string>{"fault", "0", "melt"},
                      std::vector<std::string>{"fault", "0", "fail", "QDNoSuchEntry", "1"},
                      std::vector<std::string>{"fault", "0", "fail", "QDReadEeprom"},
                      std::vector<std::string>{"fault", "0", "lie", "QDReadEeprom", "1"},
                      std::vector<std::string>{"fault", "0", "flip", "QDWriteEeprom"},
                      std::vector<std::string>{"fault", "0", "busy", "maybe"},
                      std::vector<std::string>{"fault", "0", "detach-after", "QDReadStatus", "0"},
                      std::vector<std::string>{"journal", "loud"},
                      std::vector<std::string>{"hub", "0", "ports", "8"},
                      std::vector<std::string>{"hub", "1", "colour", "1"}, std::vector<std::string>{"--dir"},
                      std::vector<std::string>{}));

// `--dir` moves all state to the other folder, so the default folder still shows its eeprom-usb
// reader.
TEST_F(ControlToolTest, DirOptionChoosesTheStateFolder) {
    std::string other = Scratch("other");
    RunResult result = RunProgram(QUILLIX_SIM_TOOL, {"--dir", other, "init", "flash-usb16"});
    ASSERT_EQ(result.status, 0) << result.err;
    result = RunProgram(QUILLIX_SIM_TOOL, {"--dir", other, "show"});
    EXPECT_THAT(result.out, HasSubstr("0 flash-usb16 usb"));
    EXPECT_THAT(ShowLines()[0], HasSubstr("0 eeprom-usb usb"));
}

// Each help spelling prints usage naming every command. It must not create the folder given by
// `--dir`, which shows that help runs before any state is loaded.
TEST_F(ControlToolTest, HelpNamesEveryCommandAndTouchesNoState) {
    for (const char* option : {"-h", "--help", "help"}) {
        RunResult result = RunProgram(QUILLIX_SIM_TOOL, {"--dir", Scratch("untouched"), option});
        EXPECT_EQ(result.status, 0) << option << ": " << result.err;
        EXPECT_THAT(result.out, ::testing::StartsWith("usage: quillix-sim")) << option;
        for (const char* command :
             {"init", "add", "show", "attach", "set", "write", "read", "fault", "journal", "hub", "replay"})
            EXPECT_THAT(result.out, HasSubstr(std::string("\n  ") + command)) << option << " " << command;
        EXPECT_THAT(result.out, HasSubstr("detach N")) << option;
        EXPECT_THAT(result.out, HasSubstr("\n--dir DIR")) << option;
        EXPECT_FALSE(std::filesystem::exists(Scratch("untouched"))) << option;
    }
}

// A regular file given as the state folder cannot be read, so the run fails with status 1 and a
// message prefixed with the tool's name.
TEST_F(ControlToolTest, UnreadableStateIsAFailure) {
    std::ofstream(Scratch("notafolder")) << "x";
    RunResult result = RunProgram(QUILLIX_SIM_TOOL, {"--dir", Scratch("notafolder"), "show"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("quillix-sim: "));
}

// A scenario with an unparsable Status value makes `show` fail naming the key, and the library
// then opens no reader. `init` still succeeds and replaces the scenario completely.
TEST_F(ControlToolTest, InitStartsAfreshFromAnUnreadableScenario) {
    SimOk({"show"});
    std::ofstream(StateFolder() + "scenario.ini", std::ios::trunc) << "[Reader 0]\nStatus=zz\n";
    RunResult shown = Sim({"show"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_THAT(shown.err, HasSubstr("Status"));
    uint32_t index = 0;
    EXPECT_EQ(Lib().QDOpenVrkUsbStor(&index), 0u);
    SimOk({"init", "efuse-usb"});
    EXPECT_THAT(ShowLines(), ElementsAre(HasSubstr("0 efuse-usb usb attached")));
}

// Side-by-side processes: every add lands, each under its own index.
TEST_F(ControlToolTest, ConcurrentProcessesDoNotLoseChanges) {
    SimOk({"init", "none"});
    // Each thread writes only its own result slot, and all threads are joined before any slot is
    // read.
    std::array<RunResult, 6> results;
    std::vector<std::thread> runs;
    for (RunResult& result : results)
        runs.emplace_back([&result] { result = RunProgram(QUILLIX_SIM_TOOL, {"add", "eeprom-usb"}); });
    for (std::thread& run : runs)
        run.join();
    for (const RunResult& result : results)
        EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines = ShowLines();
    // Six concurrent adds must leave six readers numbered 0 to 5. A lost update would show fewer
    // lines, and a duplicate index would break the order checked below.
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[i].substr(0, 2), std::to_string(i) + " ");
}

} // namespace
} // namespace simtest
