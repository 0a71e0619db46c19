/*
 * Exercises the platform layer through temporary folders and literal inputs: file listing,
 * directory creation, read-only bits, whole-file reads and writes, text conversions, the fake
 * clock and library loading.
 */
#include "platform/Clock.h"
#include "platform/DynamicLibrary.h"
#include "platform/FakeClock.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::TempDir;

TEST(FindFiles, CaseInsensitiveExtensionSortedRegularFilesOnly) {
    TempDir dir;
    for (const char* name : {"b.ini", "A.INI", "c.Ini", "fw.bin", "x.ini.txt", "config.ini"})
        dir.Write(name, "x");
    platform::CreateDirectories(dir.File("dir.ini"));
    EXPECT_EQ(platform::FindFiles(dir.Path(), "*.ini"),
              (std::vector<std::string>{"A.INI", "b.ini", "c.Ini", "config.ini"}));
    EXPECT_EQ(platform::FindFiles(dir.Path(), "*.BIN"), (std::vector<std::string>{"fw.bin"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(platform::FindFiles(dir.File("missing"), "*.ini").empty());
}

TEST(CreateDirectories, CreatesNestedAndFailsBelowAFile) {
    TempDir dir;
    EXPECT_TRUE(platform::CreateDirectories(dir.File("a/b/c")));
    EXPECT_TRUE(platform::IsDirectory(dir.File("a/b/c")));
    dir.Write("file", "x");
    // A path below a regular file cannot become a directory, so the call reports false.
    EXPECT_FALSE(platform::CreateDirectories(dir.File("file/sub")));
}

TEST(ReadOnly, ClearAddsOwnerWrite) {
    TempDir dir;
    dir.Write("f", "x");
    // Mode 0444 leaves only read permission, so the file starts read-only; clearing it must make
    // IsReadOnly false.
    ASSERT_EQ(chmod(dir.File("f").c_str(), 0444), 0);
    EXPECT_TRUE(platform::IsReadOnly(dir.File("f")));
    EXPECT_TRUE(platform::ClearReadOnly(dir.File("f")));
    EXPECT_FALSE(platform::IsReadOnly(dir.File("f")));
}

TEST(WholeFile, WriteFailsOnFullDeviceAndNonFolder) {
    TempDir dir;
    uint8_t data[4] = {1, 2, 3, 4};
    // /dev/full opens but fails every write as out of space, so the write must report that failure
    // rather than success.
    EXPECT_FALSE(platform::WriteWholeFile("/dev/full", data, sizeof(data)));
    dir.Write("file", "x");
    EXPECT_FALSE(platform::WriteWholeFile(dir.File("file/sub.bin"), data, sizeof(data)));
    EXPECT_TRUE(platform::WriteWholeFile(dir.File("ok.bin"), data, sizeof(data)));
    auto back = platform::ReadWholeFile(dir.File("ok.bin"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Reading a directory yields no contents.
    EXPECT_FALSE(platform::ReadWholeFile(dir.Path()));
}

TEST(WholeFile, ReadExactlyTakesOnlyAFileOfThatSize) {
    TempDir dir;
    // A UTF-8 name with a character outside every ANSI code page's ASCII part.
    const std::string name = dir.File("image-\xC3\xA9.bin");
    dir.Write("image-\xC3\xA9.bin", "abcd");
    EXPECT_EQ(platform::RegularFileSize(name), std::optional<uint64_t>(4));
    EXPECT_FALSE(platform::RegularFileSize(dir.Path()));
    EXPECT_FALSE(platform::RegularFileSize(dir.File("missing.bin")));
    struct Case {
        size_t size;
        bool read;
    } cases[] = {{4, true}, {3, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> data(c.size, '-');
        EXPECT_EQ(platform::ReadFileExactly(name, data.data(), data.size()), c.read);
        if (c.read) {
            EXPECT_EQ(std::string(data.begin(), data.end()), "abcd");
        }
    }
    char none = 0;
    // A zero-byte read still fails when the file is missing, so the result does not rest on the
    // count alone.
    EXPECT_FALSE(platform::ReadFileExactly(dir.File("missing.bin"), &none, 0));
}

TEST(Text, Conversions) {
    EXPECT_EQ(platform::StrPrintf("%04X-%s", 0xAB, "x"), "00AB-x");
    EXPECT_EQ(platform::IniBytesToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // Bytes that are not valid UTF-8 are read as Windows-1252: 0xE9 becomes C3 A9 and 0x80 becomes
    // the euro sign E2 82 AC.
    EXPECT_EQ(platform::IniBytesToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(platform::Latin1ToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(platform::Utf8ToLatin1("caf\xC3\xA9"), "caf\xE9");
    // Nothing stands in for a character Latin-1 lacks, or for bytes that are not UTF-8.
    EXPECT_EQ(platform::Utf8ToLatin1("\xC3\xA9\xE2\x82\xAC"), std::nullopt);
    // A lone 0xE9 is not valid UTF-8, so there is nothing to convert.
    EXPECT_EQ(platform::Utf8ToLatin1("\xE9"), std::nullopt);
    // Counts code points, not bytes: a (1 byte), é (2) and € (3) make 3. LeftChars keeps whole
    // characters, so 2 characters here are 3 bytes.
    EXPECT_EQ(platform::CharCount("a\xC3\xA9\xE2\x82\xAC"), 3u);
    EXPECT_EQ(platform::LeftChars("a\xC3\xA9\xE2\x82\xAC", 2), "a\xC3\xA9");
    // The 4-byte UTF-8 character needs a surrogate pair in UTF-16, so the round trip checks pairs
    // as well.
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16("x\xF0\x9F\x98\x80")), "x\xF0\x9F\x98\x80");
}

TEST(FakeClock, RecordsSleepsAndRestoresRealClock) {
    platform::IClock* before = &platform::Clock();
    {
        // While in scope, the fake clock replaces the process clock, starting at 500. Each Sleep
        // advances the tick count instead of waiting, so it reads 500+128+1024 = 1652.
        platform::FakeClock clock(500);
        platform::Sleep(128);
        platform::Sleep(1024);
        EXPECT_EQ(platform::GetTickCount(), 500u + 128 + 1024);
        EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{128, 1024}));
    }
    // Leaving the scope restores the clock object that was in place before.
    EXPECT_EQ(&platform::Clock(), before);
}

TEST(DynamicLibrary, LoadsOnlyAbsolutePaths) {
    // A bare name is refused even though the system loader could resolve it.
    EXPECT_EQ(platform::LoadLibraryFile("libc.so.6"), nullptr);
    EXPECT_EQ(platform::LoadLibraryFile("/nonexistent/libx.so"), nullptr);
    // A null handle gives null or false instead of being passed to the loader.
    EXPECT_EQ(platform::FindExport(nullptr, "malloc"), nullptr);
    EXPECT_FALSE(platform::FreeLibraryFile(nullptr));
}
