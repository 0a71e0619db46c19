/*
 * Opens the trace log as a raw descriptor with O_APPEND, so each write lands at the end even when
 * other processes write the same file, and no stdio buffer sits between Append and the kernel.
 * Open is the one path behind Create, CreateNew and OpenForAppend: it closes any earlier file
 * first and keeps only a regular file. Close flushes with fsync before closing, and the destructor
 * calls it.
 */
#include "platform/LogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

LogFile::~LogFile() {
    Close();
}

namespace {

// Gives the owner write permission on the regular file open as `fd`.
void MakeWritable(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
}

} // namespace

bool LogFile::Open(const std::string& path, Mode mode) {
    Close();
    const bool replace = mode == Mode::Replace;
    // No link is followed, and a pipe without a reader does not block the open.
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                      (replace             ? O_TRUNC
                       : mode == Mode::New ? O_EXCL
                                           : 0);
    int fd = open(path.c_str(), flags, 0666);
    // Only Replace retries after EACCES: the file is opened for reading to give its owner write
    // permission, then opened again with the same flags.
    if (fd < 0 && errno == EACCES && replace) {
        const int readable = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (readable >= 0) {
            MakeWritable(readable);
            close(readable);
            fd = open(path.c_str(), flags, 0666);
        }
    }
    if (fd < 0)
        return false;
    struct stat st;
    // fstat on the open descriptor checks what was really opened; a pipe or device is closed and
    // refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    if (replace)
        MakeWritable(fd);
    m_handle = fd;
    return true;
}

bool LogFile::Create(const std::string& path) {
    return Open(path, Mode::Replace);
}

bool LogFile::CreateNew(const std::string& path) {
    return Open(path, Mode::New);
}

bool LogFile::OpenForAppend(const std::string& path) {
    return Open(path, Mode::Append);
}

bool LogFile::Append(const void* data, size_t size) {
    if (!IsOpen())
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(static_cast<int>(m_handle), bytes, size);
        // A failed or zero-byte write ends the append with false; an interrupted write is not
        // retried.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void LogFile::Close() {
    if (!IsOpen())
        return;
    fsync(static_cast<int>(m_handle));
    close(static_cast<int>(m_handle));
    m_handle = kClosed;
}

uint32_t CurrentThreadId() {
    // SYS_gettid is called directly and gives the kernel's thread id, the one ps and top list.
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

std::tm LocalTimeNow() {
    time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace platform
