/*
 * Drives CQuillixApp through start-up, run and shutdown inside a temporary program folder. The
 * tests check which INI file becomes the configuration file, what is saved back, how damaged files
 * are left alone and reported, and in which order the plugged-in steps run. AppTest gives each
 * test a fresh folder and fresh process-wide values, and Run builds a new app for every call, so
 * state reaches the app only through files, globals set beforehand and the Steps callbacks.
 * ReadShortVersion and CommandLineFromArgs are tested on their own, and two tests start a copy of
 * the built executable to check its real exit status and files.
 */
#include "app/QuillixApp.h"

#include "core/Broadcast.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "platform/FileSystem.h"
#include "platform/OsInfo.h"
#include "tests/support/Process.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

using testsupport::PlatformText;
using testsupport::TempDir;
using testsupport::TempProgramFolder;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A program folder with the given files, and the process-wide values as a fresh process has them.
class AppTest : public testing::Test {
protected:
    void Write(const Files& files) {
        for (const auto& [name, content] : files)
            m_folder.Write(name, content);
    }

    // The default command line is a single blank, the same text CommandLineFromArgs builds when
    // only the program name is given, so Run() stands for a start without options.
    ResultCode Run(CQuillixApp::Steps steps = {}, const std::string& commandLine = " ") {
        CQuillixApp app(std::move(steps));
        return app.Run(commandLine);
    }

    // Declared before the folder, so it is constructed first and destroyed last, after the folder.
    testsupport::ProcessGlobals m_globals;
    TempProgramFolder m_folder;
};

// One start-up scenario: the files present before the run and what one file must hold afterwards.
// savedContent uses plain \n line ends and is compared after PlatformText.
struct ConfigCase {
    const char* name;
    Files files;
    const char* readOnlyFile; // made read-only before the run, or nullptr
    const char* savedFile;    // the file that must hold the saved settings
    const char* savedContent;
    const char* absentFile; // a file the run must not create, or nullptr
};

class ConfigFileTest : public AppTest, public testing::WithParamInterface<ConfigCase> {};

// Besides the saved text, each case checks that the saved file is left writable and that
// absentFile was not created. It also checks that g_pConfigIni, g_pIcTypeIni and g_pOsInfo are
// null again once Run returns.
TEST_P(ConfigFileTest, ChosenLoadedAndSavedOnce) {
    const ConfigCase& c = GetParam();
    Write(c.files);
    // Only the owner's write bit is removed. The assert confirms platform::IsReadOnly sees it, so
    // the later writable check really shows that the app lifted the protection.
    if (c.readOnlyFile) {
        std::filesystem::permissions(m_folder.File(c.readOnlyFile), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        ASSERT_TRUE(platform::IsReadOnly(m_folder.File(c.readOnlyFile)));
    }

    EXPECT_EQ(Run(), 0u);

    EXPECT_EQ(m_folder.Read(c.savedFile), PlatformText(c.savedContent));
    EXPECT_FALSE(platform::IsReadOnly(m_folder.File(c.savedFile)));
    if (c.absentFile) {
        EXPECT_FALSE(platform::FileExists(m_folder.File(c.absentFile)));
    }
    EXPECT_EQ(g_pConfigIni, nullptr);
    EXPECT_EQ(g_pIcTypeIni, nullptr);
    EXPECT_EQ(g_pOsInfo, nullptr);
}

// Saved text always ends with a blank line after the [Quillix Config] section. Ini Name is written
// bare, without '=', when config.ini is the only INI file or none exists. "A.ini" comes before
// "b.ini" both by byte value and ignoring case, so FirstIniInSortedOrder does not tell which of
// the two orderings is used. A stale Ini Name is replaced by the first candidate, here A.ini.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileTest,
    testing::Values(
        ConfigCase{"ReadOnlyConfigMadeWritableAndSaved",
                   {{"config.ini", "[Quillix Config]\nDownload File=a.bin\n"}},
                   "config.ini",
                   "config.ini",
                   "[Quillix Config]\nDownload File=a.bin\nIni Name\n\n",
                   nullptr},
        ConfigCase{
            "NoIniFileCreatesConfig", {}, nullptr, "config.ini", "[Quillix Config]\nIni Name\n\n", nullptr},
        // The only INI file serves as configuration file and as IC INI file.
        ConfigCase{"OtherIniUsedWhenConfigMissing",
                   {{"Station.ini", "[SD1]\nPort=2\n"}},
                   nullptr,
                   "Station.ini",
                   "[SD1]\nPort=2\n\n[Quillix Config]\nIni Name=Station.ini\n\n",
                   "config.ini"},
        ConfigCase{"FirstIniInSortedOrder",
                   {{"b.ini", "[B]\n"}, {"A.ini", "[A]\n"}},
                   nullptr,
                   "A.ini",
                   "[A]\n\n[Quillix Config]\nIni Name=A.ini\n\n",
                   "config.ini"},
        ConfigCase{
            "StaleIniNameReplacedByFirstCandidate",
            {{"config.ini", "[Quillix Config]\nIni Name=Gone.ini\n"}, {"B.ini", "[x]\n"}, {"A.ini", "[x]\n"}},
            nullptr,
            "config.ini",
            "[Quillix Config]\nIni Name=A.ini\n\n",
            nullptr},
        ConfigCase{"ValidIniNameKept",
                   {{"config.ini", PlatformText("[Quillix Config]\nIni Name=B.ini\n\n")},
                    {"B.ini", "[x]\n"},
                    {"A.ini", "[x]\n"}},
                   nullptr,
                   "config.ini",
                   "[Quillix Config]\nIni Name=B.ini\n\n",
                   nullptr},
        // Files the loader rejects without stopping part-way lose nothing when saved.
        ConfigCase{"EmptyConfigIsSaved",
                   {{"config.ini", ""}},
                   nullptr,
                   "config.ini",
                   "[Quillix Config]\nIni Name\n\n",
                   nullptr},
        ConfigCase{"CommentOnlyConfigIsSaved",
                   {{"config.ini", "; settings\n"}},
                   nullptr,
                   "config.ini",
                   "; settings\n\n[Quillix Config]\nIni Name\n\n",
                   nullptr}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// A directory named config.ini can be neither loaded nor saved. Other.ini therefore becomes both
// configuration and IC INI file and gets the section appended, just as when config.ini is missing.
TEST_F(AppTest, FolderNamedConfigIniIsPassedOverForAnotherIni) {
    ASSERT_TRUE(platform::CreateDirectories(m_folder.File("config.ini")));
    Write({{"Other.ini", "[Other]\n"}});
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(m_folder.Read("Other.ini"),
              PlatformText("[Other]\n\n[Quillix Config]\nIni Name=Other.ini\n\n"));
}

TEST_F(AppTest, SaveFailureIsReportedWithoutChangingTheResult) {
    // A folder where the configuration file should be, and no other INI file: nothing can be saved.
    ASSERT_TRUE(platform::CreateDirectories(m_folder.File("config.ini")));
    // Stderr is captured around the whole run so the save error can be searched for. The result
    // stays 0, so a failed save does not become the run's result.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 0u);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not save the settings to " + m_folder.File("config.ini")), std::string::npos)
        << errors;
    // The directory is neither removed nor replaced to make room for the file.
    EXPECT_TRUE(platform::IsDirectory(m_folder.File("config.ini")));
}

struct BrokenCase {
    const char* name;
    std::string content;
};

class BrokenConfigTest : public AppTest, public testing::WithParamInterface<BrokenCase> {};

// Each content makes the loader stop part-way. The file must read back byte for byte as written,
// showing that no save rewrote it. The note must appear exactly once on stderr, and Chip.ini must
// still set the project type.
TEST_P(BrokenConfigTest, LeftByteIdenticalAndReportedOnce) {
    const std::string& content = GetParam().content;
    Write({{"config.ini", content}, {"Chip.ini", "[Quillix Config]\nProject Type=EEPROM\n"}});
    testing::internal::CaptureStderr();
    // Stdout is captured only to keep the run's output out of the test log; its text is discarded.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run(), 0u);
    testing::internal::GetCapturedStdout();
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(m_folder.Read("config.ini"), content);
    const std::string note = "could not be read completely";
    size_t first = errors.find(note);
    EXPECT_NE(first, std::string::npos) << errors;
    // Searching again from one past the first match finds a second report if one exists.
    EXPECT_EQ(errors.find(note, first + 1), std::string::npos) << errors;
    // The rest of start-up went on.
    EXPECT_EQ(g_ProjectType, EEPROM);
}

// Each case puts a different unreadable line into config.ini: a tab-indented line, control bytes
// on the first line, a control byte right after a UTF-8 byte order mark, and a line holding only a
// DEL byte. The binary cases pass their length to std::string explicitly.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConfigTest,
    testing::Values(
        BrokenCase{"TabLineBeforeFirmwareTable",
                   "[Quillix Config]\nIni Name=Chip.ini\n\tindented=1\n[Reader7464_USB_01]\nFile=fw.bin\n"},
        BrokenCase{"BinaryFirstLine", std::string("\x01\x02\x03\n[SD1]\nPort=1\n", 17)},
        BrokenCase{"BinaryAfterByteOrderMark",
                   std::string("\xEF\xBB\xBF\x1B[Quillix Config]\n[CF]\nA=1\n", 30)},
        BrokenCase{"DeleteByteLine", "[Quillix Config]\n\x7F\n[SD2]\nB=2\n"}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Records the steps that other parts plug into start-up and shutdown, with what they find.
class StepRecorder {
public:
    // Each callback logs its step into events. commandLineRun is what parseArg returns; in the
    // tests below, true leads to executeArg and false to runDialog. Whichever of those two runs
    // stores resultOfRun in g_dwErrorCode, and Run returns that value.
    CQuillixApp::Steps Steps(bool commandLineRun, ResultCode resultOfRun) {
        CQuillixApp::Steps steps;
        // Called once before createDevTypeInfo and once at shutdown; the logged text tells the two
        // calls apart by whether g_pIcTypeIni is set.
        steps.destroyDevTypeInfo = [this] {
            events.push_back(g_pIcTypeIni ? "destroy device type (project configuration alive)"
                                          : "destroy device type (no project configuration)");
        };
        steps.createDevTypeInfo = [this] {
            // A failed ASSERT returns only from this lambda, so "create device type" is not logged
            // and the later comparison of events fails as well.
            ASSERT_NE(g_pIcTypeIni, nullptr);
            ASSERT_NE(g_pOsInfo, nullptr);
            ASSERT_NE(g_pConfigIni, nullptr);
            // Copied at creation time, so the test sees what start-up had loaded from the INI file
            // and the OS information before the device type was made.
            kindAtCreation = g_ProjectType;
            busAtCreation = g_BusType;
            majorVersion = g_pOsInfo->dwMajorVersion;
            minorVersion = g_pOsInfo->dwMinorVersion;
            wow64 = g_pOsInfo->bIsWow64;
            events.push_back("create device type");
        };
        steps.parseArg = [this, commandLineRun](const std::string& line) {
            // Logging g_dwErrorCode here shows whether start-up reset it before parsing.
            events.push_back("parse '" + line + "' with error code " + std::to_string(g_dwErrorCode));
            return commandLineRun;
        };
        steps.executeArg = [this, resultOfRun] {
            events.push_back("execute");
            g_dwErrorCode = resultOfRun;
        };
        steps.runDialog = [this, resultOfRun] {
            events.push_back("dialog " + std::to_string(g_dwCustomizeUI));
            // Left pointing at the recorder's dialog, so a null pointer after Run shows that the
            // app cleared it.
            g_pPatchPkgDlg6 = &dialog;
            g_dwErrorCode = resultOfRun;
        };
        return steps;
    }

    // Ignores every message, so anything posted while the pointer is set has no effect.
    class NullDialog : public IResultDialog {
        void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
    } dialog;
    std::vector<std::string> events;
    // These defaults differ from the EFUSE and PCIE the first test expects, so a match shows the
    // callback really stored the loaded values.
    MemoryKind kindAtCreation = FLASH;
    BusType busAtCreation = USB;
    uint32_t majorVersion = 0, minorVersion = 0, wow64 = 1;
};

TEST_F(AppTest, CommandLineRunSkipsTheDialogAndReturnsItsResult) {
    Write({{"Chip.ini", "[Quillix Config]\nProject Type=Efuse\nBus Type=PCIE\n"}});
    g_dwErrorCode = 77; // start-up resets it
    StepRecorder recorder;
    // parseArg returns true, so executeArg runs instead of the dialog, and the 41511 it stores
    // becomes Run's result.
    EXPECT_EQ(Run(recorder.Steps(true, 41511), " -r out.bin"), 41511u);
    // The device type is destroyed once before any project configuration exists, and again at
    // shutdown while the configuration is still alive.
    const std::vector<std::string> expected = {"destroy device type (no project configuration)",
                                               "create device type", "parse ' -r out.bin' with error code 0",
                                               "execute",
                                               "destroy device type (project configuration alive)"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(recorder.kindAtCreation, EFUSE);
    EXPECT_EQ(recorder.busAtCreation, PCIE);
    EXPECT_EQ(recorder.majorVersion, 10u);
    EXPECT_EQ(recorder.minorVersion, 0u);
    // Linux and a 64-bit Windows program: 0; a 32-bit program on 64-bit Windows: 1.
    EXPECT_EQ(recorder.wow64, testsupport::Is32BitProcessOn64BitWindows() ? 1u : 0u);
}

TEST_F(AppTest, DialogRunGetsTheCustomerSwitchAndLeavesNoDialogPointer) {
    // The hex value 0x6 in Customize UI reaches g_dwCustomizeUI as 6, which the dialog step logs
    // in decimal.
    Write({{"Chip.ini", "[Quillix Config]\nCustomize UI=0x6\n"}});
    StepRecorder recorder;
    EXPECT_EQ(Run(recorder.Steps(false, 41905)), 41905u);
    const std::vector<std::string> expected = {
        "destroy device type (no project configuration)", "create device type", "parse ' ' with error code 0",
        "dialog 6", "destroy device type (project configuration alive)"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(g_pPatchPkgDlg6, nullptr);
}

// After a run g_szVersion holds the program's short version, "1.00".
TEST_F(AppTest, ShortVersionFromTheBuild) {
    Run();
    EXPECT_STREQ(g_szVersion, "1.00");
}

struct VersionCase {
    const char* fileVersion;
    const char* shortVersion;
};

class ShortVersionTest : public testing::TestWithParam<VersionCase> {};

// Filling the buffer with 'x' first lets the loop prove that ReadShortVersion zeroes every byte
// after the text, not just one terminator.
TEST_P(ShortVersionTest, DigitPointTwoDigitsZeroFilled) {
    std::memset(g_szVersion, 'x', sizeof(g_szVersion));
    ReadShortVersion(GetParam().fileVersion);
    EXPECT_STREQ(g_szVersion, GetParam().shortVersion);
    for (size_t i = std::strlen(GetParam().shortVersion); i < sizeof(g_szVersion); ++i)
        EXPECT_EQ(g_szVersion[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Versions, ShortVersionTest,
                         testing::Values(VersionCase{"1.00.0.0", "1.00"}, VersionCase{"2.43.0.0", "2.43"},
                                         VersionCase{"3.10", "3.10"}, VersionCase{"1.0", ""},
                                         VersionCase{"", ""}));

struct ArgsCase {
    std::vector<const char*> argv;
    const char* commandLine;
};

class CommandLineTest : public testing::TestWithParam<ArgsCase> {};

// Skips argv[0] and puts one blank before each argument, with no quoting. An empty argument
// therefore shows only as a doubled blank: {"-r", "", "x"} gives " -r  x", and "my file.bin" keeps
// its inner space unmarked.
TEST_P(CommandLineTest, LeadingBlankThenArgumentsJoined) {
    const auto& argv = GetParam().argv;
    EXPECT_EQ(CQuillixApp::CommandLineFromArgs(static_cast<int>(argv.size()), argv.data()),
              GetParam().commandLine);
}

INSTANTIATE_TEST_SUITE_P(Args, CommandLineTest,
                         testing::Values(ArgsCase{{"quillix"}, " "}, ArgsCase{{"quillix", "-e"}, " -e"},
                                         ArgsCase{{"quillix", "-w", "my file.bin"}, " -w my file.bin"},
                                         ArgsCase{{"quillix", "-r", "", "x"}, " -r  x"}));

// Runs a copy of the built executable in a program folder of its own and returns its exit status.
int RunCopiedBinary(const TempDir& folder) {
    return testsupport::RunProgram(testsupport::CopyInto(QUILLIX_BINARY, folder.Path()), {}).status;
}

// Without options a dialog is due; the copy has no dialog module beside it, so the run ends with 41500
// (exit status 10) and still saves the settings.
const int kNoDialogStatus = testsupport::ExitStatusFor(10, 41500);

// Settings the run did not change are not written back: the file keeps its own spelling (line ends of
// either system, no blank line at the end), so an installed program's copy never hides the original.
TEST(Executable, StartsAndLeavesUnchangedSettingsAsTheyAre) {
    // Both the LF and the CRLF spelling of the same settings must come back byte for byte, since
    // the run changes none of them.
    for (const char* config : {"[Quillix Config]\nIni Name=Chip.ini\nDownload File=img.bin\n",
                               "[Quillix Config]\r\nIni Name=Chip.ini\r\nDownload File=img.bin\r\n"}) {
        TempDir folder;
        folder.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
        folder.Write("config.ini", config);
        EXPECT_EQ(RunCopiedBinary(folder), kNoDialogStatus);
        EXPECT_EQ(folder.Read("config.ini"), config);
    }
}

TEST(Executable, CreatesConfigInAnEmptyProgramFolder) {
    TempDir folder;
    EXPECT_EQ(RunCopiedBinary(folder), kNoDialogStatus);
    EXPECT_EQ(folder.Read("config.ini"), PlatformText("[Quillix Config]\nIni Name\n\n"));
    // The run also creates Quillix.log in the program folder.
    EXPECT_TRUE(platform::FileExists(folder.File("Quillix.log")));
}

} // namespace
