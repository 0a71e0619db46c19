#include "platform/FileLockSteps.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::locksteps {

intptr_t OpenLockFile(const std::string& path, bool write, std::string& error) {
    // Not inherited: a program the process starts would otherwise keep the lock after it is let go.
    const int fd = write ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                         : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return kNoHandle;
    }
    return fd;
}

Attempt TryLock(intptr_t handle, bool exclusive, std::string& error) {
    // An open-file-description lock belongs to this open, not to the process: closing any other
    // descriptor of the file leaves it in place, where a process-wide record lock would be gone.
    struct flock lock = {};
    lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (fcntl(static_cast<int>(handle), F_OFD_SETLK, &lock) == 0)
        return Attempt::Locked;
    if (errno == EAGAIN || errno == EACCES)
        return Attempt::Busy;
    error = std::strerror(errno);
    return Attempt::Failed;
}

void CloseLockFile(intptr_t handle) {
    close(static_cast<int>(handle));
}

} // namespace platform::locksteps
