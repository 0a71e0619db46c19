// The folder watcher's calls of Linux: inotify on the folders, an eventfd to wake the waiting thread,
// stat for the times.
#include "platform/FolderWatch.h"

#include <algorithm>
#include <map>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Changes of names, contents and attributes of the entries; IN_ONLYDIR makes adding a watch fail
// on anything but a folder.
constexpr uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR;

} // namespace

struct FolderWatch::Handles {
    int notifyFd = -1;
    int wakeFd = -1;
    std::map<int, std::string> watches; // watch descriptor -> folder
};

std::optional<int64_t> FileWriteTimeNs(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Whole seconds scaled to nanoseconds plus the remainder; e.g. 2 s and 500 ns give 2000000500.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::unique_ptr<FolderWatch> FolderWatch::Open() {
    // Non-blocking so the read loop in WaitForChanges ends once the queue is drained instead of
    // blocking.
    const int notifyFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notifyFd < 0)
        return nullptr;
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        // The inotify descriptor opened first is closed here, so a failed eventfd leaves nothing
        // open.
        close(notifyFd);
        return nullptr;
    }
    auto handles = std::make_unique<Handles>();
    handles->notifyFd = notifyFd;
    handles->wakeFd = wakeFd;
    return std::unique_ptr<FolderWatch>(new FolderWatch(std::move(handles)));
}

FolderWatch::FolderWatch(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

FolderWatch::~FolderWatch() {
    close(m_handles->notifyFd);
    close(m_handles->wakeFd);
}

void FolderWatch::Follow(const std::vector<std::string>& folders) {
    auto& watches = m_handles->watches;
    // Watches of folders no longer listed are removed first, with a linear search of the list for
    // each watch.
    for (auto it = watches.begin(); it != watches.end();) {
        if (std::find(folders.begin(), folders.end(), it->second) == folders.end()) {
            inotify_rm_watch(m_handles->notifyFd, it->first);
            it = watches.erase(it);
        } else {
            ++it;
        }
    }
    // Adding a folder again gives the descriptor it has.
    for (const std::string& folder : folders) {
        const int wd = inotify_add_watch(m_handles->notifyFd, folder.c_str(), kFolderEvents);
        // A failed add (missing folder, not a folder) leaves that folder unwatched and reports
        // nothing.
        if (wd >= 0)
            watches[wd] = folder;
    }
}

std::vector<std::string> FolderWatch::WaitForChanges() {
    std::vector<std::string> changed;
    pollfd waits[2] = {{m_handles->notifyFd, POLLIN, 0}, {m_handles->wakeFd, POLLIN, 0}};
    // -1 waits with no timeout; a failed poll, e.g. one cut short by a signal, returns no folders,
    // the same as a wake.
    if (poll(waits, 2, -1) < 0)
        return changed;
    // A wake wins over pending events, which stay queued for the next call; reading the eventfd
    // resets its counter to zero so the next wait blocks again.
    if (waits[1].revents & POLLIN) {
        uint64_t count;
        const ssize_t got = read(m_handles->wakeFd, &count, sizeof(count));
        (void)got;
        return changed;
    }
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    // Reads until the non-blocking descriptor is empty, so a burst of events gives a single list.
    while ((length = read(m_handles->notifyFd, buffer, sizeof(buffer))) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            auto folder = m_handles->watches.find(event->wd);
            // Events of watches already removed have no entry and are skipped; each folder enters
            // the list once.
            if (folder != m_handles->watches.end() &&
                std::find(changed.begin(), changed.end(), folder->second) == changed.end())
                changed.push_back(folder->second);
            // Each record is the fixed header followed by len bytes of name; len is 0 for an event
            // on the folder itself.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

void FolderWatch::Wake() {
    const uint64_t one = 1;
    // The counter only grows; a full counter still leaves the descriptor readable.
    const ssize_t written = write(m_handles->wakeFd, &one, sizeof(one));
    (void)written;
}

} // namespace platform
