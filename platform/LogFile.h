#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// The trace log's file: created anew (an existing file is replaced), shared with readers and writers,
// written through without a user-space buffer. Every Append goes to the end of the file at once. Only
// a regular file is taken, and never through a symbolic link: a link or a pipe planted under the
// log's name is left alone.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Closes a file that is open, then creates `path`; a read-only file there is made writable first.
    // False when it cannot be created.
    bool Create(const std::string& path);
    // Like Create, but never replaces a file: false when `path` exists already.
    bool CreateNew(const std::string& path);
    // Opens `path` to write at its end, creating it when it is missing.
    bool OpenForAppend(const std::string& path);
    bool IsOpen() const { return m_handle != kClosed; }
    // Writes all bytes or as many as the system takes; false when not all of them were written (a
    // full disk, a file-size limit) or the file is not open. A log may ignore it; a recording may not.
    bool Append(const void* data, size_t size);
    // Flushes and closes; nothing when closed.
    void Close();

private:
    enum class Mode { Replace, New, Append };
    bool Open(const std::string& path, Mode mode);

    static constexpr intptr_t kClosed = -1;
    intptr_t m_handle = kClosed;
};

// The calling thread's identifier as the system's tools show it.
uint32_t CurrentThreadId();
// The local time now.
std::tm LocalTimeNow();

} // namespace platform
