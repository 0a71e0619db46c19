// The file writers' calls of POSIX.
#include "platform/FileWriteSteps.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::writesteps {

namespace {

// Maps an errno value onto the writers' reasons; e.g. EROFS and ETXTBSY both give kWriteProtected,
// and any value not listed gives kFailed.
WriteError FromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return WriteError::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
        return WriteError::kDiskFull;
    case EFBIG:
        return WriteError::kSizeLimit;
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return WriteError::kFolder;
    default:
        return WriteError::kFailed;
    }
}

WriteError LastError() {
    return FromErrno(errno);
}

// The handle File keeps is the POSIX descriptor widened to intptr_t; this narrows it back.
int Fd(intptr_t handle) {
    return static_cast<int>(handle);
}

// Runs `step` on a descriptor of the folder ("" is the working directory).
template <typename Step> WriteError OnFolder(const std::string& folder, Step step) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    // LastError reads errno right after the failed step, before close can change it; a failing
    // close is reported only when the step itself succeeded.
    WriteError error = step(fd) == 0 ? WriteError::kNone : LastError();
    if (close(fd) != 0 && error == WriteError::kNone)
        error = LastError();
    return error;
}

} // namespace

FileFacts Inspect(const std::string& path) {
    FileFacts facts;
    struct stat st;
    // lstat looks at the path itself and stat at its target, so a dangling link gives isLink true
    // with exists false.
    facts.isLink = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (stat(path.c_str(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.regular = S_ISREG(st.st_mode);
    facts.directory = S_ISDIR(st.st_mode);
    facts.links = st.st_nlink;
    facts.access = st.st_mode & 07777;
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    return facts;
}

std::optional<std::string> ReadLink(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), text, sizeof(text));
    // readlink neither terminates the text nor reports truncation; a length that fills the whole
    // buffer may be cut off, so it is refused as well.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text))
        return std::nullopt;
    return std::string(text, static_cast<size_t>(length));
}

bool MayFollowLink(const std::string& path) {
    struct stat link, folder;
    const std::string folderPath = FolderOf(path);
    if (lstat(path.c_str(), &link) != 0 || stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    // A folder counts as shared only with both the sticky bit and world write; e.g. in a folder of
    // mode 1777 owned by root a link of a third user is refused, while in a 0755 folder every link
    // is followed.
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

WriteError File::Write(std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(Fd(m_handle), content.data(), content.size());
        // A signal before any byte was written restarts the call; after a partial write the rest
        // stays in content for the next round.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return LastError();
        // A zero-byte write of a non-empty buffer would loop forever, so it ends as a failure.
        if (written == 0)
            return WriteError::kFailed;
        content.remove_prefix(static_cast<size_t>(written));
    }
    return WriteError::kNone;
}

WriteError File::Reserve(uint64_t size) {
    // Writing beyond the file-size limit fails even where the file holds data already.
    rlimit limit{};
    // RLIM_INFINITY means no limit; e.g. with a limit of 1000 bytes a size of 1001 is refused
    // before any space is taken.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return WriteError::kSizeLimit;
    if (size == 0)
        return WriteError::kNone;
    // posix_fallocate returns its error number instead of setting errno, hence FromErrno(error)
    // below.
    const int error = posix_fallocate(Fd(m_handle), 0, static_cast<off_t>(size));
    // A file system that cannot reserve space is written without the reservation.
    if (error == 0 || error == EOPNOTSUPP || error == EINVAL || error == ENODEV)
        return WriteError::kNone;
    return FromErrno(error);
}

WriteError File::SetSize(uint64_t size) {
    return ftruncate(Fd(m_handle), static_cast<off_t>(size)) == 0 ? WriteError::kNone : LastError();
}

WriteError File::TakeAccessOf(const FileFacts& old) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (fchown(Fd(m_handle), old.owner, old.group) != 0)
        return errno == EPERM ? WriteError::kWriteProtected : LastError();
    return fchmod(Fd(m_handle), old.access) == 0 ? WriteError::kNone : LastError();
}

WriteError File::Sync() {
    return fsync(Fd(m_handle)) == 0 ? WriteError::kNone : LastError();
}

WriteError File::Close() {
    if (!IsOpen())
        return WriteError::kNone;
    const int fd = Fd(m_handle);
    // The handle is marked closed before close, so the destructor never closes the same number
    // again even when this close fails.
    m_handle = kClosed;
    return close(fd) == 0 ? WriteError::kNone : LastError();
}

File CreateNew(const std::string& path, bool privateFile, WriteError& error, bool& nameTaken) {
    // With O_EXCL the open fails with EEXIST when anything has the name, a dangling link too, so
    // an existing file is never opened; the mode is narrowed by the umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
    nameTaken = fd < 0 && errno == EEXIST;
    error = fd < 0 ? LastError() : WriteError::kNone;
    // On failure fd is -1, equal to kClosed, so the returned File is simply not open.
    return File(fd);
}

File OpenForWriting(const std::string& path, bool truncate, WriteError& error) {
    // Without O_EXCL an existing file, or the target of a link, is opened as it stands; O_TRUNC
    // empties it only when asked.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
    error = fd < 0 ? LastError() : WriteError::kNone;
    return File(fd);
}

WriteError MoveOver(const std::string& from, const std::string& to) {
    // rename replaces `to` in one step within one file system; across file systems it fails with
    // EXDEV, which gives kFailed.
    return rename(from.c_str(), to.c_str()) == 0 ? WriteError::kNone : LastError();
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

WriteError SyncFiles(const std::vector<std::string>& paths) {
    // One flush of each file system holding the files is much quicker than one flush per file.
    std::set<std::string> folders;
    for (const std::string& path : paths)
        folders.insert(FolderOf(path));
    for (const std::string& folder : folders) {
        // syncfs flushes the whole file system holding the folder; the loop stops at the first
        // folder that fails.
        const WriteError error = OnFolder(folder, [](int fd) { return syncfs(fd); });
        if (error != WriteError::kNone)
            return error;
    }
    return WriteError::kNone;
}

WriteError SyncFolder(const std::string& folder) {
    // fsync on the folder's descriptor flushes its entries, so renamed names survive a crash.
    return OnFolder(folder, [](int fd) { return fsync(fd); });
}

uint64_t CurrentProcessId() {
    return static_cast<uint64_t>(getpid());
}

bool ProcessExists(uint64_t id) {
    // Id 0 would make kill address the whole process group, and larger ids would not fit pid_t, so
    // both count as not running.
    if (id == 0 || id > static_cast<uint64_t>(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 only checks; EPERM means the process exists but belongs to another user.
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

std::vector<std::string> OwnHiddenTemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(".") || !name.ends_with(".tmp"))
            continue;
        struct stat st;
        // folder + name needs folder to end with '/' or be empty; lstat keeps a symbolic link
        // named like a temporary file out of the list.
        if (lstat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

} // namespace platform::writesteps
