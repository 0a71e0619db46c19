// The real tool dumping over a file it must not take: run by an unprivileged user over a file that user
// may not write, the run fails with 41531 and the file keeps its content (root is dropped to "nobody"
// with setpriv); run by root over a user's file, the file keeps its owner.
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::RunResult;
using testsupport::SimReader;

namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Runs the tool as a user who is not root: the current one, or "nobody" when the tests run as root.
RunResult RunUnprivileged(const std::string& tool, const std::vector<std::string>& args) {
    if (geteuid() != 0)
        return testsupport::RunProgram(tool, args);
    std::vector<std::string> command = {"--reuid=65534", "--regid=65534", "--clear-groups", tool};
    command.insert(command.end(), args.begin(), args.end());
    return testsupport::RunProgram(kSetpriv, command);
}

TEST(WriteProtectedDump, FailsWith41531AndKeepsTheFile) {
    if (geteuid() == 0 && access(kSetpriv, X_OK) != 0)
        GTEST_SKIP() << "setpriv is missing: the tests run as root and cannot drop privileges";
    // The user running the tests (root in CI) is stopped too: the file has no write permission bit.
    for (const bool unprivileged : {true, false})
        for (const char* option : {"-r", "-t"}) {
            SimReader sim("eeprom-usb");
            sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
            sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
            const std::string tool = testsupport::CopyInto(QUILLIX_BINARY, sim.Path());
            sim.Write("dump.bin", "keep me");
            // Everything but the dump may be written by the unprivileged user (log, settings, simulator).
            for (const auto& entry : std::filesystem::recursive_directory_iterator(sim.Path()))
                if (!entry.is_symlink())
                    std::filesystem::permissions(entry.path(), std::filesystem::perms::all,
                                                 std::filesystem::perm_options::add);
            ASSERT_EQ(chmod(sim.Path().c_str(), 0777), 0);
            ASSERT_EQ(chmod(sim.File("dump.bin").c_str(), 0444), 0);

            const std::vector<std::string> args = {option, sim.File("dump.bin")};
            RunResult run = unprivileged ? RunUnprivileged(tool, args) : testsupport::RunProgram(tool, args);
            const std::string what =
                std::string(option) + (unprivileged ? " unprivileged" : " as the test user");
            EXPECT_EQ(run.status, 41) << what << ": " << run.err;
            EXPECT_NE(run.err.find("41531"), std::string::npos) << what << ": " << run.err;
            EXPECT_NE(run.err.find(sim.File("dump.bin") + ": the file (or its folder) is write-protected"),
                      std::string::npos)
                << what << ": " << run.err;
            EXPECT_EQ(sim.Read("dump.bin"), "keep me") << what;
        }
}

// Root dumping over a user's file: the file is replaced and stays the user's, so its owner can still
// read it.
TEST(DumpOverAnotherUsersFile, KeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the file another owner";
    for (const char* option : {"-r", "-t"}) {
        SimReader sim("eeprom-usb");
        sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
        sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
        sim.Write("dump.bin", "old dump");
        const std::string dump = sim.File("dump.bin");
        ASSERT_EQ(chown(dump.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(dump.c_str(), 0640), 0);

        RunResult run =
            testsupport::RunProgram(testsupport::CopyInto(QUILLIX_BINARY, sim.Path()), {option, dump});
        EXPECT_EQ(run.status, 0) << option << ": " << run.err;
        EXPECT_NE(sim.Read("dump.bin"), "old dump") << option;
        struct stat st;
        ASSERT_EQ(stat(dump.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u) << option;
        EXPECT_EQ(st.st_gid, 65534u) << option;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << option;
    }
}

// A link that another user planted in a shared folder: root's dump does not follow it to root's file.
TEST(DumpThroughAPlantedLink, FailsWith41531AndKeepsTheLinkedFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link of another user";
    SimReader sim("eeprom-usb");
    sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\n");
    sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n");
    sim.Write("secret", "root's file");
    ASSERT_EQ(mkdir(sim.File("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(sim.File("shared").c_str(), 01777), 0);
    ASSERT_EQ(symlink(sim.File("secret").c_str(), sim.File("shared/dump.bin").c_str()), 0);
    ASSERT_EQ(lchown(sim.File("shared/dump.bin").c_str(), 65534, 65534), 0);

    RunResult run = testsupport::RunProgram(testsupport::CopyInto(QUILLIX_BINARY, sim.Path()),
                                            {"-r", sim.File("shared/dump.bin")});
    EXPECT_EQ(run.status, 41) << run.err;
    EXPECT_NE(run.err.find("41531"), std::string::npos) << run.err;
    EXPECT_EQ(sim.Read("secret"), "root's file");
}

} // namespace
