#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::~FolderLock() {
    Release();
}

bool FolderLock::TryLock(const std::string& folder) {
    if (Held())
        return true;
    // An flock belongs to this open folder, not to the process: closing any other descriptor of the
    // folder leaves it held, and a second open of it in this process is refused like another process.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void FolderLock::Release() {
    if (!Held())
        return;
    close(static_cast<int>(m_handle)); // closing the descriptor drops its flock
    m_handle = kNone;
}

} // namespace platform
