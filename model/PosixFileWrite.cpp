/*
 * POSIX helpers for the safe writers: one writes a whole buffer to a descriptor, the other creates
 * a uniquely named temporary file beside a target.
 */
#include "model/PosixFileWrite.h"

#ifndef _WIN32

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool WriteAllToFd(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = write(fd, content.data(), content.size());
        // An interrupted write is retried. A return of 0 counts as failure, which also keeps the
        // loop from spinning forever.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int CreateTempBeside(const std::string& target, std::string& tempPath) {
    // Shared by all threads; together with the process id in the name, it keeps the names of
    // concurrent callers apart.
    static std::atomic<unsigned> counter{0};
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", static_cast<long>(getpid()), counter++);
        tempPath = folder + "." + name + suffix;
        int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes creation fail on an existing name, and only that case tries the next
        // counter value, up to 100 times. Any other error is returned as -1 at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

#endif
