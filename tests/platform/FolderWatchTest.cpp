// The folder watcher's system part: change notifications of the followed folders, the wake-up, and the
// last-write times it compares.
#include "platform/FolderWatch.h"
#include "platform/FileSystem.h"
#include "tests/support/FileTimes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using testsupport::TempDir;

namespace {

// The folders reported until every one of `expected` was seen, or until a deadline that only keeps a
// broken watcher from hanging the test. No answer names a folder twice.
std::set<std::string> ChangesUntil(platform::FolderWatch& watch, const std::set<std::string>& expected) {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock held(lock);
        if (!finished.wait_for(held, std::chrono::seconds(20), [&] { return done; }))
            watch.Wake();
    });
    std::set<std::string> seen;
    while (!std::includes(seen.begin(), seen.end(), expected.begin(), expected.end())) {
        const std::vector<std::string> changed = watch.WaitForChanges();
        if (changed.empty())
            break;
        const std::set<std::string> distinct(changed.begin(), changed.end());
        EXPECT_EQ(distinct.size(), changed.size()) << "a folder was named twice in one answer";
        seen.insert(changed.begin(), changed.end());
    }
    {
        std::lock_guard held(lock);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return seen;
}

TEST(FileWriteTimeNs, GivesTheTimeOfAFileOnly) {
    TempDir dir;
    dir.Write("image.bin", "x");
    ASSERT_TRUE(testsupport::SetWriteTime(dir.File("image.bin"), 1'000'000));
    EXPECT_EQ(platform::FileWriteTimeNs(dir.File("image.bin")), 1'000'000 * int64_t{1'000'000'000});
    EXPECT_EQ(platform::FileWriteTimeNs(dir.File("missing.bin")), std::nullopt);
    EXPECT_EQ(platform::FileWriteTimeNs(dir.Path()), std::nullopt);
}

class FolderWatchTest : public testing::Test {
protected:
    void SetUp() override {
        m_watch = platform::FolderWatch::Open();
        ASSERT_TRUE(m_watch);
        ASSERT_TRUE(platform::CreateDirectories(m_dir.File("a")));
        ASSERT_TRUE(platform::CreateDirectories(m_dir.File("b")));
    }

    TempDir m_dir;
    std::string m_a = m_dir.File("a/");
    std::string m_b = m_dir.File("b/");
    std::unique_ptr<platform::FolderWatch> m_watch;
};

TEST_F(FolderWatchTest, ReportsEachChangedFolderOnce) {
    m_watch->Follow({m_a, m_b});
    m_dir.Write("a/1.bin", "one");
    m_dir.Write("a/2.bin", "two");
    m_dir.Write("b/3.bin", "three");
    EXPECT_EQ(ChangesUntil(*m_watch, {m_a, m_b}), (std::set<std::string>{m_a, m_b}));
}

TEST_F(FolderWatchTest, AFolderNoLongerFollowedIsQuiet) {
    m_watch->Follow({m_a, m_b});
    m_watch->Follow({m_a});
    m_dir.Write("b/3.bin", "three");
    m_dir.Write("a/1.bin", "one");
    EXPECT_EQ(ChangesUntil(*m_watch, {m_a}), std::set<std::string>{m_a});
}

TEST_F(FolderWatchTest, AWakeEndsTheNextWaitWithoutChanges) {
    m_watch->Follow({m_a});
    m_watch->Wake();
    EXPECT_TRUE(m_watch->WaitForChanges().empty());
    // A folder that cannot be followed is left out; the others still report.
    m_watch->Follow({m_a, m_dir.File("missing/")});
    m_dir.Write("a/1.bin", "one");
    EXPECT_EQ(ChangesUntil(*m_watch, {m_a}), std::set<std::string>{m_a});
}

} // namespace
