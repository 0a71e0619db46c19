/*
 * Checks the dump writers that do not depend on POSIX behaviour. It covers the text format's
 * layout and the creation and replacement of files in both formats. It also checks refusal of an
 * empty name, null data or zero size, and failures that must leave no partial file and any
 * existing file as it was. Finally it checks PrepareOutputPath and SaveSilentDump, which create
 * missing folders before the dump is written and report any folder they cannot create.
 */
#include "model/SilentFiles.h"

#include "platform/FileSystem.h"
#include "tests/model/DumpFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using dumptest::Counting;
using dumptest::EntriesOf;
using dumptest::Write;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WorkingDirectory;

namespace {

// ---- Text dump format ------------------------------------------------------------------------------

struct TextCase {
    // Bytes in the dump, the expected text length, and the expected number of "\r\n" pairs.
    size_t size;
    size_t length;
    size_t lineBreaks;
};

class TextDumpLengthTest : public testing::TestWithParam<TextCase> {};

// Each byte becomes two hex digits and a space, and lines of 16 bytes are joined by "\r\n". Length
// is therefore 3 × size + 2 × breaks, with breaks = (size − 1) / 16. For example, 17 bytes give 51
// + 2 = 53, and 512 give 1536 + 62 = 1598.
TEST_P(TextDumpLengthTest, ThreeCharactersPerByteAndBreaksBetweenLines) {
    const TextCase& c = GetParam();
    std::vector<uint8_t> data = Counting(c.size);
    std::string text = FormatTextDump(data.data(), data.size());
    EXPECT_EQ(text.size(), c.length);
    size_t breaks = 0;
    // The search resumes two characters past each match, so every pair is counted once.
    for (size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 2))
        ++breaks;
    EXPECT_EQ(breaks, c.lineBreaks);
    // The dump ends with the last byte's space and never with a line break, even when the size is
    // a multiple of 16.
    EXPECT_EQ(text.back(), ' ');
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextDumpLengthTest,
                         testing::Values(TextCase{1, 3, 0}, TextCase{15, 45, 0}, TextCase{16, 48, 0},
                                         TextCase{17, 53, 1}, TextCase{32, 98, 1}, TextCase{128, 398, 7},
                                         TextCase{512, 1598, 31}));

// The first line holds 16 bytes, 00 to 0F, then the break, then the remaining four bytes, each
// still followed by a space.
TEST(TextDumpTest, TwentyBytesByteForByte) {
    std::vector<uint8_t> data = Counting(20);
    EXPECT_EQ(FormatTextDump(data.data(), data.size()),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n10 11 12 13 ");
}

// Digits are upper case, and 0x0C keeps its leading zero.
TEST(TextDumpTest, UpperCaseHexDigits) {
    const uint8_t data[] = {0xAB, 0xFF, 0x0C, 0xD0};
    EXPECT_EQ(FormatTextDump(data, sizeof(data)), "AB FF 0C D0 ");
}

// ---- Writing ---------------------------------------------------------------------------------------

class WriteFileTest : public testing::TestWithParam<DumpFormat> {
protected:
    std::string Expected(const std::vector<uint8_t>& data) const {
        return GetParam() == DumpFormat::kText ? FormatTextDump(data.data(), data.size())
                                               : std::string(data.begin(), data.end());
    }

    TempDir m_dir;
    std::vector<uint8_t> m_data = Counting(200);
};

TEST_P(WriteFileTest, CreatesNewFile) {
    ASSERT_TRUE(Write(GetParam(), m_dir.File("out.bin"), m_data));
    EXPECT_EQ(m_dir.Read("out.bin"), Expected(m_data));
    EXPECT_EQ(EntriesOf(m_dir), std::set<std::string>{"out.bin"});
}

TEST_P(WriteFileTest, ReplacesExistingFile) {
    m_dir.Write("out.bin", std::string(1000, 'x'));
    ASSERT_TRUE(Write(GetParam(), m_dir.File("out.bin"), m_data));
    EXPECT_EQ(m_dir.Read("out.bin"), Expected(m_data));
    EXPECT_EQ(EntriesOf(m_dir), std::set<std::string>{"out.bin"});
}

// WriteTxtFile and WriteBinFile share one signature, so either can be picked at run time. All
// three refusals must leave the old file's content as it was, and a null reason pointer is
// accepted.
TEST_P(WriteFileTest, RefusesEmptyPathNullDataAndZeroSize) {
    m_dir.Write("out.bin", "old");
    std::string path = m_dir.File("out.bin");
    bool text = GetParam() == DumpFormat::kText;
    auto write = text ? WriteTxtFile : WriteBinFile;
    std::string why;
    EXPECT_FALSE(write("", m_data.size(), m_data.data(), &why));
    EXPECT_EQ(why, "no file name was given");
    EXPECT_FALSE(write(path, m_data.size(), nullptr, &why));
    EXPECT_EQ(why, path + ": there is nothing to write");
    EXPECT_FALSE(write(path, 0, m_data.data(), nullptr));
    EXPECT_EQ(m_dir.Read("out.bin"), "old");
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFileTest, testing::Values(DumpFormat::kBinary, DumpFormat::kText));

// A write that fails leaves no partial file, and an existing file as it was.
struct FailureCase {
    const char* name;
    DumpFormat format;
    // Prepares the folder and gives the path to write.
    std::function<std::string(const TempDir&)> setUp;
    // The folder's full listing after the failure.
    std::set<std::string> entriesAfter;
    // File whose content must be unchanged ("" for none).
    std::string unchangedFile;
    // What the failure says after the file's name.
    std::string reason;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class WriteFailureTest : public testing::TestWithParam<FailureCase> {};

// One reason covers both a parent that is missing or not a folder and a folder standing at the
// target's name.
const std::string kNoFolder = "its folder is missing or is not a folder, or a folder has its name";

TEST_P(WriteFailureTest, FailsWithoutPartialFile) {
    const FailureCase& c = GetParam();
    TempDir dir;
    std::string path = c.setUp(dir);
    // Read before the write so the case can prove it unchanged afterwards.
    std::string before = c.unchangedFile.empty() ? "" : dir.Read(c.unchangedFile);
    std::vector<uint8_t> data = Counting(300);
    std::string why;
    EXPECT_FALSE(Write(c.format, path, data, &why));
    EXPECT_EQ(why, path + ": " + c.reason);
    EXPECT_EQ(EntriesOf(dir), c.entriesAfter);
    if (!c.unchangedFile.empty()) {
        EXPECT_EQ(dir.Read(c.unchangedFile), before);
    }
}

// The parent of the target is a regular file, which must keep its content.
std::string FileInTheWay(const TempDir& dir) {
    dir.Write("plain", "not a folder");
    return dir.File("plain/out.bin");
}

// A folder stands at the target's name and must be the only entry left.
std::string FolderAsTarget(const TempDir& dir) {
    std::filesystem::create_directory(dir.File("out.bin"));
    return dir.File("out.bin");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFailureTest,
    testing::Values(
        FailureCase{"NotADirectoryBinary", DumpFormat::kBinary, FileInTheWay, {"plain"}, "plain", kNoFolder},
        FailureCase{"NotADirectoryText", DumpFormat::kText, FileInTheWay, {"plain"}, "plain", kNoFolder},
        FailureCase{"FolderAsTarget", DumpFormat::kBinary, FolderAsTarget, {"out.bin"}, "", kNoFolder}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- Output path -----------------------------------------------------------------------------------

TEST(PrepareOutputPathTest, CreatesMissingFoldersOfAbsolutePath) {
    // For an absolute path, every missing folder is created, but the path itself is left unchanged
    // and the file is not created.
    TempDir dir;
    std::string path = dir.File("a/b/c/out.bin");
    ASSERT_TRUE(PrepareOutputPath(path));
    EXPECT_EQ(path, dir.File("a/b/c/out.bin"));
    EXPECT_TRUE(platform::IsDirectory(dir.File("a/b/c")));
    EXPECT_FALSE(platform::FileExists(path));
}

// The message names the first folder that cannot be made, "plain", rather than the deeper
// "plain/sub". The path is left unchanged on failure.
TEST(PrepareOutputPathTest, ReportsTheFolderThatCannotBeCreated) {
    TempDir dir;
    dir.Write("plain", "not a folder");
    std::string path = dir.File("plain/sub/out.bin");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PrepareOutputPath(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Create Directory (" + dir.File("plain") + ") : Failed !\n");
    EXPECT_EQ(path, dir.File("plain/sub/out.bin"));
}

// Missing folders of a relative path are created below the working directory before the text dump
// is written.
TEST(SaveSilentDumpTest, RelativeTextDumpWithMissingFolders) {
    TempDir dir;
    WorkingDirectory cwd(dir.Path());
    std::vector<uint8_t> data = Counting(16);
    ASSERT_TRUE(SaveSilentDump("dumps/efuse.txt", DumpFormat::kText, data.data(), data.size()));
    EXPECT_EQ(dir.Read("dumps/efuse.txt"), FormatTextDump(data.data(), data.size()));
}

// A folder that cannot be created fails the dump: stderr gets the "Create Directory" line, and the
// reason names the blocking folder. An empty name fails with its own reason, and the regular file
// in the way keeps its content.
TEST(SaveSilentDumpTest, FolderThatCannotBeCreatedFailsTheDump) {
    TempDir dir;
    dir.Write("plain", "not a folder");
    std::vector<uint8_t> data = Counting(16);
    testing::internal::CaptureStderr();
    std::string why;
    EXPECT_FALSE(
        SaveSilentDump(dir.File("plain/x/out.bin"), DumpFormat::kBinary, data.data(), data.size(), &why));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Create Directory ("), std::string::npos);
    EXPECT_EQ(why, dir.File("plain") + ": the folder cannot be created");
    EXPECT_FALSE(SaveSilentDump("", DumpFormat::kBinary, data.data(), data.size(), &why));
    EXPECT_EQ(why, "no file name was given");
    EXPECT_EQ(dir.Read("plain"), "not a folder");
}

} // namespace
