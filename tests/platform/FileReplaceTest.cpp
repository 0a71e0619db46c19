// The one file-replace routine and the batch of new files, on both systems.
#include "platform/FileReplace.h"

#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

using platform::WriteError;
using testsupport::TempDir;

namespace {

std::set<std::string> EntriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(ReplaceFileContent, WritesANewFileAndReplacesAnOldOne) {
    TempDir dir;
    // Covers creating, growing and emptying the file; the entry set shows that no temporary file
    // stays behind.
    ASSERT_EQ(platform::ReplaceFileContent(dir.File("out.bin"), "first"), WriteError::kNone);
    EXPECT_EQ(dir.Read("out.bin"), "first");
    ASSERT_EQ(platform::ReplaceFileContent(dir.File("out.bin"), "second, longer"), WriteError::kNone);
    EXPECT_EQ(dir.Read("out.bin"), "second, longer");
    ASSERT_EQ(platform::ReplaceFileContent(dir.File("out.bin"), ""), WriteError::kNone);
    EXPECT_EQ(dir.Read("out.bin"), "");
    EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string>{"out.bin"});
}

// A name may use up the 255 bytes of a file name; the temporary file beside it must still fit.
TEST(ReplaceFileContent, TakesTheLongestFileName) {
    std::string twoByteCharacters;
    // 127 two-byte characters plus "b" make 255 bytes in 128 characters, so the limit tested is in
    // bytes.
    for (int i = 0; i < 127; ++i)
        twoByteCharacters += "\xC3\xA9"; // U+00E9
    for (const std::string& name : {std::string(255, 'a'), twoByteCharacters + "b"}) {
        TempDir dir;
        ASSERT_EQ(platform::ReplaceFileContent(dir.File(name), "first"), WriteError::kNone);
        ASSERT_EQ(platform::ReplaceFileContent(dir.File(name), "second"), WriteError::kNone);
        const std::string second = "second";
        EXPECT_EQ(platform::ReadWholeFile(dir.File(name)),
                  std::vector<uint8_t>(second.begin(), second.end()));
        // Only the name itself is left, so the temporary file of each write is gone.
        EXPECT_EQ(platform::FindFiles(dir.Path(), "*"), std::vector<std::string>{name});
    }
}

struct RefusedCase {
    const char* name;
    // Prepares the folder and gives the path to write.
    std::function<std::string(const TempDir&)> setUp;
    // The error ReplaceFileContent must return.
    WriteError error;
};

// Each refused path is a folder problem: a missing parent, a parent that is a regular file, or a
// folder in the file's place.
const RefusedCase kRefusedCases[] = {
    {"MissingFolder", [](const TempDir& dir) { return dir.File("missing/out.bin"); }, WriteError::kFolder},
    {"FileWhereAFolderIsExpected",
     [](const TempDir& dir) {
         dir.Write("file", "in the way");
         return dir.File("file/out.bin");
     },
     WriteError::kFolder},
    {"FolderWhereTheFileGoes",
     [](const TempDir& dir) {
         platform::CreateDirectories(dir.File("out.bin"));
         return dir.File("out.bin");
     },
     WriteError::kFolder},
};

class ReplaceRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(ReplaceRefused, SaysWhyAndLeavesNothingBehind) {
    TempDir dir;
    const std::string path = GetParam().setUp(dir);
    // Taken after setUp, so the files setUp made count as already there and only new leftovers
    // fail the test.
    const std::set<std::string> before = EntriesOf(dir.Path());
    EXPECT_EQ(platform::ReplaceFileContent(path, "content"), GetParam().error);
    EXPECT_EQ(EntriesOf(dir.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReplaceRefused, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(NewFileBatch, NamesAppearOnlyWhenCommitted) {
    TempDir dir;
    platform::NewFileBatch batch;
    ASSERT_EQ(batch.Add(dir.File("1.bin"), "one"), WriteError::kNone);
    ASSERT_EQ(batch.Add(dir.File("2.bin"), "two"), WriteError::kNone);
    // Both names are new, so both stay pending until Commit.
    EXPECT_EQ(batch.PendingCount(), 2u);
    for (const std::string& name : EntriesOf(dir.Path()))
        EXPECT_TRUE(name.starts_with(".") && name.ends_with(".tmp")) << name;
    ASSERT_EQ(batch.Commit(), WriteError::kNone);
    EXPECT_EQ(batch.PendingCount(), 0u);
    EXPECT_EQ(EntriesOf(dir.Path()), (std::set<std::string>{"1.bin", "2.bin"}));
    EXPECT_EQ(dir.Read("2.bin"), "two");
}

TEST(NewFileBatch, AnUncommittedBatchLeavesNothingAndAnExistingFileIsWrittenAtOnce) {
    TempDir dir;
    dir.Write("old.bin", "old");
    {
        platform::NewFileBatch batch;
        ASSERT_EQ(batch.Add(dir.File("new.bin"), "new"), WriteError::kNone);
        ASSERT_EQ(batch.Add(dir.File("old.bin"), "replaced"), WriteError::kNone);
        // Only new.bin is pending: old.bin already existed and was written by Add itself.
        EXPECT_EQ(batch.PendingCount(), 1u);
        EXPECT_EQ(dir.Read("old.bin"), "replaced");
    }
    // The batch ended without Commit, so new.bin's temporary file is gone and new.bin never
    // appeared.
    EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string>{"old.bin"});
}

TEST(NewFileBatch, AFileThatCannotBeWrittenFailsTheAdd) {
    TempDir dir;
    dir.Write("file", "in the way");
    platform::NewFileBatch batch;
    EXPECT_EQ(batch.Add(dir.File("file/1.bin"), "one"), WriteError::kFolder);
    // The failed Add left nothing pending, so Commit has nothing to do and succeeds.
    EXPECT_EQ(batch.Commit(), WriteError::kNone);
    EXPECT_EQ(EntriesOf(dir.Path()), std::set<std::string>{"file"});
}

// A run killed while it wrote leaves its temporary file behind; the next write into that folder removes
// it, and nothing else. No system gives a process the id 999999999: Linux keeps ids below 2^22, Windows
// gives multiples of 4.
struct StaleCase {
    const char* name;
    std::function<WriteError(const std::string& path)> write;
};

const StaleCase kStaleCases[] = {
    {"Replace", [](const std::string& path) { return platform::ReplaceFileContent(path, "new"); }},
    {"Batch",
     [](const std::string& path) {
         platform::NewFileBatch batch;
         const WriteError added = batch.Add(path, "new");
         // An error from Add is returned without committing.
         return added != WriteError::kNone ? added : batch.Commit();
     }},
};

class StaleTemporaryFiles : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleTemporaryFiles, OfAnEndedProcessGoWhenTheFolderIsWrittenNext) {
    TempDir dir;
    // Names that do not match a killed run's temporary file: no leading dot, no pid and counter, a
    // pid that is not digits, no file name, a counter that is not digits, and the right parts
    // without the leading dot.
    const std::set<std::string> others = {"notes.tmp",
                                          ".notes.tmp",
                                          ".out.bin.abc.0.tmp",
                                          ".999999999.0.tmp",
                                          ".out.bin.999999999.x.tmp",
                                          "out.bin.999999999.0.tmp"};
    for (const std::string& name : others)
        dir.Write(name, "not a temporary file of an ended run");
    dir.Write(".out.bin.999999999.0.tmp", "left by a killed run");
    // A different file name with a space and a two-digit counter shows that removal is not limited
    // to the file being written.
    dir.Write(".image 7.bin.999999999.12.tmp", "left by a killed run");
    ASSERT_EQ(GetParam().write(dir.File("out.bin")), WriteError::kNone);
    std::set<std::string> expected = others;
    expected.insert("out.bin");
    // Both killed-run files are gone, while every other name and out.bin remain.
    EXPECT_EQ(EntriesOf(dir.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, StaleTemporaryFiles, testing::ValuesIn(kStaleCases),
                         [](const testing::TestParamInfo<StaleCase>& info) { return info.param.name; });

} // namespace
