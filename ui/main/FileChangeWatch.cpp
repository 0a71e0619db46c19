// The watcher's calls of Linux: inotify on the folders, an eventfd to wake the thread, stat for the times.
#include "ui/main/FileChangeEvent.h"

#include <algorithm>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes inotify_add_watch fail unless the path is a folder. The other bits cover files
// created, deleted, moved in or out, written, closed after writing, or changed in their
// attributes.
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR;

} // namespace

// -1 marks a descriptor that is not open.
struct CFileChangeEvent::WatchHandles {
    int notifyFd = -1;
    int wakeFd = -1;
};

// None when stat fails or the path is not a regular file, so a folder at the path counts as
// removed. Example: 2 s and 5 ns give 2,000,000,005.
std::optional<int64_t> FileWriteTimeNs(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

CFileChangeEvent::WatchHandles* CFileChangeEvent::OpenWatchHandles() {
    // Both descriptors are nonblocking, so the loop's reads stop once drained instead of blocking.
    int notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notifyFd < 0)
        return nullptr;
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        // Closed so that a failed open leaves no descriptor behind.
        close(notifyFd);
        return nullptr;
    }
    return new WatchHandles{notifyFd, wakeFd};
}

void CFileChangeEvent::HandlesCloser::operator()(WatchHandles* handles) const {
    close(handles->notifyFd);
    close(handles->wakeFd);
    delete handles;
}

// Writing 1 makes wakeFd readable, which ends the loop's poll.
void CFileChangeEvent::SignalWake(WatchHandles& handles) {
    uint64_t one = 1;
    // The counter only grows; a full counter still leaves the descriptor readable.
    ssize_t written = write(handles.wakeFd, &one, sizeof(one));
    (void)written;
}

void CFileChangeEvent::WatchLoop() {
    const int notifyFd = m_pHandles->notifyFd;
    const int wakeFd = m_pHandles->wakeFd;
    std::map<int, std::string> watches; // watch descriptor -> folder
    while (!m_bStop) {
        // Follow the folders of the files watched now.
        const uint64_t request = NextRequest();
        std::vector<std::string> folders = Folders();
        for (auto it = watches.begin(); it != watches.end();) {
            if (std::find(folders.begin(), folders.end(), it->second) == folders.end()) {
                inotify_rm_watch(notifyFd, it->first);
                it = watches.erase(it);
            } else {
                ++it;
            }
        }
        // Adding a folder that is already watched returns its existing descriptor, so the map
        // entry is only rewritten. A folder that cannot be watched is skipped until the next pass.
        for (const std::string& folder : folders) {
            int wd = inotify_add_watch(notifyFd, folder.c_str(), kFolderEvents);
            if (wd >= 0)
                watches[wd] = folder;
        }
        Followed(request);

        pollfd waits[2] = {{notifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // On a poll error the loop starts over and follows the folders again.
        if (poll(waits, 2, -1) < 0)
            continue;
        if (waits[1].revents & POLLIN) {
            uint64_t count;
            // Reading resets the eventfd counter, so the next poll blocks again.
            ssize_t got = read(wakeFd, &count, sizeof(count));
            (void)got;
        }
        // A wake alone goes back to the top of the loop, where the folder list is followed anew.
        if (m_bStop || !(waits[0].revents & POLLIN))
            continue;

        std::vector<std::string> changed;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        // Reads until the nonblocking descriptor is empty; a folder named in many events is still
        // checked once.
        while ((length = read(notifyFd, buffer, sizeof(buffer))) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                auto folder = watches.find(event->wd);
                if (folder != watches.end() &&
                    std::find(changed.begin(), changed.end(), folder->second) == changed.end())
                    changed.push_back(folder->second);
                // Each record is the fixed header plus len bytes of name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        for (const std::string& folder : changed) {
            if (m_bStop)
                break;
            CheckFolder(folder);
        }
    }
    Followed(NextRequest());
}
