/*
 * Tests the command-line worker: RunSilentCommand and CParseArg drive a device-type object through
 * LoadLib, LoadFun, one operation and UnloadLib. The checks are the calls made, the value returned
 * and the process-wide g_dwErrorCode. A recording device type answers each call and broadcasts
 * progress, then success or failure, as a device operation does. Parameterised cases cover every
 * option, a missing library or entry points, silent failures per memory kind and the silence
 * setting g_dwCustomizeSilence. A last test reads back the UTF-16 trace log written while parsing
 * and executing.
 */
#include "worker/ParseArg.h"

#include "core/Broadcast.h"
#include "core/CommandLineGrammar.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ---- Dispatch --------------------------------------------------------------------------------------

// A device-type object that records the calls it receives. An operation reports progress, then either
// success or its configured failure code, the way the device operations do.
class RecordingTarget : public CDevTypeInfo {
public:
    // Built as an EEPROM USB device type; only the overridden calls below are recorded.
    RecordingTarget() : CDevTypeInfo(DevTypeClass::EepromUsb) {}
    uint32_t LoadLib() override { return Record("LoadLib", loadLibOk); }
    uint32_t LoadFun() override { return Record("LoadFun", loadFunOk); }
    uint32_t UnloadLib() override { return Record("UnloadLib", true); }
    // Names an entry point only when LoadFun is set to fail, and is empty otherwise.
    std::string MissingEntry() const override { return loadFunOk ? "" : "QDOpenDevice"; }
    uint32_t DT_SilentWriteBin(const std::string& path) override { return Operate("WriteBin(" + path + ")"); }
    uint32_t DT_SilentReadBin(const std::string& path) override { return Operate("ReadBin(" + path + ")"); }
    uint32_t DT_SilentReadTxt(const std::string& path) override { return Operate("ReadTxt(" + path + ")"); }
    uint32_t DT_SilentErase(uint32_t reset) override {
        return Operate(platform::StrPrintf("Erase(%u)", reset));
    }

    // loadLibOk and loadFunOk make LoadLib and LoadFun return 1 or 0. A nonzero failure is the
    // code an operation broadcasts with UM_FAIL, failsSilently makes it return 0 with no
    // broadcast, and calls keeps every recorded call in order.
    bool loadLibOk = true;
    bool loadFunOk = true;
    ResultCode failure = 0;
    bool failsSilently = false;
    std::vector<std::string> calls;

private:
    uint32_t Record(const std::string& call, bool ok) {
        calls.push_back(call);
        return ok ? 1 : 0;
    }
    // Records the call, then returns 0 at once when failsSilently is set. Otherwise it broadcasts
    // progress 50, then UM_FAIL with the configured code and returns 0, or UM_SUCCEED with 41851
    // and returns 1.
    uint32_t Operate(const std::string& call) {
        calls.push_back(call);
        if (failsSilently)
            return 0;
        BroadcastResult(UM_PROGRESS, 50, 0);
        if (failure) {
            BroadcastResult(UM_FAIL, failure, 0);
            return 0;
        }
        BroadcastResult(UM_SUCCEED, 41851, 0);
        return 1;
    }
};

// kLibraryMissing fails LoadLib, kEntriesMissing loads the library but fails LoadFun, and
// kLibraryGood passes both.
enum LibraryState { kLibraryGood, kLibraryMissing, kEntriesMissing };

// calls is the exact call sequence expected on the target, errorCode what g_dwErrorCode must hold
// afterwards, and result what RunSilentCommand returns.
struct DispatchCase {
    const char* name;
    char option;
    LibraryState library;
    ResultCode failure;
    std::vector<std::string> calls;
    ResultCode errorCode;
    uint32_t result;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const DispatchCase& c) {
    return out << c.name;
}

class DispatchTest : public testing::TestWithParam<DispatchCase> {
protected:
    DispatchTest() {
        const DispatchCase& c = GetParam();
        m_target.loadLibOk = c.library != kLibraryMissing;
        m_target.loadFunOk = c.library != kEntriesMissing;
        m_target.failure = c.failure;
        // A code left from earlier must not survive into the result of this run.
        g_dwErrorCode = 41513;
    }

    testsupport::ProcessGlobals m_globals;
    RecordingTarget m_target;
};

// After the run, g_dwErrorCode must hold the broadcast failure code, the load or bind code, or 0
// on success, replacing the 41513 planted by the constructor.
TEST_P(DispatchTest, CallsOperationAndRecordsResult) {
    const DispatchCase& c = GetParam();
    EXPECT_EQ(RunSilentCommand(m_target, c.option, "a.bin"), c.result);
    EXPECT_EQ(m_target.calls, c.calls);
    EXPECT_EQ(g_dwErrorCode, c.errorCode);
}

const std::vector<std::string> kBindOnly = {"LoadLib", "LoadFun", "UnloadLib"};

INSTANTIATE_TEST_SUITE_P(
    Options, DispatchTest,
    testing::Values(
        DispatchCase{
            "Write", 'W', kLibraryGood, 0, {"LoadLib", "LoadFun", "WriteBin(a.bin)", "UnloadLib"}, 0, 1},
        DispatchCase{
            "Read", 'R', kLibraryGood, 0, {"LoadLib", "LoadFun", "ReadBin(a.bin)", "UnloadLib"}, 0, 1},
        DispatchCase{
            "Text", 'T', kLibraryGood, 0, {"LoadLib", "LoadFun", "ReadTxt(a.bin)", "UnloadLib"}, 0, 1},
        DispatchCase{"Erase", 'E', kLibraryGood, 0, {"LoadLib", "LoadFun", "Erase(1)", "UnloadLib"}, 0, 1},
        DispatchCase{
            "EraseNoReset", 'C', kLibraryGood, 0, {"LoadLib", "LoadFun", "Erase(0)", "UnloadLib"}, 0, 1},
        DispatchCase{"ReadFails",
                     'R',
                     kLibraryGood,
                     41511,
                     {"LoadLib", "LoadFun", "ReadBin(a.bin)", "UnloadLib"},
                     41511,
                     0},
        DispatchCase{"Ignored", 'I', kLibraryGood, 0, kBindOnly, 41500, 0},
        DispatchCase{"IgnoredWithoutLibrary", 'I', kLibraryMissing, 0, {"LoadLib"}, 41501, 0},
        DispatchCase{"LibraryMissing", 'W', kLibraryMissing, 0, {"LoadLib"}, 41501, 0},
        DispatchCase{"EntriesMissing", 'W', kEntriesMissing, 0, kBindOnly, 41502, 0}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

// An operation that fails without reporting a code still ends with a failure code of its kind.
TEST(SilentDispatch, UnreportedFailureGetsTheOperationsCode) {
    // With no broadcast, the code comes from g_ProjectType and the option. For example, a FLASH
    // read, binary or text, gets 41704, while a SERIALFLASH write gets 41500.
    struct Case {
        MemoryKind kind;
        char option;
        ResultCode code;
    } cases[] = {
        {EEPROM, 'W', 41806}, {FLASH, 'R', 41704},  {FLASH, 'T', 41704},
        {EFUSE, 'E', 41603},  {EEPROM, 'C', 41805}, {SERIALFLASH, 'W', 41500},
    };
    // One ProcessGlobals spans the whole loop while each case sets g_ProjectType and gets a fresh
    // target.
    testsupport::ProcessGlobals globals;
    for (const Case& c : cases) {
        RecordingTarget target;
        target.failsSilently = true;
        g_ProjectType = c.kind;
        EXPECT_EQ(RunSilentCommand(target, c.option, "a.bin"), 0u);
        EXPECT_EQ(g_dwErrorCode, c.code) << c.kind << " " << c.option;
    }
}

// ---- Parse and execute -----------------------------------------------------------------------------

struct RunCase {
    // parsed is what Parse_Arg must return (0 for a line with no option), and output what
    // Excute_Arg must print to standard output.
    const char* name;
    uint32_t customizeSilence;
    std::string commandLine;
    LibraryState library;
    uint32_t parsed;
    std::vector<std::string> calls;
    ResultCode errorCode;
    std::string output;
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) {
    return out << c.name;
}

class RunTest : public testing::TestWithParam<RunCase> {
protected:
    // Each run starts as an EEPROM project with no error code, so the usage text and the codes
    // depend only on the case.
    RunTest() {
        const RunCase& c = GetParam();
        g_dwCustomizeSilence = c.customizeSilence;
        g_ProjectType = EEPROM;
        g_dwErrorCode = 0;
        m_target.loadLibOk = c.library != kLibraryMissing;
        m_target.loadFunOk = c.library != kEntriesMissing;
    }

    testsupport::ProcessGlobals m_globals;
    RecordingTarget m_target;
};

// Excute_Arg runs only when Parse_Arg accepted the line and returns 0 in every case. Its effect
// shows in the recorded calls, g_dwErrorCode and the captured standard output, where only help
// prints anything.
TEST_P(RunTest, ParsesAndExecutes) {
    const RunCase& c = GetParam();
    CParseArg parser;
    ASSERT_EQ(parser.Parse_Arg(c.commandLine), c.parsed);
    if (c.parsed) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(parser.Excute_Arg(m_target), 0u);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    }
    EXPECT_EQ(m_target.calls, c.calls);
    EXPECT_EQ(g_dwErrorCode, c.errorCode);
}

// With -w, everything after the option, -r b.bin included, becomes the file name. With silence 1,
// ordinary options and an empty line give 41500, and only -LUN binds the library without running
// an operation; any other silence value keeps the normal grammar.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunTest,
    testing::Values(
        RunCase{"NoOptionShowsDialog", 0, " ", kLibraryGood, 0, {}, 0, ""},
        RunCase{"HelpPrintsUsageOnly", 0, " -h", kLibraryGood, 1, {}, 0, UsageText(EEPROM)},
        RunCase{"WriteWinsOverRead",
                0,
                " -w a.bin -r b.bin",
                kLibraryGood,
                1,
                {"LoadLib", "LoadFun", "WriteBin(a.bin -r b.bin)", "UnloadLib"},
                0,
                ""},
        RunCase{"EraseWithoutLibrary", 0, " -e", kLibraryMissing, 1, {"LoadLib"}, 41501, ""},
        RunCase{"SilenceOtherThanOneKeepsGrammar",
                2,
                " -c",
                kLibraryGood,
                1,
                {"LoadLib", "LoadFun", "Erase(0)", "UnloadLib"},
                0,
                ""},
        RunCase{"SilenceWithoutOption", 1, " ", kLibraryGood, 1, {}, 41500, ""},
        RunCase{"SilenceIgnoresNormalOptions", 1, " -w a.bin", kLibraryGood, 1, {}, 41500, ""},
        RunCase{"SilenceLunBindsLibrary", 1, " -LUN 2", kLibraryGood, 1, kBindOnly, 0, ""},
        RunCase{"SilenceLunWithoutLibrary", 1, " -LUN 2", kLibraryMissing, 1, {"LoadLib"}, 41501, ""},
        RunCase{"SilenceLunWithoutEntries", 1, " -LUN 2", kEntriesMissing, 1, kBindOnly, 41502, ""}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// ---- Trace -----------------------------------------------------------------------------------------

// The trace log of a temporary program folder, decoded from UTF-16LE.
std::string TraceText(const testsupport::TempDir& folder) {
    // Exactly one .log file must exist in the folder; otherwise the text is empty and the
    // expectations fail showing it.
    auto logs = platform::FindFiles(folder.Path(), "*.log");
    if (logs.size() != 1)
        return "";
    std::string bytes = folder.Read(logs[0]);
    std::u16string text;
    // Skips the first two bytes, then joins each byte pair low byte first; an odd last byte is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return platform::Utf16ToUtf8(text);
}

// With LogCategory 1 set in the configuration, OpenTraceLog writes the log into the temporary
// program folder. The parser and target live in an inner scope so Excute_Arg ends before
// CloseTraceLog, and g_pConfigIni is cleared because it points at a local object.
TEST(ParseArgTraceTest, TracesCommandLineAndFinalCode) {
    testsupport::ProcessGlobals globals;
    testsupport::TempProgramFolder folder;
    CIniFile config;
    config.SetEntry("Quillix Log", "LogCategory", "1");
    g_pConfigIni = &config;
    OpenTraceLog();
    g_dwCustomizeSilence = 1;
    {
        CParseArg parser;
        RecordingTarget target;
        // Under silence 1, -x is refused. The trace must hold the command line exactly as given,
        // bytes above 0x7F included, and the final code 41500.
        parser.Parse_Arg(" -x \xC3\xA4");
        parser.Excute_Arg(target);
    }
    CloseTraceLog();
    g_pConfigIni = nullptr;

    std::string text = TraceText(folder);
    EXPECT_NE(text.find("CParseArg::Parse_Arg:> Cmd Line:  -x \xC3\xA4\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CParseArg::Excute_Arg:> g_dwErrorCode return : 41500\r\n"), std::string::npos)
        << text;
}

} // namespace
