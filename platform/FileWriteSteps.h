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

// An open file for writing, closed when destroyed.
class File {
public:
    File() = default;
    explicit File(intptr_t handle) : m_handle(handle) {}
    ~File();
    File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = kClosed; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_handle != kClosed; }
    // Writes all of `content` at the current position.
    WriteError Write(std::string_view content);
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
// Opens a file for writing, emptied, creating it when missing.
File OpenForWriting(const std::string& path, WriteError& error);

// Renames `from` over `to`.
WriteError MoveOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
// Flushes files written without their own flush to the disk.
WriteError SyncFiles(const std::vector<std::string>& paths);
// Flushes the names of a folder (after renames into it).
WriteError SyncFolder(const std::string& folder);

uint64_t CurrentProcessId();

} // namespace platform::writesteps
