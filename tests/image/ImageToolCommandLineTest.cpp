// quillix-image's verdicts and refusals that need no reader: EFUSE plans, bad input, help.
#include "model/Messages.h"
#include "tests/support/NativePath.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using testsupport::ExitStatusFor;
using testsupport::NativePath;
using testsupport::RunResult;

namespace {

// Runs quillix-image with default run options.
RunResult Image(const std::vector<std::string>& args) {
    return testsupport::RunProgram(QUILLIX_IMAGE_BINARY, args);
}

std::vector<uint8_t> Bytes(size_t n, uint8_t fill) {
    return std::vector<uint8_t>(n, fill);
}

// The vector is taken by value and a changed copy is returned, so calls nest: With(With(b, 0, x),
// 1, y) sets two bytes. at() throws if the index is past the end.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

// A fuse bit as the plan lists it. logicalByte and logicalBit are set only for the mapped
// generation, and -1 tells ExpectBits to skip comparing them.
struct Bit {
    size_t byte;
    unsigned bit;
    int logicalByte = -1; // mapped generation only
    int logicalBit = -1;
};

// current is the fuse dump and image the new contents, both indexed by logical byte. allowed is
// the expected verdict, and burn and unburn are the bits the plan must list, in order.
struct PlanCase {
    const char* name;
    const char* generation;
    std::vector<uint8_t> current;
    std::vector<uint8_t> image;
    bool allowed;
    std::vector<Bit> burn;
    std::vector<Bit> unburn;
};

class EfusePlan : public testing::TestWithParam<PlanCase> {};

// The sizes are asserted first, so the loop never indexes past the listed array.
void ExpectBits(const nlohmann::json& listed, const std::vector<Bit>& expected, const std::string& what) {
    ASSERT_EQ(listed.size(), expected.size()) << what << ": " << listed.dump();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listed[i]["byte"], expected[i].byte) << what << " " << i;
        EXPECT_EQ(listed[i]["bit"], expected[i].bit) << what << " " << i;
        if (expected[i].logicalByte >= 0) {
            EXPECT_EQ(listed[i]["logical_byte"], expected[i].logicalByte) << what << " " << i;
            EXPECT_EQ(listed[i]["logical_bit"], expected[i].logicalBit) << what << " " << i;
        }
    }
}

// The plan is run twice, as JSON and as text. JSON gives the verdict and the bit lists. Text must
// give the same status and name each bit to un-burn in "Cannot un-burn byte N bit M" form. A
// refused plan ends with ExitStatusFor(52, IDS_EFUSE_DATA_INVALID) and carries the flow's message
// on standard error.
TEST_P(EfusePlan, NamesTheFusesAndGivesTheFlowsVerdict) {
    const PlanCase& c = GetParam();
    testsupport::TempDir dir;
    dir.Write("current.bin", c.current);
    dir.Write("new.bin", c.image);
    RunResult plan = Image({"efuse-plan", NativePath(dir.File("current.bin")),
                            NativePath(dir.File("new.bin")), "--generation", c.generation, "--json"});
    EXPECT_EQ(plan.status, c.allowed ? 0 : ExitStatusFor(52, IDS_EFUSE_DATA_INVALID)) << plan.err;
    const nlohmann::json json = nlohmann::json::parse(plan.out);
    EXPECT_EQ(json["allowed"], c.allowed);
    ExpectBits(json["burn"], c.burn, "burn");
    ExpectBits(json["unburn"], c.unburn, "unburn");

    RunResult text = Image({"efuse-plan", NativePath(dir.File("current.bin")),
                            NativePath(dir.File("new.bin")), "--generation", c.generation});
    EXPECT_EQ(text.status, plan.status);
    for (const Bit& bit : c.unburn) {
        const std::string named =
            "Cannot un-burn byte " + std::to_string(bit.byte) + " bit " + std::to_string(bit.bit);
        EXPECT_NE(text.out.find(named), std::string::npos) << text.out;
    }
    if (!c.allowed) {
        EXPECT_NE(text.err.find("EFUSE Data is invalid!"), std::string::npos) << text.err;
    }
}

// Worked cases. 0xFE at byte 3 clears only bit 0, and 0xFC at byte 7 clears bits 0 and 1. 0xF7 at
// byte 5 has bit 3 clear, so setting it back to 0xFF needs bit 3 un-burnt. Mapped: logical byte 7
// at 0x21 sets bits 0 and 5, and logical byte 0 at 0x80 sets bit 7. Logical byte 3 bit 0 lies in
// physical byte 17. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Generations, EfusePlan,
    testing::Values(
        // Blank fuses of the generations that burn from 1 to 0 are 0xFF.
        PlanCase{
            "direct_blank", "direct", Bytes(16, 0xFF), With(Bytes(16, 0xFF), 3, 0xFE), true, {{3, 0}}, {}},
        PlanCase{"register_blank",
                 "register",
                 Bytes(16, 0xFF),
                 With(Bytes(16, 0xFF), 0, 0x7F),
                 true,
                 {{0, 7}},
                 {}},
        PlanCase{
            "pcie_blank", "pcie", Bytes(8, 0xFF), With(Bytes(8, 0xFF), 7, 0xFC), true, {{7, 0}, {7, 1}}, {}},
        // A fuse burnt to 0 cannot return to 1.
        PlanCase{"direct_zero_to_one",
                 "direct",
                 With(Bytes(16, 0xFF), 5, 0xF7),
                 With(Bytes(16, 0xFF), 5, 0xFF),
                 false,
                 {},
                 {{5, 3}}},
        // The mapped generation burns from 0 to 1, and its logical bytes lie scattered: logical byte 7
        // keeps bits 0-4 in physical byte 1 and bits 5-7 in physical byte 15, logical byte 0 is physical 37.
        PlanCase{"mapped_byte_map",
                 "mapped",
                 Bytes(40, 0x00),
                 With(With(Bytes(40, 0x00), 7, 0x21), 0, 0x80),
                 true,
                 {{1, 0, 7, 0}, {15, 5, 7, 5}, {37, 7, 0, 7}},
                 {}},
        PlanCase{"mapped_unburn",
                 "mapped",
                 With(Bytes(40, 0x00), 3, 0x01),
                 Bytes(40, 0x00),
                 false,
                 {},
                 {{17, 0, 3, 0}}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// The direct generation takes 16 bytes, as the blank cases above show. An 8-byte NEW is refused by
// the flow with 52 and a message naming its size. An 8-byte CURRENT fails earlier, when the fuse
// data is loaded, with 51.
TEST(EfusePlanInput, ImagesOfTheWrongSizeAreRefused) {
    testsupport::TempDir dir;
    dir.Write("blank16.bin", Bytes(16, 0xFF));
    dir.Write("blank8.bin", Bytes(8, 0xFF));
    // NEW of the wrong size: the flow's own refusal.
    RunResult wrongNew = Image({"efuse-plan", NativePath(dir.File("blank16.bin")),
                                NativePath(dir.File("blank8.bin")), "--generation", "direct"});
    EXPECT_EQ(wrongNew.status, ExitStatusFor(52, IDS_EFUSE_DATA_INVALID));
    EXPECT_NE(wrongNew.err.find("8 bytes"), std::string::npos) << wrongNew.err;
    // CURRENT that is no dump of the generation's fuses.
    RunResult wrongCurrent = Image({"efuse-plan", NativePath(dir.File("blank8.bin")),
                                    NativePath(dir.File("blank16.bin")), "--generation", "direct"});
    EXPECT_EQ(wrongCurrent.status, ExitStatusFor(51, IDS_LOAD_EFUSE_DATA_FAIL));
}

// Byte 0 is 0x00 where a blank pcie fuse is 0xFF. With --force-check this is refused as not in the
// initial state. Without it, a plan from the dump to itself is allowed.
TEST(EfusePlanInput, ForcedCheckRefusesFusesNoLongerInTheirInitialState) {
    testsupport::TempDir dir;
    dir.Write("used.bin", With(Bytes(8, 0xFF), 0, 0x00));
    RunResult plan = Image({"efuse-plan", NativePath(dir.File("used.bin")), NativePath(dir.File("used.bin")),
                            "--generation", "pcie", "--force-check"});
    EXPECT_EQ(plan.status, ExitStatusFor(53, IDS_EFUSE_INITIAL_INVALID));
    RunResult unforced = Image({"efuse-plan", NativePath(dir.File("used.bin")),
                                NativePath(dir.File("used.bin")), "--generation", "pcie"});
    EXPECT_EQ(unforced.status, 0) << unforced.err;
}

// Bad input: one line on standard error and a status other than 0.
TEST(ImageToolInput, BadInputGetsOneLineAndAFailureStatus) {
    // eeprom.bin passes check, as the dash test shows for the same bytes, while the all-zero
    // bad.bin fails it. big.bin's 100 bytes exceed the fuses. broken.ini holds a control byte.
    // Argument errors end with 2, and failed work ends with an ExitStatusFor value.
    testsupport::TempDir dir;
    dir.Write("eeprom.bin", With(With(Bytes(128, 0x00), 0, 0x08), 1, 0x07));
    dir.Write("big.bin", Bytes(100, 0xFF));
    dir.Write("broken.ini", "[Quillix Config]\nProject Type=EEPROM\n\x01\n");
    dir.Write("bad.bin", Bytes(128, 0x00));
    const std::string eeprom = NativePath(dir.File("eeprom.bin"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"unknown option", {"show", eeprom, "--kind", "eeprom", "--colour"}, 2},
        {"unknown command", {"burn", eeprom}, 2},
        {"no command", {}, 2},
        {"unknown kind", {"show", eeprom, "--kind", "rom"}, 2},
        {"bus without kind", {"show", eeprom, "--bus", "usb"}, 2},
        {"missing file",
         {"show", NativePath(dir.File("none.bin")), "--kind", "eeprom"},
         ExitStatusFor(81, IDS_LOAD_EEPROM_DATA_FAIL)},
        {"larger than the fuses",
         {"show", NativePath(dir.File("big.bin")), "--kind", "efuse"},
         ExitStatusFor(51, IDS_LOAD_EFUSE_DATA_FAIL)},
        {"VID of 0x12345",
         {"set", eeprom, "-o", NativePath(dir.File("out.bin")), "--kind", "eeprom", "--vid", "0x12345"},
         2},
        {"LUN string index 9",
         {"set", eeprom, "-o", NativePath(dir.File("out.bin")), "--kind", "eeprom", "--lun-string", "9=X"},
         2},
        {"IC INI that does not load",
         {"show", eeprom, "--ic", NativePath(dir.File("broken.ini"))},
         ExitStatusFor(40, IDS_LOAD_FILE_DATA_FAIL)},
        {"missing IC INI",
         {"show", eeprom, "--ic", NativePath(dir.File("none.ini"))},
         ExitStatusFor(40, IDS_LOAD_FILE_DATA_FAIL)},
        {"check fails",
         {"check", NativePath(dir.File("bad.bin")), "--kind", "eeprom"},
         ExitStatusFor(33, IDS_FILE_VENDOR_INFO_INVALID)},
        {"set on an image of another chip",
         {"set", NativePath(dir.File("bad.bin")), "-o", NativePath(dir.File("out.bin")), "--kind", "eeprom",
          "--serial", "1"},
         ExitStatusFor(33, IDS_FILE_VENDOR_INFO_INVALID)},
        {"count of 0",
         {"serials", eeprom, "--kind", "eeprom", "--from", "1", "--count", "0", "-o",
          NativePath(dir.File("s"))},
         2},
        {"from without digits",
         {"serials", eeprom, "--kind", "eeprom", "--from", "SN", "--count", "1", "-o",
          NativePath(dir.File("s"))},
         2},
        {"check of an image larger than the fuses",
         {"check", NativePath(dir.File("big.bin")), "--kind", "efuse"},
         ExitStatusFor(33, IDS_FILE_VENDOR_INFO_INVALID)},
        {"output folder that cannot be made",
         {"set", eeprom, "-o", NativePath(dir.File("big.bin/sub/out.bin")), "--kind", "eeprom", "--vid", "1"},
         ExitStatusFor(41, IDS_SAVE_FILE_DATA_FAIL)},
    };
    // Every case must write exactly one line on standard error and nothing on standard output.
    for (const Case& c : cases) {
        RunResult run = Image(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.name << ": " << run.out;
    }
    // None of the set cases may leave out.bin behind, including those refused after the input was
    // read.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.bin")));
}

// A command line the tool does not take is named in its own words, never in the parser's.
TEST(ImageToolInput, RefusedCommandLinesAreNamedInTheToolsOwnWords) {
    testsupport::TempDir dir;
    dir.Write("eeprom.bin", With(With(Bytes(128, 0x00), 0, 0x08), 1, 0x07));
    const std::string eeprom = NativePath(dir.File("eeprom.bin"));
    const std::string out = NativePath(dir.File("out"));
    struct Case {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{}, "a command is needed"},
        {{"burn", eeprom}, "unknown command burn"},
        {{"show", eeprom, "--kind", "eeprom", "--colour"}, "unknown option --colour"},
        {{"show", eeprom, eeprom, "--kind", "eeprom"}, "unexpected argument"},
        {{"show", eeprom, "--kind", "rom"}, "unknown memory kind rom"},
        {{"show", eeprom, "--kind", "eeprom", "--bus", "isa"}, "unknown bus isa"},
        {{"efuse-plan", eeprom, eeprom, "--generation", "next"}, "unknown EFUSE generation next"},
        {{"set", eeprom, "-o", out, "--kind", "eeprom", "--lun-string"}, "--lun-string needs a value"},
        {{"serials", eeprom, "--kind", "eeprom", "--from", "1", "--count", "0", "-o", out}, "--count takes"},
        {{"serials", eeprom, "--kind", "eeprom", "--from", "1", "--count", "x", "-o", out}, "--count takes"},
        {{"serials", eeprom, "--kind", "eeprom", "--from", "1", "--count", "-1", "-o", out}, "--count takes"},
    };
    // The message must start with the tool's prefix, name the problem in the tool's words and
    // contain none of the listed phrases. --count values of 0, x and -1 all give the same "--count
    // takes" message.
    for (const Case& c : cases) {
        RunResult run = Image(c.args);
        EXPECT_EQ(run.status, 2) << c.words << ": " << run.err;
        EXPECT_EQ(run.err.rfind("quillix-image: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const char* parserWords :
             {"not in range", "not expected", "A subcommand", "not in {", "required TEXT"})
            EXPECT_EQ(run.err.find(parserWords), std::string::npos) << run.err;
    }
}

// Messages name the memory kind and bus, not a class of the code.
TEST(ImageToolInput, ACheckFailureNamesTheMemoryKind) {
    testsupport::TempDir dir;
    dir.Write("bad.bin", Bytes(128, 0x00));
    dir.Write("big.bin", Bytes(100, 0xFF));
    // The kind and bus must appear together as "PCIe EEPROM". An oversized EFUSE image is named
    // "EFUSE memory", and neither message may contain "Info_".
    RunResult check = Image({"check", NativePath(dir.File("bad.bin")), "--kind", "eeprom", "--bus", "pcie"});
    EXPECT_NE(check.err.find("PCIe EEPROM"), std::string::npos) << check.err;
    RunResult big = Image({"show", NativePath(dir.File("big.bin")), "--kind", "efuse"});
    EXPECT_NE(big.err.find("EFUSE memory"), std::string::npos) << big.err;
    for (const RunResult& run : {check, big})
        EXPECT_EQ(run.err.find("Info_"), std::string::npos) << run.err;
}

// "-" reads the image from standard input and writes it to standard output.
TEST(ImageToolInput, ADashStandsForStandardInputAndOutput) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> eeprom = With(With(Bytes(128, 0x00), 0, 0x08), 1, 0x07);
    dir.Write("eeprom.bin", eeprom);
    testsupport::RunOptions piped;
    // Each run below reads eeprom.bin on standard input.
    piped.inputFile = dir.File("eeprom.bin");
    RunResult check =
        testsupport::RunProgram(QUILLIX_IMAGE_BINARY, {"check", "-", "--kind", "eeprom"}, piped);
    EXPECT_EQ(check.status, 0) << check.err;
    RunResult set = testsupport::RunProgram(
        QUILLIX_IMAGE_BINARY, {"set", "-", "-o", "-", "--kind", "eeprom", "--vid", "1D6B"}, piped);
    ASSERT_EQ(set.status, 0) << set.err;
    // --vid 1D6B lands as bytes 2 and 3, 0x1D then 0x6B, high byte first, and no other byte
    // changes.
    std::vector<uint8_t> expected = With(With(eeprom, 2, 0x1D), 3, 0x6B);
    EXPECT_EQ(set.out, std::string(expected.begin(), expected.end()));
    // "-" as the output must not create a file named "-" in the working folder.
    EXPECT_FALSE(std::filesystem::exists("-"));
    RunResult show =
        testsupport::RunProgram(QUILLIX_IMAGE_BINARY, {"show", "--json", "-", "--kind", "eeprom"}, piped);
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(nlohmann::json::parse(show.out)["size"], 128);
}

// A failed check does not stop show: it ends with 0 and reports "check" as "fail" in its JSON.
TEST(ImageToolInput, ShowOfAnImageThatFailsTheCheckStillShowsItsFields) {
    testsupport::TempDir dir;
    dir.Write("bad.bin", Bytes(128, 0x00));
    RunResult show = Image({"show", "--json", NativePath(dir.File("bad.bin")), "--kind", "eeprom"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(nlohmann::json::parse(show.out)["check"], "fail");
}

TEST(ImageToolInput, AnImageWithANonAsciiNameIsRead) {
    testsupport::TempDir dir;
    // The file name holds a character outside ASCII, written in UTF-8.
    dir.Write("dump-\xC3\xA9.bin", Bytes(128, 0x00));
    RunResult show = Image({"show", "--json", NativePath(dir.File("dump-\xC3\xA9.bin")), "--kind", "eeprom"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(nlohmann::json::parse(show.out)["size"], 128);
}

// Each command's help ends with 0 and names one of its options. The top-level help names every
// command, and --version starts with the program's name.
TEST(ImageToolHelp, EveryCommandHasHelpAndTheProgramAVersion) {
    struct Case {
        const char* command;
        const char* option; // an option its help names
    } cases[] = {{"show", "--json"},
                 {"check", "--kind"},
                 {"set", "--inquiry-revision"},
                 {"diff", "--json"},
                 {"efuse-plan", "--generation"},
                 {"serials", "--count"}};
    for (const Case& c : cases) {
        RunResult help = Image({c.command, "--help"});
        EXPECT_EQ(help.status, 0) << c.command;
        EXPECT_NE(help.out.find(c.option), std::string::npos) << c.command << ": " << help.out;
    }
    RunResult help = Image({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const Case& c : cases)
        EXPECT_NE(help.out.find(c.command), std::string::npos) << help.out;
    RunResult version = Image({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quillix-image ", 0), 0u) << version.out;
}

} // namespace
