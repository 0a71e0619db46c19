/*
 * Checks that a folder lock is exclusive per folder. While a test holder keeps one folder's lock,
 * TryLock on that folder answers kBusy and leaves the lock unheld, but another folder locks at
 * once. After the holder lets go, the lock can be taken and released, and a new holder can take it
 * again. A folder that does not exist answers kUnavailable.
 */
#include "platform/FolderLock.h"

#include "tests/support/FolderLockHolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Holder = testsupport::FolderLockHolder;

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

    // Only once the holder releases can the same FolderLock object, refused above, take the
    // folder.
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
