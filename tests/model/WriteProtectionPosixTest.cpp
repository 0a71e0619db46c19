// Dumps and INI files over a file the user may not write, and over a file with other hard links. Root
// may write every file, so the writes run in a child process that dropped its privileges.
#include "model/IniFile.h"
#include "model/NewFileBatch.h"
#include "tests/model/DumpFiles.h"
#include "tests/support/AsUserPosix.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using dumptest::Counting;
using dumptest::EntriesOf;
using testsupport::RunAsUser;
using testsupport::TempDir;

namespace {

// A named writer under test; write returns whether it reports the file as written.
struct ProtectedCase {
    const char* name;
    std::function<bool(const std::string&)> write;
};

// Who writes: a user without privileges, or the user running the tests (root in CI), whom a file
// without any write permission bit stops as well.
enum class Writer { kUnprivileged, kTestUser };

class WriteProtectedFile : public testing::TestWithParam<std::tuple<ProtectedCase, Writer>> {};

TEST_P(WriteProtectedFile, IsRefusedAndLeftAsItWas) {
    const auto& [writer, who] = GetParam();
    TempDir dir;
    // The folder would take a temporary file, so only the file's own protection can stop the write.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    const std::string old = "[Old]\nkeep=1\n\n";
    dir.Write("target", old);
    // 0444 clears every write bit. The test expects even a root test user, whom the kernel would
    // let write, to be refused.
    ASSERT_EQ(chmod(dir.File("target").c_str(), 0444), 0);
    struct stat before;
    // Inode and mode are kept to prove later that the file was neither replaced nor changed.
    ASSERT_EQ(stat(dir.File("target").c_str(), &before), 0);

    // The test user writes directly. RunAsUser gives no value when privileges cannot be dropped,
    // which leads to the skip below.
    std::optional<bool> written = who == Writer::kTestUser
                                      ? std::optional<bool>(writer.write(dir.File("target")))
                                      : RunAsUser([&] { return writer.write(dir.File("target")); });
    if (!written)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_FALSE(*written) << "a write-protected file must not be reported as written";
    EXPECT_EQ(dir.Read("target"), old);
    struct stat after;
    ASSERT_EQ(stat(dir.File("target").c_str(), &after), 0);
    // A rename of a new file over the target would show up here as a new inode.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Only target remains, so the refused write left no temporary file behind.
    EXPECT_EQ(EntriesOf(dir), std::set<std::string>{"target"});
}

// Writes one entry into a fresh CIniFile bound to path and returns what Save reports.
bool SaveIni(const std::string& path) {
    CIniFile ini(path);
    ini.SetEntry("New", "key", "value");
    return ini.Save();
}

// A 64-byte image from the dump test helpers, shared by every writer below.
const std::vector<uint8_t> kImage = Counting(64);

bool SaveSerialImage(const std::string& path) {
    CNewFileBatch batch;
    // Commit runs only when Add succeeded.
    return batch.Add(path, kImage) && batch.Commit();
}

// Each writer runs once as an unprivileged user and once as the test user, ten tests in all.
const ProtectedCase kProtectedWriters[] = {
    {"BinaryDump", [](const std::string& path) { return WriteBinFile(path, kImage.size(), kImage.data()); }},
    {"TextDump", [](const std::string& path) { return WriteTxtFile(path, kImage.size(), kImage.data()); }},
    {"SilentDump",
     [](const std::string& path) {
         return SaveSilentDump(path, DumpFormat::kBinary, kImage.data(), kImage.size());
     }},
    {"IniSave", SaveIni},
    {"SerialImage", SaveSerialImage},
};

INSTANTIATE_TEST_SUITE_P(Writers, WriteProtectedFile,
                         testing::Combine(testing::ValuesIn(kProtectedWriters),
                                          testing::Values(Writer::kUnprivileged, Writer::kTestUser)),
                         [](const testing::TestParamInfo<WriteProtectedFile::ParamType>& info) {
                             // Test names join the case name and the writer, e.g.
                             // IniSave_ByTestUser.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Writer::kTestUser ? "_ByTestUser"
                                                                                  : "_ByUnprivilegedUser");
                         });

TEST(WriteUnprotectedFile, StillReplacesAFileTheUserMayWrite) {
    TempDir dir;
    // The folder and the file are open to all, so the unprivileged writer may both create a
    // temporary file and write the target.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    dir.Write("target", "old");
    ASSERT_EQ(chmod(dir.File("target").c_str(), 0666), 0);
    std::optional<bool> written =
        RunAsUser([&] { return WriteBinFile(dir.File("target"), kImage.size(), kImage.data()); });
    if (!written)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_TRUE(*written);
    EXPECT_EQ(dir.Read("target"), std::string(kImage.begin(), kImage.end()));
}

// A writer together with the exact content it must leave in the file.
struct LinkedCase {
    const char* name;
    std::function<bool(const std::string&)> write;
    std::string expected;
};

class HardLinkedFile : public testing::TestWithParam<LinkedCase> {};

TEST_P(HardLinkedFile, StaysOneFileWithTheNewContent) {
    TempDir dir;
    dir.Write("first", "old content");
    // second is a hard link to first: one inode with two names.
    ASSERT_EQ(link(dir.File("first").c_str(), dir.File("second").c_str()), 0);
    ASSERT_TRUE(GetParam().write(dir.File("first")));
    struct stat first, second;
    ASSERT_EQ(stat(dir.File("first").c_str(), &first), 0);
    ASSERT_EQ(stat(dir.File("second").c_str(), &second), 0);
    // The same inode and a link count of 2 show the file was written in place; renaming a new file
    // over first would have split the two names.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_nlink, 2u);
    // Reading through the other name shows the new content.
    EXPECT_EQ(dir.Read("second"), GetParam().expected);
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"first", "second"}));
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HardLinkedFile,
    testing::Values(
        LinkedCase{"BinaryDump",
                   [](const std::string& path) { return WriteBinFile(path, kImage.size(), kImage.data()); },
                   std::string(kImage.begin(), kImage.end())},
        LinkedCase{"TextDump",
                   [](const std::string& path) { return WriteTxtFile(path, kImage.size(), kImage.data()); },
                   FormatTextDump(kImage.data(), kImage.size())},
        LinkedCase{"IniSave", SaveIni, "[New]\nkey=value\n\n"}),
    [](const testing::TestParamInfo<LinkedCase>& info) { return info.param.name; });

// A replaced file keeps its owner, group and permissions, whoever replaces it: root over a user's file
// (that user must still read it), a user over root's file that everyone may write.
struct OwnerCase {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    // Whether root writes the file itself, or an unprivileged user through RunAsUser.
    bool writtenByRoot;
};

// Root writing kNobody's file, root writing a root-owned file of group kNoGroup, and an
// unprivileged user writing root's 0666 file.
const OwnerCase kOwnerCases[] = {
    {"RootOverNobodysFile", testsupport::kNobody, testsupport::kNoGroup, 0640, true},
    {"RootOverGroupFile", 0, testsupport::kNoGroup, 0660, true},
    {"NobodyOverRootsSharedFile", 0, 0, 0666, false},
};

const LinkedCase kOwnerWriters[] = {
    {"BinaryDump", [](const std::string& path) { return WriteBinFile(path, kImage.size(), kImage.data()); },
     std::string(kImage.begin(), kImage.end())},
    {"TextDump", [](const std::string& path) { return WriteTxtFile(path, kImage.size(), kImage.data()); },
     FormatTextDump(kImage.data(), kImage.size())},
    {"IniSave", SaveIni, "[New]\nkey=value\n\n"},
    {"SerialImage", SaveSerialImage, std::string(kImage.begin(), kImage.end())},
};

// Each owner case runs with each of the four writers, twelve tests in all.
class ReplacedFileOwner : public testing::TestWithParam<std::tuple<OwnerCase, LinkedCase>> {};

TEST_P(ReplacedFileOwner, StaysWithTheFile) {
    const auto& [owner, writer] = GetParam();
    // chown to another owner needs root, so every case is skipped otherwise.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the file another owner";
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    dir.Write("target", "old content");
    const std::string path = dir.File("target");
    ASSERT_EQ(chown(path.c_str(), owner.owner, owner.group), 0);
    ASSERT_EQ(chmod(path.c_str(), owner.mode), 0);

    std::optional<bool> written = owner.writtenByRoot ? std::optional<bool>(writer.write(path))
                                                      : RunAsUser([&] { return writer.write(path); });
    // Unlike the other suites, a missing unprivileged user fails this test instead of skipping it.
    ASSERT_TRUE(written.has_value()) << "cannot run as an unprivileged user here";
    EXPECT_TRUE(*written);
    EXPECT_EQ(dir.Read("target"), writer.expected);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner.owner);
    EXPECT_EQ(after.st_gid, owner.group);
    // The mask drops the file-type bits from st_mode and keeps the permission, set-id and sticky
    // bits.
    EXPECT_EQ(after.st_mode & 07777, owner.mode);
    EXPECT_EQ(EntriesOf(dir), std::set<std::string>{"target"});
}

INSTANTIATE_TEST_SUITE_P(Writers, ReplacedFileOwner,
                         testing::Combine(testing::ValuesIn(kOwnerCases), testing::ValuesIn(kOwnerWriters)),
                         [](const testing::TestParamInfo<ReplacedFileOwner::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// A symbolic link in a shared folder is followed only where the kernel's own rule of such folders would
// follow it: in a sticky world-writable folder, a link of the writer or of the folder's owner.
struct SharedLinkCase {
    const char* name;
    // 01777 makes the shared folder sticky and world-writable; 0777 makes it world-writable only.
    mode_t folderMode;
    // Whether root hands the folder to kNobody.
    bool folderOfNobody;
    // Whether root hands the link itself to kNobody.
    bool linkOfNobody;
    // Whether the write must go through the link to the victim.
    bool followed;
};

// In the planted case the link belongs to kNobody, who is neither the writer nor the folder's
// owner, so a sticky folder stops it. Without the sticky bit, the same link is followed.
const SharedLinkCase kSharedLinkCases[] = {
    {"PlantedInStickyFolder", 01777, false, true, false},
    {"OwnLinkInStickyFolder", 01777, false, false, true},
    {"FolderOwnersLinkInStickyFolder", 01777, true, true, true},
    {"PlantedInFolderWithoutStickyBit", 0777, false, true, true},
};

class LinkInSharedFolder : public testing::TestWithParam<std::tuple<SharedLinkCase, LinkedCase>> {};

TEST_P(LinkInSharedFolder, IsFollowedOnlyWhereTheKernelWould) {
    const auto& [link, writer] = GetParam();
    // Without root, only OwnLinkInStickyFolder runs; the other three cases are skipped.
    if ((link.folderOfNobody || link.linkOfNobody) && geteuid() != 0)
        GTEST_SKIP() << "only root can give the link or the folder another owner";
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("shared").c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, so chmod sets the exact mode, sticky bit included.
    ASSERT_EQ(chmod(dir.File("shared").c_str(), link.folderMode), 0);
    if (link.folderOfNobody) {
        ASSERT_EQ(chown(dir.File("shared").c_str(), testsupport::kNobody, testsupport::kNoGroup), 0);
    }
    dir.Write("victim", "the victim's content");
    ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("shared/dump.bin").c_str()), 0);
    if (link.linkOfNobody) {
        // lchown changes the owner of the link itself, not of the victim it points to.
        ASSERT_EQ(lchown(dir.File("shared/dump.bin").c_str(), testsupport::kNobody, testsupport::kNoGroup),
                  0);
    }

    // The writer reports success exactly when the link is to be followed.
    EXPECT_EQ(writer.write(dir.File("shared/dump.bin")), link.followed);
    EXPECT_EQ(dir.Read("victim"), link.followed ? writer.expected : "the victim's content");
    struct stat st;
    ASSERT_EQ(lstat(dir.File("shared/dump.bin").c_str(), &st), 0);
    // The link must still be a link afterwards, not replaced by a regular file.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(EntriesOf(dir), (std::set<std::string>{"shared", "victim"}));
    // shared holds only dump.bin, so no temporary file is left there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("shared")),
                            std::filesystem::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(Writers, LinkInSharedFolder,
                         testing::Combine(testing::ValuesIn(kSharedLinkCases),
                                          testing::ValuesIn(kOwnerWriters)),
                         [](const testing::TestParamInfo<LinkInSharedFolder::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
