/*
 * Checks the command-line parser in two ways: on a single string, and on a line rebuilt from argv,
 * where the start offsets of the arguments limit where an option may begin. It also checks how
 * arguments are joined and the usage text. Each parameterised case gives the input and whether the
 * reduced grammar applies. It then compares the run flag, the option letter and the argument that
 * the parser returns. Under the reduced grammar only the LUN option is recognised, and every input
 * counts as a command-line run.
 */
#include "core/CommandLineGrammar.h"

#include "model/ProjectTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- Grammar ---------------------------------------------------------------------------------------

struct GrammarCase {
    // Case name, used both as the printed parameter and as the generated test name, so it must be
    // unique in the suite and consist only of letters, digits and underscores.
    const char* name;
    std::string commandLine;
    bool reduced;
    bool commandLineRun;
    // Expected option letter, always in upper case whatever case was typed, or 0 when no option is
    // found; '?' is expected to come back as 'H'.
    char option;
    // Expected argument: everything after the option letter and the blank that follows it, up to
    // the end of the line, with letter case, slashes and inner blanks kept.
    std::string argument;
};

// Prints only the name, so that a failing case is reported by its name rather than as the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const GrammarCase& c) {
    return out << c.name;
}

class GrammarTest : public testing::TestWithParam<GrammarCase> {};

// Uses the overload without argument boundaries, so an option may start after any blank; a dash
// inside a word, as in " a-e", starts nothing.
TEST_P(GrammarTest, FindsOptionAndArgument) {
    const GrammarCase& c = GetParam();
    ParsedCommandLine parsed = ParseCommandLine(c.commandLine, c.reduced);
    EXPECT_EQ(parsed.bCommandLineRun, c.commandLineRun);
    EXPECT_EQ(parsed.chOption, c.option);
    EXPECT_EQ(parsed.strArgument, c.argument);
}

// Among options, the fixed test order decides, not the position in the line. In
// WriteBeatsEarlierRead the read comes first, yet W wins, and its argument starts right after " -w
// ", which gives "a.bin". In WriteTakesRestOfLine the same rule gives "a.bin -r b.bin".
INSTANTIATE_TEST_SUITE_P(
    CommandLines, GrammarTest,
    testing::Values(GrammarCase{"Empty", " ", false, false, 0, ""},
                    GrammarCase{"NoArguments", "", false, false, 0, ""},
                    GrammarCase{"Write", " -w a.bin", false, true, 'W', "a.bin"},
                    GrammarCase{"UpperCaseOption", " -W a.bin", false, true, 'W', "a.bin"},
                    GrammarCase{"ReadKeepsLetterCase", " -r Out/Dump.BIN", false, true, 'R', "Out/Dump.BIN"},
                    GrammarCase{"Text", " -t dump.txt", false, true, 'T', "dump.txt"},
                    GrammarCase{"Ignored", " -i x.bin", false, true, 'I', "x.bin"},
                    GrammarCase{"FileWithBlanks", " -w my image.bin", false, true, 'W', "my image.bin"},
                    GrammarCase{"EmptyFileArgument", " -w ", false, true, 'W', ""},
                    GrammarCase{"NonAsciiFile", " -r \xC3\xA4rger.bin", false, true, 'R', "\xC3\xA4rger.bin"},
                    // The test order decides, not the position; the argument runs to the end of the line.
                    GrammarCase{"WriteBeatsEarlierRead", " -r b.bin -w a.bin", false, true, 'W', "a.bin"},
                    GrammarCase{"WriteTakesRestOfLine", " -w a.bin -r b.bin", false, true, 'W',
                                "a.bin -r b.bin"},
                    GrammarCase{"IgnoredBeatsErase", " -e -i x", false, true, 'I', "x"},
                    GrammarCase{"EraseBeatsNoResetErase", " -c -e", false, true, 'E', ""},
                    GrammarCase{"FirstOccurrenceStartsArgument", " -w a -w b", false, true, 'W', "a -w b"},
                    // Options with a file need a blank after the letter, or end the line: the file
                    // name is then missing, and the run fails for it instead of showing the window.
                    GrammarCase{"WriteGluedToFile", " -wa.bin", false, false, 0, ""},
                    GrammarCase{"WriteWithoutFile", " -w", false, true, 'W', ""},
                    GrammarCase{"ReadAsTheLastWord", " -x -R", false, true, 'R', ""},
                    GrammarCase{"TextGluedAtTheEnd", " -tx", false, false, 0, ""},
                    // Options without a file need nothing after the letter.
                    GrammarCase{"Erase", " -e", false, true, 'E', ""},
                    GrammarCase{"EraseAsStartOfWord", " -erase", false, true, 'E', ""},
                    GrammarCase{"NoResetErase", " -C", false, true, 'C', ""},
                    GrammarCase{"Help", " -h", false, true, 'H', ""},
                    GrammarCase{"QuestionMark", " -?", false, true, 'H', ""},
                    GrammarCase{"UnknownOption", " -x foo", false, false, 0, ""},
                    GrammarCase{"DashInsideWord", " a-e", false, false, 0, ""},
                    // '/' is the path separator: neither an option prefix nor changed inside a file.
                    GrammarCase{"SlashIsNoOption", " /w a.bin", false, false, 0, ""},
                    GrammarCase{"SlashesInFileStay", " -w /img/a.bin", false, true, 'W', "/img/a.bin"},
                    // Reduced grammar: only " -LUN ", and always a command-line run.
                    GrammarCase{"ReducedEmpty", " ", true, true, 0, ""},
                    GrammarCase{"ReducedLun", " -LUN 2", true, true, 'L', "2"},
                    GrammarCase{"ReducedLunLowerCase", " -lun 2 more", true, true, 'L', "2 more"},
                    GrammarCase{"ReducedLunWithoutBlank", " -LUN", true, true, 0, ""},
                    GrammarCase{"ReducedIgnoresWrite", " -w a.bin", true, true, 0, ""}),
    [](const testing::TestParamInfo<GrammarCase>& info) { return std::string(info.param.name); });

// ---- Grammar with the arguments' boundaries (the command line rebuilt from argv) ---------------------

struct ArgumentsCase {
    // An entry may contain blanks or be empty, because each one becomes a single argv element.
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    bool reduced;
    char option;
    std::string argument;
};

std::ostream& operator<<(std::ostream& out, const ArgumentsCase& c) {
    return out << c.name;
}

class ArgumentsGrammarTest : public testing::TestWithParam<ArgumentsCase> {};

// Prepends a program name as argv[0], joins the rest into one line and passes the start offsets.
// With the offsets, a dash counts as an option only where an argument begins, so " -w " inside a
// file name is left alone.
TEST_P(ArgumentsGrammarTest, AnOptionCountsOnlyAtTheStartOfAnArgument) {
    const ArgumentsCase& c = GetParam();
    std::vector<const char*> argv = {"quillix"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ArgumentLine joined = JoinArguments(static_cast<int>(argv.size()), argv.data());
    ParsedCommandLine parsed = ParseCommandLine(joined.line, c.reduced, joined.starts);
    EXPECT_EQ(parsed.chOption, c.option);
    EXPECT_EQ(parsed.strArgument, c.argument);
}

// EmptyArgumentBeforeTheFile shows the joining at work: {"-r", "", "x"} becomes " -r  x", and the
// read's argument starts right after " -r ", so it keeps the blank left by the empty argument and
// reads " x".
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsGrammarTest,
    testing::Values(
        // A dump whose file name holds " -w " must not become a write.
        ArgumentsCase{"WriteInsideADumpFileName", {"-t", "a -w b.txt"}, false, 'T', "a -w b.txt"},
        ArgumentsCase{"EraseInsideAFileName", {"-r", "x -e"}, false, 'R', "x -e"},
        ArgumentsCase{"NoOptionAtAnArgumentsStart", {"my -w file.bin"}, false, 0, ""},
        ArgumentsCase{"Write", {"-w", "a.bin"}, false, 'W', "a.bin"},
        ArgumentsCase{"OptionAndFileInOneArgument", {"-w a.bin"}, false, 'W', "a.bin"},
        ArgumentsCase{"FileWithBlanks", {"-w", "my image.bin"}, false, 'W', "my image.bin"},
        // Options of their own still follow the test order, and a file option takes the rest.
        ArgumentsCase{"WriteBeatsEarlierRead", {"-r", "b.bin", "-w", "a.bin"}, false, 'W', "a.bin"},
        ArgumentsCase{"EraseAsStartOfWord", {"-erase"}, false, 'E', ""},
        ArgumentsCase{"EmptyArgumentBeforeTheFile", {"-r", "", "x"}, false, 'R', " x"},
        ArgumentsCase{"ReadWithoutItsFile", {"-r"}, false, 'R', ""},
        ArgumentsCase{"ReadWithAnEmptyFile", {"-r", ""}, false, 'R', ""},
        ArgumentsCase{"ReadAtTheEndOfAFileName", {"a -r"}, false, 0, ""},
        ArgumentsCase{"ReducedLun", {"-LUN", "2"}, true, 'L', "2"},
        ArgumentsCase{"ReducedLunInsideAnArgument", {"x -LUN 2"}, true, 0, ""}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return std::string(info.param.name); });

// Each argument gets one blank in front of it, so the line starts with a blank, and starts records
// where that blank sits. Here that is 0 for "-w", 3 for the empty argument and 4 for "my
// file.bin"; blanks inside an argument add no entry.
TEST(JoinArgumentsTest, LeadingBlankThenArgumentsAndTheBlankInFrontOfEach) {
    const char* argv[] = {"quillix", "-w", "", "my file.bin"};
    ArgumentLine joined = JoinArguments(4, argv);
    EXPECT_EQ(joined.line, " -w  my file.bin");
    EXPECT_EQ(joined.starts, (std::vector<size_t>{0, 3, 4}));
}

// The EFUSE usage text is a caption line followed by five option lines, with the colons aligned in
// one column and a line break after each line, the last one included.
TEST(UsageTextTest, CaptionThenFiveOptionLines) {
    EXPECT_EQ(UsageText(EFUSE), "ReaderEfuse\n"
                                "-w file.bin : Write the data in the binary file to EFUSE/EEPROM/FLASH.\n"
                                "-r file.bin : Dump the EFUSE/EEPROM/FLASH data into the binary file.\n"
                                "-t file.bin : Dump the EFUSE/EEPROM/FLASH data into the text file.\n"
                                "-e          : Erase EEPROM/FLASH data of reader.\n"
                                "-c          : Erase EEPROM/FLASH data of reader. (no reset)\n");
    // For EEPROM only the caption is compared: its first nine characters, the line break included.
    EXPECT_EQ(UsageText(EEPROM).substr(0, 9), "ReaderEE\n");
}

} // namespace
