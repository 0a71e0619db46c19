#pragma once

// The system calls of the file writers (platform/FileReplace.cpp): POSIX in FileWriteSteps.cpp, Windows
// in win/FileWriteSteps.cpp. Each failing step gives the reason the system gave.

#include "platform/FileReplace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::writesteps {

// What a path names, following symbolic links; `isLink` tells whether the path itself is one.
struct FileFacts {
    bool exists = false;
    bool regular = false;
    bool directory = false;
    bool isLink = false;
    uint64_t links = 0;
    // The permissions and owner (POSIX) or the attributes (Windows), as the system keeps them.
    uint32_t access = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
};
FileFacts Inspect(const std::string& path);

// The text of the symbolic link at `path`; nullopt when it is none.
std::optional<std::string> ReadLink(const std::string& path);
// False for a link that lies in a sticky world-writable folder and belongs neither to this user nor to
// the folder's owner: someone else may have planted it there.
bool MayFollowLink(const std::string& path);

// An open file for writing, closed when destroyed.
class File {
public:
    File() = default;
    explicit File(intptr_t handle) : m_handle(handle) {}
    ~File() { Close(); }
    File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kClosed; }
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            Close();
            m_handle = other.m_handle;
            other.m_handle = kClosed;
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_handle != kClosed; }
    // Writes all of `content` at the current position.
    WriteError Write(std::string_view content);
    // Makes sure the file can hold `size` bytes (disk space, file-size limit) without changing its
    // content, so that overwriting it cannot fail halfway for want of space.
    WriteError Reserve(uint64_t size);
    // Sets the file's length.
    WriteError SetSize(uint64_t size);
    // Gives the file the owner, group and permissions (or attributes) of `old`. kWriteProtected when the
    // system does not let this user give that owner.
    WriteError TakeAccessOf(const FileFacts& old);
    // Flushes the content to the disk.
    WriteError Sync();
    // Closes; the last chance for the system to report a failed write.
    WriteError Close();

private:
    static constexpr intptr_t kClosed = -1;
    intptr_t m_handle = kClosed;
};

// Creates a file that does not exist yet; `nameTaken` tells that something had that name. A private
// file is readable by this user only until TakeAccessOf; any other gets the default permissions.
File CreateNew(const std::string& path, bool privateFile, WriteError& error, bool& nameTaken);
// Opens a file for writing at its start, creating it when missing; `truncate` empties it.
File OpenForWriting(const std::string& path, bool truncate, WriteError& error);

// Renames `from` over `to`.
WriteError MoveOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
// Flushes files written without their own flush to the disk.
WriteError SyncFiles(const std::vector<std::string>& paths);
// Flushes the names of a folder (after renames into it).
WriteError SyncFolder(const std::string& folder);

uint64_t CurrentProcessId();
// True while a process of that id runs.
bool ProcessExists(uint64_t id);
// The names of the regular files in `folder` (a path ending with a separator, or "") that start with
// '.' and end with ".tmp" and that this user owns.
std::vector<std::string> OwnHiddenTemporaryFiles(const std::string& folder);

} // namespace platform::writesteps
