#include "platform/FolderLock.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Holds the lock of a folder on a thread of its own until Release.
class Holder {
public:
    explicit Holder(const std::string& folder) {
        std::future<bool> result = m_taken.get_future();
        m_thread = std::thread([this, folder] {
            platform::FolderLock lock;
            m_taken.set_value(lock.TryLock(folder) == platform::FolderLock::Attempt::kTaken);
            m_release.get_future().wait();
        });
        m_held = result.get();
    }
    ~Holder() { Release(); }
    void Release() {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }
    bool Held() const { return m_held; }

private:
    // Members, so that neither promise ends while the holder's thread still uses it.
    std::promise<bool> m_taken;
    std::promise<void> m_release;
    std::thread m_thread;
    bool m_held = false;
};

TEST(FolderLock, OneHolderAtATimeUntilItLetsGo) {
    testsupport::TempDir folder;
    testsupport::TempDir other;
    Holder holder(folder.Path());
    ASSERT_TRUE(holder.Held());

    using Attempt = platform::FolderLock::Attempt;
    platform::FolderLock lock;
    EXPECT_EQ(lock.TryLock(folder.Path()), Attempt::kBusy) << "the folder's lock is held";
    EXPECT_FALSE(lock.Held());
    platform::FolderLock otherLock;
    EXPECT_EQ(otherLock.TryLock(other.Path()), Attempt::kTaken) << "another folder has a lock of its own";

    holder.Release();
    EXPECT_EQ(lock.TryLock(folder.Path()), Attempt::kTaken);
    EXPECT_TRUE(lock.Held());
    lock.Release();
    EXPECT_FALSE(lock.Held());
    Holder again(folder.Path());
    EXPECT_TRUE(again.Held()) << "a released lock can be taken again";
}

TEST(FolderLock, AFolderThatDoesNotExistCannotBeLocked) {
    testsupport::TempDir folder;
    platform::FolderLock lock;
    EXPECT_EQ(lock.TryLock(folder.File("missing")), platform::FolderLock::Attempt::kUnavailable);
    EXPECT_FALSE(lock.Held());
}

} // namespace
