// The lock file: who waits for whom, that the lock goes with its holder, and that nothing else the
// process opens or closes lets it go.
#include "platform/FileLock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using platform::FileLock;
using Mode = FileLock::Mode;
using Status = FileLock::Status;

namespace {

TEST(FileLock, HoldersOfOneFileWaitForEachOther) {
    struct Case {
        const char* name;
        Mode held;
        Mode wanted;
        Status status;
    } cases[] = {
        {"exclusive keeps out exclusive", Mode::Exclusive, Mode::Exclusive, Status::Busy},
        {"exclusive keeps out shared", Mode::Exclusive, Mode::Shared, Status::Busy},
        {"shared keeps out exclusive", Mode::Shared, Mode::Exclusive, Status::Busy},
        {"shared admits shared", Mode::Shared, Mode::Shared, Status::Held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.File("lock");
        std::optional<FileLock> first;
        // A shared lock takes only a file that is there: an exclusive one makes it.
        first.emplace(path, Mode::Exclusive, 0);
        ASSERT_TRUE(first->IsHeld()) << first->Error();
        first.reset();
        first.emplace(path, c.held, 0);
        ASSERT_TRUE(first->IsHeld()) << first->Error();
        {
            FileLock second(path, c.wanted, 0);
            EXPECT_EQ(second.GetStatus(), c.status) << second.Error();
        }
        // Its holders gone, the lock is free.
        first.reset();
        FileLock third(path, Mode::Exclusive, 0);
        EXPECT_TRUE(third.IsHeld()) << third.Error();
    }
}

// A file dialog listing the folder opens and closes the file: the lock stays where it was.
TEST(FileLock, OtherOpensOfTheFileInTheProcessLeaveItHeld) {
    testsupport::TempDir dir;
    const std::string path = dir.File("lock");
    FileLock held(path, Mode::Exclusive, 0);
    ASSERT_TRUE(held.IsHeld()) << held.Error();
    for (int i = 0; i < 3; ++i)
        std::ifstream(path, std::ios::binary).get();
    FileLock other(path, Mode::Shared, 0);
    EXPECT_EQ(other.GetStatus(), Status::Busy);
}

TEST(FileLock, AFileThatCannotBeOpenedIsSaid) {
    testsupport::TempDir dir;
    dir.Write("file", "not a folder");
    struct Case {
        const char* name;
        std::string path;
        Mode mode;
    } cases[] = {
        {"exclusive in a folder that is a file", dir.File("file/lock"), Mode::Exclusive},
        {"shared of a missing file", dir.File("missing"), Mode::Shared},
    };
    for (const Case& c : cases) {
        FileLock lock(c.path, c.mode, 0);
        EXPECT_EQ(lock.GetStatus(), Status::NoFile) << c.name;
        EXPECT_NE(lock.Error(), "") << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing"))) << "a shared lock made the file";
}

} // namespace
