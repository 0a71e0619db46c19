#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The last-write time of a file in nanoseconds since 1970-01-01, or none when it cannot be opened (or
// is a folder).
std::optional<int64_t> FileWriteTimeNs(const std::string& path);

// Change notifications of folders: names, sizes, write times and attributes of the files in them (not
// of their subfolders). One thread follows the folders and waits; any thread may wake it.
class FolderWatch {
public:
    // nullptr when the system gives no change notifications.
    static std::unique_ptr<FolderWatch> Open();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Follows exactly these folders from now on (a folder that cannot be followed is left out).
    void Follow(const std::vector<std::string>& folders);
    // Waits for a change in a followed folder or for Wake: the folders that changed, each once; none
    // when woken.
    std::vector<std::string> WaitForChanges();
    // Ends the current or the next wait; safe from any thread.
    void Wake();

private:
    struct Handles;
    explicit FolderWatch(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> m_handles;
};

} // namespace platform
