#include "worker/ReaderLock.h"
#include "core/Broadcast.h"
#include "device/eeprom/EepromInfo.h"
#include "platform/FakeClock.h"
#include "platform/FolderLock.h"
#include "platform/ProgramFolder.h"
#include "tests/support/FolderLockHolder.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/TempDir.h"
#include "worker/OperationHistory.h"
#include "worker/RecordedOperation.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Another process holding the program folder's lock.
struct OtherProcess : testsupport::FolderLockHolder {
    OtherProcess() : FolderLockHolder(GetProgramFolder()) {}
};

// The fake clock, with something to do at one of the sleeps.
class ActingClock : public platform::FakeClock {
public:
    void Sleep(uint32_t ms) override {
        FakeClock::Sleep(ms);
        if (++m_sleeps == actAt && act)
            act();
    }
    size_t actAt = 0;
    std::function<void()> act;

private:
    size_t m_sleeps = 0;
};

class Records : public IHistoryRecorder {
public:
    Records() { SetHistoryRecorderOverride(this); }
    ~Records() override { SetHistoryRecorderOverride(nullptr); }
    bool Append(const OperationRecord& record, std::string&) override {
        results.push_back(record.result);
        return true;
    }
    std::vector<uint32_t> results;
};

class ReaderLockTest : public testing::Test {
protected:
    testsupport::ProcessGlobals m_globals;
    testsupport::TempProgramFolder m_folder;
    ActingClock m_clock;
};

TEST_F(ReaderLockTest, WaitsABoundedTimeForAnotherProcess) {
    OtherProcess other;
    ASSERT_TRUE(other.Held());
    platform::FolderLock lock;
    EXPECT_FALSE(LockReaders(lock));
    EXPECT_EQ(m_clock.Sleeps(),
              std::vector<uint32_t>(kReaderLockWaitMs / kReaderLockPollMs, kReaderLockPollMs));
}

TEST_F(ReaderLockTest, TakesTheReadersWhenTheOtherProcessLetsGo) {
    OtherProcess other;
    ASSERT_TRUE(other.Held());
    m_clock.actAt = 3;
    m_clock.act = [&other] { other.Release(); };
    platform::FolderLock lock;
    EXPECT_TRUE(LockReaders(lock));
    EXPECT_EQ(m_clock.Sleeps().size(), 3u);
}

// A program folder that cannot be locked at all (here: one that is gone) never holds an operation up.
TEST_F(ReaderLockTest, WithoutALockToTakeTheOperationGoesAhead) {
    platform::SetProgramFolderOverride(m_folder.File("gone"));
    platform::FolderLock lock;
    EXPECT_TRUE(LockReaders(lock));
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(m_clock.Sleeps().empty());
    platform::SetProgramFolderOverride(m_folder.Path());
}

// A write of the command line while another process works on the readers: it never runs, and the run
// and its record end with 41514.
TEST_F(ReaderLockTest, AnOperationThatCannotHaveTheReadersFailsWith41514) {
    Records records;
    CEepromInfo_USB dev;
    bool ran = false;
    RecordedOperation op{.tool = "cli", .operation = "write", .failureCode = [] { return g_dwErrorCode; }};
    {
        OtherProcess other;
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(RunRecordedOperation(dev, op,
                                       [&ran]() -> uint32_t {
                                           ran = true;
                                           return 1;
                                       }),
                  0u);
    }
    EXPECT_FALSE(ran);
    EXPECT_EQ(g_dwErrorCode, 41514u);
    EXPECT_EQ(records.results, std::vector<uint32_t>{41514});

    // Free again: the next operation runs.
    g_dwErrorCode = 0;
    m_clock.ClearSleeps();
    EXPECT_EQ(RunRecordedOperation(dev, op,
                                   [&ran]() -> uint32_t {
                                       ran = true;
                                       return 1;
                                   }),
              1u);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(m_clock.Sleeps().empty()) << "no wait when nobody holds the readers";
}

} // namespace
