// What stands under the trace log's name is written only when it is a regular file: a symbolic link
// (planted by another user in a folder both may write) or a pipe is left alone, and so is what it
// names.
#include "model/ConfigIni.h"
#include "model/TraceLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempProgramFolder;

namespace {

struct PlantedCase {
    const char* name;
    // Puts something under "Quillix.log" in the program folder.
    std::function<void(const TempProgramFolder&)> plant;
};

const PlantedCase kPlantedCases[] = {
    {"LinkToAnotherFile",
     [](const TempProgramFolder& folder) {
         ASSERT_EQ(symlink(folder.File("secret").c_str(), folder.File("Quillix.log").c_str()), 0);
     }},
    {"LinkToNothing",
     [](const TempProgramFolder& folder) {
         ASSERT_EQ(symlink(folder.File("made-through-link").c_str(), folder.File("Quillix.log").c_str()), 0);
     }},
    {"Pipe",
     [](const TempProgramFolder& folder) { ASSERT_EQ(mkfifo(folder.File("Quillix.log").c_str(), 0666), 0); }},
};

class PlantedLog : public testing::TestWithParam<PlantedCase> {
protected:
    void TearDown() override {
        CloseTraceLog();
        g_pConfigIni = nullptr;
    }

    TempProgramFolder m_folder;
    CIniFile m_config;
};

TEST_P(PlantedLog, IsLeftAloneWithWhatItNames) {
    m_folder.Write("secret", "secret");
    ASSERT_EQ(chmod(m_folder.File("secret").c_str(), 0400), 0);
    GetParam().plant(m_folder);
    struct stat before;
    ASSERT_EQ(lstat(m_folder.File("Quillix.log").c_str(), &before), 0);

    g_pConfigIni = &m_config;
    OpenTraceLog();
    {
        TraceScope scope("CParseArg::Excute_Arg", kTraceApp);
        TraceLine(scope, "a line\n");
    }
    CloseTraceLog();

    EXPECT_EQ(m_folder.Read("secret"), "secret");
    struct stat secret, after;
    ASSERT_EQ(stat(m_folder.File("secret").c_str(), &secret), 0);
    EXPECT_EQ(secret.st_mode & 07777, 0400u);
    EXPECT_NE(access(m_folder.File("made-through-link").c_str(), F_OK), 0);
    ASSERT_EQ(lstat(m_folder.File("Quillix.log").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(TraceLog, PlantedLog, testing::ValuesIn(kPlantedCases),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.name; });

} // namespace
