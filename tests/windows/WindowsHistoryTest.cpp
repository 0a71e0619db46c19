// The history of quillix.exe as Windows users keep it: an installed program folder (the installer marks
// it) keeps the history in the user's %LOCALAPPDATA%\Quillix\, where quillix-history.exe finds it, and a
// history file may have a name in any script.
#include "platform/FileSystem.h"
#include "platform/StateFolder.h"
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::SimReader;
using testsupport::TempDir;

namespace {

// A program folder with quillix.exe, quillix-history.exe, an EEPROM USB IC INI file and config.ini with
// the given lines; the programs run with LOCALAPPDATA in a folder of the test's own.
class WindowsHistory : public testing::Test {
protected:
    void Place(const std::string& configLines) {
        m_sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
        m_sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n" + configLines);
        m_tool = testsupport::CopyInto(QUILLIX_BINARY, m_sim.Path());
        m_historyTool = testsupport::CopyInto(QUILLIX_HISTORY_BINARY, m_sim.Path());
    }
    RunResult Run(const std::string& program, const std::vector<std::string>& args) const {
        testsupport::RunOptions options;
        options.setEnvironment = {{"QUILLIX_SIM_DIR", m_sim.StateDir()}, {"LOCALAPPDATA", m_local.Path()}};
        return RunProgram(program, args, options);
    }

    SimReader m_sim{"eeprom-usb"};
    TempDir m_local;
    std::string m_tool, m_historyTool;
};

TEST_F(WindowsHistory, InstalledFolderKeepsItInTheUsersLocalAppData) {
    Place("");
    m_sim.Write(platform::kInstalledMarker, "");
    RunResult read = Run(m_tool, {"-r", m_sim.File("dump.bin")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(platform::IsRegularFile(m_local.File("Quillix\\history.db")));
    EXPECT_FALSE(platform::FileExists(m_sim.File("history.db")));
    RunResult count = Run(m_historyTool, {"--count"});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, testsupport::PlatformText("1\n"));
}

TEST_F(WindowsHistory, FileNameInAnyScriptIsTheFileOnDisk) {
    // "Prüfstand Ωμέγα\history.db", relative to the program folder, in UTF-8 as config.ini holds it.
    const std::string folder = "Pr\xC3\xBC"
                               "fstand \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
    Place("History File=" + folder + "\\history.db\n");
    ASSERT_TRUE(platform::CreateDirectories(m_sim.File(folder)));
    RunResult read = Run(m_tool, {"-r", m_sim.File("dump.bin")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "");
    const std::string db = m_sim.File(folder + "\\history.db");
    ASSERT_TRUE(platform::IsRegularFile(db));
    RunResult count = Run(m_historyTool, {"--db", db, "--count"});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, testsupport::PlatformText("1\n"));
}

} // namespace
