/*
 * Keeps a list of watched files and a thread that follows their folders' change notifications.
 * After each notification it compares every affected file's last-write time with the recorded one
 * and reports the outcome through OnFileEvent. The file list, the request counters and the
 * condition variable are shared with the watch thread under m_Lock. Callers change the list with
 * AddFile or RemoveFile. Wake then bumps m_nRequested and signals the thread, which rereads
 * Folders, follows them again and reports the request through Followed. Before StartWatch, Wake
 * does nothing, so AddFile returns at once.
 */
#include "ui/main/FileChangeEvent.h"

#include "model/TraceLog.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Time a writer gets to finish before a changed file is looked at.
constexpr uint32_t kSettleMs = 128;

} // namespace

// Worked case with kSameFileTimeNs at 0.5 s: a recorded 1,000,000,000 and a current 1,300,000,000
// differ by 0.3 s, so nothing is reported unless a removal was seen. A current 1,600,000,000
// differs by 0.6 s and reports Modified. A file that cannot be opened reports Removed on every
// check while it stays gone, and its old time is kept.
std::optional<FileEventKind> CheckWatchedFile(FileTimeState& state, std::optional<int64_t> currentWriteNs) {
    if (!currentWriteNs) {
        state.bRemovalSeen = true;
        return FileEventKind::Removed;
    }
    // A file that was not a regular file when it was added has no time yet, so its first readable
    // time is only recorded and not reported as a change.
    if (!state.lastWriteNs) {
        state.lastWriteNs = currentWriteNs;
        return FileEventKind::TimeRecorded;
    }
    if (std::llabs(*currentWriteNs - *state.lastWriteNs) >= kSameFileTimeNs) {
        state.lastWriteNs = currentWriteNs;
        state.bRemovalSeen = false;
        return FileEventKind::Modified;
    }
    // The same file again after it was gone (moved away and back, or replaced by a copy) counts as a
    // change, since its content may differ.
    if (state.bRemovalSeen) {
        state.bRemovalSeen = false;
        return FileEventKind::Modified;
    }
    return std::nullopt;
}

CFileChangeEvent::~CFileChangeEvent() {
    StopWatch();
}

void CFileChangeEvent::AddFile(const std::string& path) {
    {
        // Duplicate paths are ignored, so the first recorded time stays the baseline.
        std::lock_guard lock(m_Lock);
        auto known = std::find_if(m_Files.begin(), m_Files.end(),
                                  [&](const CFileInfo& f) { return f.strPath == path; });
        if (known != m_Files.end())
            return;
        m_Files.push_back({path, {platform::FileWriteTimeNs(path), false}});
    }
    // Wake takes m_Lock itself, so it must run after the scope above has released it.
    Wake(true);
}

void CFileChangeEvent::RemoveFile(const std::string& path) {
    {
        std::lock_guard lock(m_Lock);
        std::erase_if(m_Files, [&](const CFileInfo& f) { return f.strPath == path; });
    }
    // Does not wait for the thread to follow the folders again; a notification from the old folder
    // may still arrive, and CheckFolder then finds no file of that folder.
    Wake(false);
}

std::vector<std::string> CFileChangeEvent::WatchedFiles() const {
    std::lock_guard lock(m_Lock);
    std::vector<std::string> paths;
    for (const CFileInfo& file : m_Files)
        paths.push_back(file.strPath);
    return paths;
}

bool CFileChangeEvent::StartWatch() {
    TraceScope scope("CFileChangeEvent::StartWatch", kTraceApp);
    if (IsWatching())
        return true;
    m_pWatch = platform::FolderWatch::Open();
    if (!m_pWatch) {
        TraceLine(scope, "No change notifications\n");
        return false;
    }
    // Reset before the thread starts, because a previous StopWatch left it set and the loop would
    // otherwise end at once.
    m_bStop = false;
    try {
        m_Thread = std::thread(&CFileChangeEvent::WatchLoop, this);
    } catch (const std::system_error&) {
        // Without the notifications object, Wake returns at once and IsWatching stays false.
        m_pWatch.reset();
        TraceLine(scope, "Thread not started\n");
        return false;
    }
    // Changes from now on are seen.
    Wake(true);
    return true;
}

void CFileChangeEvent::StopWatch() {
    if (!IsWatching())
        return;
    // Set before the wake, so the woken loop sees it and ends, and the predicate in Wake releases
    // any caller still blocked there.
    m_bStop = true;
    Wake(false);
    m_Thread.join();
    // Reset only after join, because the thread uses m_pWatch until it ends.
    m_pWatch.reset();
}

void CFileChangeEvent::Wake(bool wait) {
    if (!m_pWatch)
        return;
    uint64_t request;
    {
        std::lock_guard lock(m_Lock);
        // Example: after 3 requests this one is 4, and a caller waiting on it is released once the
        // thread reports 4 or more.
        request = ++m_nRequested;
    }
    m_pWatch->Wake();
    if (wait) {
        std::unique_lock lock(m_Lock);
        // m_bStop in the predicate keeps a waiter from blocking on a thread that is ending.
        m_Followed.wait(lock, [&] { return m_nFollowed >= request || m_bStop; });
    }
}

void CFileChangeEvent::WatchLoop() {
    while (!m_bStop) {
        // Read before Folders, so a file added after this read carries a higher request number and
        // the loop runs again for it instead of reporting it as followed.
        const uint64_t request = NextRequest();
        m_pWatch->Follow(Folders());
        Followed(request);
        for (const std::string& folder : m_pWatch->WaitForChanges()) {
            if (m_bStop)
                break;
            CheckFolder(folder);
        }
    }
    Followed(NextRequest());
}

uint64_t CFileChangeEvent::NextRequest() const {
    std::lock_guard lock(m_Lock);
    return m_nRequested;
}

void CFileChangeEvent::Followed(uint64_t request) {
    std::lock_guard lock(m_Lock);
    m_nFollowed = request;
    m_Followed.notify_all();
}

std::vector<std::string> CFileChangeEvent::Folders() const {
    std::lock_guard lock(m_Lock);
    std::vector<std::string> folders;
    for (const CFileInfo& file : m_Files) {
        std::string folder = platform::FolderOf(file.strPath);
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

// Paths are copied under the lock and then checked without it, so the 128 ms wait does not hold up
// AddFile or RemoveFile. A folder with three watched files takes about 384 ms.
void CFileChangeEvent::CheckFolder(const std::string& folder) {
    std::vector<std::string> paths;
    {
        std::lock_guard lock(m_Lock);
        for (const CFileInfo& file : m_Files)
            if (platform::FolderOf(file.strPath) == folder)
                paths.push_back(file.strPath);
    }
    for (const std::string& path : paths) {
        platform::Sleep(kSettleMs);
        std::optional<int64_t> now = platform::FileWriteTimeNs(path);
        std::optional<FileEventKind> event;
        {
            std::lock_guard lock(m_Lock);
            auto file = std::find_if(m_Files.begin(), m_Files.end(),
                                     [&](const CFileInfo& f) { return f.strPath == path; });
            // The file may have been removed from the list during the wait.
            if (file == m_Files.end())
                continue;
            event = CheckWatchedFile(file->state, now);
        }
        // Reported outside the lock.
        if (event)
            OnFileEvent(path, *event);
    }
}
