// The folder watcher's calls of Windows: a change notification per folder (names, sizes, write times,
// attributes), an event to wake the waiting thread, the last-write time from the file's attributes.
#include "platform/FolderWatch.h"

#include "platform/win/WideText.h"

#include <algorithm>
#include <map>
#include <windows.h>

namespace platform {

namespace {

constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
// File times count 100-nanosecond steps from 1601-01-01; this many of them lie before 1970-01-01.
constexpr int64_t kUnixEpochIn100Ns = 116'444'736'000'000'000;

} // namespace

struct FolderWatch::Handles {
    HANDLE wake = nullptr;                 // an auto-reset event
    std::map<std::string, HANDLE> watches; // folder -> its change notification
};

std::optional<int64_t> FileWriteTimeNs(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(win::Widen(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    ULARGE_INTEGER time;
    time.LowPart = data.ftLastWriteTime.dwLowDateTime;
    time.HighPart = data.ftLastWriteTime.dwHighDateTime;
    return (static_cast<int64_t>(time.QuadPart) - kUnixEpochIn100Ns) * 100;
}

std::unique_ptr<FolderWatch> FolderWatch::Open() {
    const HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->wake = wake;
    return std::unique_ptr<FolderWatch>(new FolderWatch(std::move(handles)));
}

FolderWatch::FolderWatch(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

FolderWatch::~FolderWatch() {
    for (const auto& watch : m_handles->watches)
        FindCloseChangeNotification(watch.second);
    CloseHandle(m_handles->wake);
}

void FolderWatch::Follow(const std::vector<std::string>& folders) {
    auto& watches = m_handles->watches;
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
        const HANDLE notification =
            FindFirstChangeNotificationW(win::Widen(folder).c_str(), FALSE, kFolderChanges);
        if (notification != INVALID_HANDLE_VALUE)
            watches[folder] = notification;
    }
}

std::vector<std::string> FolderWatch::WaitForChanges() {
    std::vector<std::string> changed;
    std::vector<HANDLE> waits{m_handles->wake};
    for (const auto& watch : m_handles->watches)
        waits.push_back(watch.second);
    const DWORD signalled =
        WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
    // The wake-up event comes first; a folder's notification stays signalled until it is re-armed.
    if (signalled == WAIT_OBJECT_0 || signalled == WAIT_FAILED)
        return changed;
    for (const auto& [folder, notification] : m_handles->watches) {
        if (WaitForSingleObject(notification, 0) != WAIT_OBJECT_0)
            continue;
        FindNextChangeNotification(notification);
        changed.push_back(folder);
    }
    return changed;
}

void FolderWatch::Wake() {
    SetEvent(m_handles->wake);
}

} // namespace platform
