#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::~FolderLock() {
    Release();
}

FolderLock::Attempt FolderLock::TryLock(const std::string& folder) {
    if (Held())
        return Attempt::kTaken;
    // An flock belongs to this open folder, not to the process: closing any other descriptor of the
    // folder leaves it held, and a second open of it in this process is refused like another process.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Attempt::kUnavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Attempt::kBusy : Attempt::kUnavailable;
    }
    m_handle = fd;
    return Attempt::kTaken;
}

void FolderLock::Release() {
    if (!Held())
        return;
    close(static_cast<int>(m_handle)); // closing the descriptor drops its flock
    m_handle = kNone;
}

} // namespace platform
