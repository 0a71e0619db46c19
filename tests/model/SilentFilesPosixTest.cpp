// Dump files where POSIX decides the outcome: permission bits, symbolic links, devices, a device that
// is always full, a file-size limit and the working directory's real path.
#include "model/SilentFiles.h"

#include "platform/FileSystem.h"
#include "tests/model/DumpFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using dumptest::Counting;
using dumptest::EntriesOf;
using dumptest::Write;
using testsupport::TempDir;

namespace {

// Limits the size of files this process writes; writing beyond it fails with EFBIG.
class FileSizeLimit {
public:
    // Only the soft limit changes; the hard limit is copied from the saved value. SIGXFSZ is
    // ignored so that a write past the limit fails with EFBIG instead of ending the process
    // through the signal's default action.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts back the saved limit and the previous SIGXFSZ handler, so tests run after this one
    // write without a limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the saved limit and handler a second time, so copying is deleted.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

class WriteFilePosixTest : public testing::TestWithParam<DumpFormat> {
protected:
    // A text-format write is expected to give FormatTextDump's output, and a binary one the raw
    // bytes.
    std::string Expected(const std::vector<uint8_t>& data) const {
        return GetParam() == DumpFormat::kText ? FormatTextDump(data.data(), data.size())
                                               : std::string(data.begin(), data.end());
    }

    TempDir m_dir;
    std::vector<uint8_t> m_data = Counting(200);
};

// The file made with open and mode 0666 passes through the same umask, so the test needs no fixed
// umask value to compare against.
TEST_P(WriteFilePosixTest, NewFileGetsTheDefaultPermissions) {
    ASSERT_TRUE(Write(GetParam(), m_dir.File("out.bin"), m_data));
    // The same permissions as a file created directly.
    int fd = open(m_dir.File("direct").c_str(), O_WRONLY | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat written, direct;
    ASSERT_EQ(stat(m_dir.File("out.bin").c_str(), &written), 0);
    ASSERT_EQ(stat(m_dir.File("direct").c_str(), &direct), 0);
    EXPECT_EQ(written.st_mode, direct.st_mode);
}

// The old content is 1000 bytes and the new dump is shorter, so the content check also proves the
// file was truncated. The mode check proves the 0640 bits survived the replacement.
TEST_P(WriteFilePosixTest, ReplacedFileKeepsItsPermissions) {
    m_dir.Write("out.bin", std::string(1000, 'x'));
    ASSERT_EQ(chmod(m_dir.File("out.bin").c_str(), 0640), 0);
    ASSERT_TRUE(Write(GetParam(), m_dir.File("out.bin"), m_data));
    EXPECT_EQ(m_dir.Read("out.bin"), Expected(m_data));
    struct stat st;
    ASSERT_EQ(stat(m_dir.File("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesOf(m_dir), std::set<std::string>{"out.bin"});
}

// The link's target is relative, so it resolves inside the temporary folder. lstat must still see
// a link afterwards, which means the write went through it and did not put a regular file in its
// place.
TEST_P(WriteFilePosixTest, WritesThroughSymbolicLinkAndKeepsTheLink) {
    ASSERT_EQ(mkdir(m_dir.File("real").c_str(), 0777), 0);
    m_dir.Write("real/image.bin", "old");
    ASSERT_EQ(symlink("real/image.bin", m_dir.File("link.bin").c_str()), 0);
    ASSERT_TRUE(Write(GetParam(), m_dir.File("link.bin"), m_data));
    struct stat st;
    ASSERT_EQ(lstat(m_dir.File("link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(m_dir.Read("real/image.bin"), Expected(m_data));
}

// Writing to a character device must succeed and leave it a character device, with no replacement
// file made next to it.
TEST_P(WriteFilePosixTest, WritesDevicesDirectly) {
    ASSERT_TRUE(Write(GetParam(), "/dev/null", m_data));
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFilePosixTest,
                         testing::Values(DumpFormat::kBinary, DumpFormat::kText));

// A write that fails leaves no partial file, and an existing file as it was.
struct FailureCase {
    const char* name;
    DumpFormat format;
    // Prepares the folder and gives the path to write.
    std::function<std::string(const TempDir&)> setUp;
    // 0: no file-size limit.
    rlim_t sizeLimit;
    // The folder's full listing after the failure; an empty set means the folder must hold
    // nothing.
    std::set<std::string> entriesAfter;
    // File whose content must be unchanged ("" for none).
    std::string unchangedFile;
    // What the failure says after the file's name.
    std::string reason;
};

// Lets gtest print a case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class WritePosixFailureTest : public testing::TestWithParam<FailureCase> {};

// The old content is read before the write, so the case can compare it afterwards.
TEST_P(WritePosixFailureTest, FailsWithoutPartialFile) {
    const FailureCase& c = GetParam();
    TempDir dir;
    std::string path = c.setUp(dir);
    std::string before = c.unchangedFile.empty() ? "" : dir.Read(c.unchangedFile);
    std::vector<uint8_t> data = Counting(300);
    bool written;
    std::string why;
    // The limit lives only for the write, so its destructor restores the old limit before the test
    // reads and lists the folder.
    if (c.sizeLimit) {
        FileSizeLimit limit(c.sizeLimit);
        written = Write(c.format, path, data, &why);
    } else {
        written = Write(c.format, path, data, &why);
    }
    EXPECT_FALSE(written);
    // The reported reason must start with the path as given, then ": ", then the case's reason
    // text.
    EXPECT_EQ(why, path + ": " + c.reason);
    EXPECT_EQ(EntriesOf(dir), c.entriesAfter);
    if (!c.unchangedFile.empty()) {
        EXPECT_EQ(dir.Read(c.unchangedFile), before);
    }
}

std::string ExistingTarget(const TempDir& dir) {
    dir.Write("out.bin", "previous dump");
    return dir.File("out.bin");
}

std::string NewTarget(const TempDir& dir) {
    return dir.File("out.bin");
}

// A file with a second name is written in place; the space of the new dump is taken before its first
// byte is overwritten.
std::string HardLinkedTarget(const TempDir& dir) {
    dir.Write("out.bin", "previous dump");
    link(dir.File("out.bin").c_str(), dir.File("other.bin").c_str());
    return dir.File("out.bin");
}

// Larger than the file-size limit, and the new dump smaller than it: written in place, the dump would
// fail only after it had overwritten the limit's worth of the old one.
std::string LargeHardLinkedTarget(const TempDir& dir) {
    dir.Write("out.bin", std::string(2000, 'o'));
    link(dir.File("out.bin").c_str(), dir.File("other.bin").c_str());
    return dir.File("out.bin");
}

// On Linux, every write to /dev/full fails with ENOSPC, which the writer must report as a full
// disk.
std::string FullDevice(const TempDir&) {
    return "/dev/full";
}

// Reason texts the writer reports after "path: ".
const std::string kDiskFull = "the disk is full";
const std::string kSizeLimit = "the file-size limit is reached";

// Each case writes 300 bytes, and the text form is larger still, so a limit of 100 is always
// exceeded. In the hard-link cases, other.bin names the same inode, so its unchanged content shows
// the shared file was not touched. In the large case, the old file is 2000 bytes and the new dump
// is 300, so the old content must stay intact even though the new dump is smaller than it.
INSTANTIATE_TEST_SUITE_P(
    Faults, WritePosixFailureTest,
    testing::Values(
        FailureCase{"DeviceFullBinary", DumpFormat::kBinary, FullDevice, 0, {}, "", kDiskFull},
        FailureCase{"DeviceFullText", DumpFormat::kText, FullDevice, 0, {}, "", kDiskFull},
        FailureCase{"SizeLimitNewFileBinary", DumpFormat::kBinary, NewTarget, 100, {}, "", kSizeLimit},
        FailureCase{"SizeLimitNewFileText", DumpFormat::kText, NewTarget, 100, {}, "", kSizeLimit},
        FailureCase{"SizeLimitKeepsOldFileBinary",
                    DumpFormat::kBinary,
                    ExistingTarget,
                    100,
                    {"out.bin"},
                    "out.bin",
                    kSizeLimit},
        FailureCase{"SizeLimitKeepsOldFileText",
                    DumpFormat::kText,
                    ExistingTarget,
                    100,
                    {"out.bin"},
                    "out.bin",
                    kSizeLimit},
        FailureCase{"SizeLimitKeepsHardLinkedFileBinary",
                    DumpFormat::kBinary,
                    HardLinkedTarget,
                    100,
                    {"out.bin", "other.bin"},
                    "other.bin",
                    kSizeLimit},
        FailureCase{"SizeLimitKeepsHardLinkedFileText",
                    DumpFormat::kText,
                    HardLinkedTarget,
                    100,
                    {"out.bin", "other.bin"},
                    "other.bin",
                    kSizeLimit},
        FailureCase{"SizeLimitKeepsLargeHardLinkedFile",
                    DumpFormat::kBinary,
                    LargeHardLinkedTarget,
                    100,
                    {"out.bin", "other.bin"},
                    "other.bin",
                    kSizeLimit}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The prepared path is the resolved working directory plus the relative path kept exactly as
// given, "//" included. realpath is needed because the temporary folder's path may pass through a
// link. The missing "sub" folder is created along the way.
TEST(PrepareOutputPathTest, RelativePathIsBelowWorkingDirectory) {
    TempDir dir;
    testsupport::WorkingDirectory cwd(dir.Path());
    std::string path = "sub//dump.txt";
    ASSERT_TRUE(PrepareOutputPath(path));
    char resolved[PATH_MAX];
    ASSERT_TRUE(realpath(dir.Path().c_str(), resolved));
    EXPECT_EQ(path, std::string(resolved) + "/sub//dump.txt");
    EXPECT_TRUE(platform::IsDirectory(dir.File("sub")));
}

} // namespace
