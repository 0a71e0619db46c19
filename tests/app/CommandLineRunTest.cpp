/*
 * Runs a copy of the built tool as a separate process from a throwaway program folder that has an
 * IC INI and a config.ini naming it, but no reader library, and checks what the tool prints and
 * how it exits. Asking for usage must succeed with the platform's form of the usage text alone on
 * standard output. Every failure must leave standard output empty, name its full result code on
 * standard error, and exit with the status that ExitStatusFor derives from the case.
 */
#include "core/CommandLineGrammar.h"
#include "model/ProjectTypes.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ExitStatusFor;
using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// Runs a copy of the built executable from a program folder of its own, with the IC INI text given.
// The folder has no reader library.
RunResult RunTool(const std::string& icIni, const std::vector<std::string>& args) {
    // RunProgram hands back the finished run's output and status, so the tool has ended before
    // `folder` goes out of scope.
    TempDir folder;
    folder.Write("Chip.ini", icIni);
    // The tool takes its project type from the file this names, so each case's icIni decides the
    // mode.
    folder.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    return testsupport::RunProgram(testsupport::CopyInto(QUILLIX_BINARY, folder.Path()), args);
}

constexpr const char* kEfuse = "[Quillix Config]\nProject Type=EFUSE\nBus Type=USB\n";
// With silence on, the tool wants -LUN: without it, even given -w, it refuses with 41500.
constexpr const char* kEepromSilent =
    "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\nCustomize Silence=1\n";

TEST(CommandLineRun, UsageGoesToStandardOutputAndExitsZero) {
    RunResult outcome = RunTool(kEfuse, {"-h"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, testsupport::PlatformText(UsageText(EFUSE)));
    EXPECT_EQ(outcome.err, "");
}

struct FailureCase {
    const char* name;
    const char* icIni;
    std::vector<std::string> args;
    int status; // on POSIX; Windows exits with the whole code
    ResultCode code;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class CommandLineFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CommandLineFailure, ExitStatusAndFullCodeOnStandardError) {
    const FailureCase& c = GetParam();
    RunResult outcome = RunTool(c.icIni, c.args);
    EXPECT_EQ(outcome.status, ExitStatusFor(c.status, c.code));
    // Only the full code is looked for, so the wording of the message may change.
    EXPECT_NE(outcome.err.find(std::to_string(c.code)), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

// Each case's name becomes its test name through the lambda below.
INSTANTIATE_TEST_SUITE_P(
    WithoutReaderLibrary, CommandLineFailure,
    testing::Values(FailureCase{"EraseNeedsTheLibrary", kEfuse, {"-e"}, 11, 41501},
                    FailureCase{"IgnoredOptionNeedsTheLibrary", kEfuse, {"-i", "x.bin"}, 11, 41501},
                    FailureCase{"SilentWithoutLun", kEepromSilent, {}, 10, 41500},
                    FailureCase{"SilentIgnoresNormalOptions", kEepromSilent, {"-w", "a.bin"}, 10, 41500},
                    FailureCase{"SilentLunNeedsTheLibrary", kEepromSilent, {"-LUN", "2"}, 11, 41501}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
