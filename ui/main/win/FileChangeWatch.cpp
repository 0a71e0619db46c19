// The watcher's calls of Windows: a change notification per folder (names, sizes, write times,
// attributes), an event to wake the thread, the last-write time from the file's attributes.
#include "ui/main/FileChangeEvent.h"

#include "platform/win/WideText.h"

#include <algorithm>
#include <map>
#include <windows.h>

namespace {

constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
// File times count 100-nanosecond steps from 1601-01-01; this many of them lie before 1970-01-01.
constexpr int64_t kUnixEpochIn100Ns = 116'444'736'000'000'000;

} // namespace

struct CFileChangeEvent::WatchHandles {
    HANDLE wake = nullptr; // an auto-reset event
};

std::optional<int64_t> FileWriteTimeNs(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(platform::win::Widen(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    ULARGE_INTEGER time;
    time.LowPart = data.ftLastWriteTime.dwLowDateTime;
    time.HighPart = data.ftLastWriteTime.dwHighDateTime;
    return (static_cast<int64_t>(time.QuadPart) - kUnixEpochIn100Ns) * 100;
}

CFileChangeEvent::WatchHandles* CFileChangeEvent::OpenWatchHandles() {
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return wake ? new WatchHandles{wake} : nullptr;
}

void CFileChangeEvent::HandlesCloser::operator()(WatchHandles* handles) const {
    CloseHandle(handles->wake);
    delete handles;
}

void CFileChangeEvent::SignalWake(WatchHandles& handles) {
    SetEvent(handles.wake);
}

void CFileChangeEvent::WatchLoop() {
    const HANDLE wake = m_pHandles->wake;
    std::map<std::string, HANDLE> watches; // folder -> its change notification
    while (!m_bStop) {
        // Follow the folders of the files watched now.
        const uint64_t request = NextRequest();
        std::vector<std::string> folders = Folders();
        for (auto it = watches.begin(); it != watches.end();) {
            if (std::find(folders.begin(), folders.end(), it->first) == folders.end()) {
                FindCloseChangeNotification(it->second);
                it = watches.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::string& folder : folders) {
            // One wait takes at most MAXIMUM_WAIT_OBJECTS handles, the wake-up event among them.
            if (watches.contains(folder) || watches.size() + 1 >= MAXIMUM_WAIT_OBJECTS)
                continue;
            HANDLE notification =
                FindFirstChangeNotificationW(platform::win::Widen(folder).c_str(), FALSE, kFolderChanges);
            if (notification != INVALID_HANDLE_VALUE)
                watches[folder] = notification;
        }
        Followed(request);

        std::vector<HANDLE> waits{wake};
        for (const auto& watch : watches)
            waits.push_back(watch.second);
        DWORD signalled =
            WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
        // The wake-up event comes first; a folder's notification stays signalled until it is re-armed.
        if (m_bStop || signalled == WAIT_OBJECT_0 || signalled == WAIT_FAILED)
            continue;

        std::vector<std::string> changed;
        for (const auto& [folder, notification] : watches) {
            if (WaitForSingleObject(notification, 0) != WAIT_OBJECT_0)
                continue;
            FindNextChangeNotification(notification);
            changed.push_back(folder);
        }
        for (const std::string& folder : changed) {
            if (m_bStop)
                break;
            CheckFolder(folder);
        }
    }
    for (const auto& watch : watches)
        FindCloseChangeNotification(watch.second);
    Followed(NextRequest());
}
