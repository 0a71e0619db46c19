// Temporary files that stay: those of a process that still runs (it may be writing them now), of this
// process, and of another user.
#include "platform/FileReplace.h"

#include "tests/support/AsUserPosix.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

// Names of every entry in the folder, hidden ones included, as a set.
std::set<std::string> EntriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A child process that runs until the object ends.
class RunningProcess {
public:
    RunningProcess() {
        if (pipe(m_pipe) != 0)
            return;
        m_pid = fork();
        // The child closes its copy of the write end, so the parent's close in the destructor
        // brings EOF. read is repeated only while it fails, e.g. when interrupted.
        if (m_pid == 0) {
            close(m_pipe[1]);
            char byte;
            while (read(m_pipe[0], &byte, 1) < 0) {
            }
            // _exit skips the exit handlers and static destructors that the forked copy of the
            // test process would otherwise run.
            _exit(0);
        }
        close(m_pipe[0]);
    }
    // Closing the write end lets the child's read return, and waitpid then reaps the child.
    ~RunningProcess() {
        close(m_pipe[1]);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    pid_t Pid() const { return m_pid; }

private:
    int m_pipe[2] = {-1, -1};
    pid_t m_pid = -1;
};

TEST(StaleTemporaryFiles, OfARunningProcessOfThisOneAndOfAnotherUserStay) {
    TempDir dir;
    RunningProcess running;
    ASSERT_GT(running.Pid(), 0);
    std::set<std::string> kept = {".out.bin." + std::to_string(running.Pid()) + ".0.tmp",
                                  ".out.bin." + std::to_string(getpid()) + ".999.tmp"};
    if (geteuid() == 0) {
        // Its id names no running process, so only its other owner keeps it; only root can give a
        // file to kNobody.
        dir.Write(".other.bin.999999999.0.tmp", "another user's");
        ASSERT_EQ(chown(dir.File(".other.bin.999999999.0.tmp").c_str(), testsupport::kNobody,
                        testsupport::kNoGroup),
                  0);
        kept.insert(".other.bin.999999999.0.tmp");
    }
    for (const std::string& name : kept)
        dir.Write(name, "in use");
    // Same shape, an ended process and this user's file: the one file the write must remove.
    dir.Write(".out.bin.999999999.1.tmp", "left by a killed run");
    ASSERT_EQ(platform::ReplaceFileContent(dir.File("out.bin"), "new"), platform::WriteError::kNone);
    kept.insert("out.bin");
    EXPECT_EQ(EntriesOf(dir.Path()), kept);
}

} // namespace
