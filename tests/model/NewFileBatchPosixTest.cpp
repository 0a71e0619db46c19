// The batch of new files: nothing appears under its name before the batch is flushed, a batch left
// uncommitted leaves nothing behind, and existing files are written at once by the dumps' writer.
#include "model/NewFileBatch.h"
#include "tests/model/DumpFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using dumptest::Counting;
using dumptest::EntriesOf;
using testsupport::TempDir;

namespace {

// Copies the characters without a terminating zero, so "first" gives five bytes.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Before Commit, every entry in the folder must start with a dot, so pending data sits only under
// hidden names until the batch is flushed.
TEST(NewFileBatchTest, FilesGetTheirNamesOnlyWhenCommitted) {
    TempDir dir;
    CNewFileBatch batch;
    ASSERT_TRUE(batch.Add(dir.File("0001.bin"), Bytes("first")));
    ASSERT_TRUE(batch.Add(dir.File("0002.bin"), Counting(512)));
    for (const std::string& name : EntriesOf(dir))
        EXPECT_TRUE(name.starts_with(".")) << name << " appeared before the batch was flushed";

    // Commit moves both files under their requested names and leaves no dot-named entry behind, as
    // the exact set shows.
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"0001.bin", "0002.bin"}));
    EXPECT_EQ(dir.Read("0001.bin"), "first");
    const std::vector<uint8_t> counting = Counting(512);
    EXPECT_EQ(dir.Read("0002.bin"), std::string(counting.begin(), counting.end()));
}

// The batch goes out of scope without Commit, and its destructor must then remove every pending
// file.
TEST(NewFileBatchTest, AnUncommittedBatchLeavesNothingBehind) {
    TempDir dir;
    {
        CNewFileBatch batch;
        ASSERT_TRUE(batch.Add(dir.File("0001.bin"), Bytes("first")));
        ASSERT_TRUE(batch.Add(dir.File("units/0002.bin"), Bytes("second")));
    }
    // The folder that Add made stays; no file, temporary or named, does.
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"units"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("units")));
}

// With a capacity of 2, the first two files must carry their names by the time the third Add
// returns, while the third waits for Commit.
TEST(NewFileBatchTest, AFullBatchIsCommittedAsItFills) {
    TempDir dir;
    CNewFileBatch batch(2);
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        ASSERT_TRUE(batch.Add(dir.File(name), Bytes(name)));
    const std::set<std::string> entries = EntriesOf(dir);
    EXPECT_TRUE(entries.contains("1.bin") && entries.contains("2.bin"));
    EXPECT_FALSE(entries.contains("3.bin"));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(dir.Read("3.bin"), "3.bin");
}

// The target already exists, so the new content must be visible straight after Add, with no extra
// entry left in the folder.
TEST(NewFileBatchTest, AnExistingFileIsReplacedAtOnce) {
    TempDir dir;
    dir.Write("0001.bin", "old content");
    CNewFileBatch batch;
    ASSERT_TRUE(batch.Add(dir.File("0001.bin"), Bytes("new")));
    EXPECT_EQ(dir.Read("0001.bin"), "new");
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"0001.bin"}));
}

// Add refuses two cases: a path whose parent is a regular file, and empty data. Neither refusal
// may leave anything behind, and Commit still succeeds with nothing pending.
TEST(NewFileBatchTest, RefusesWhatCannotBeWritten) {
    TempDir dir;
    dir.Write("file", "a file where a folder is expected");
    CNewFileBatch batch;
    EXPECT_FALSE(batch.Add(dir.File("file/0001.bin"), Bytes("x")));
    EXPECT_FALSE(batch.Add(dir.File("0001.bin"), {}));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"file"}));
}

} // namespace
