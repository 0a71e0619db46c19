#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A lock on a whole file, held by one open of that file: another FileLock on the same file — in another
// process or in this one — waits for it, and nothing else the process opens or closes (this file
// included) releases it. On Linux an open-file-description lock, on Windows a byte-range lock of the
// handle. Only code that takes the lock is kept out: the file's content is never touched.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Status {
        Held,   // the lock is this object's until it is destroyed
        NoFile, // the lock file could not be opened (or made); Error() says why
        Busy,   // another holder kept it for the whole wait
    };

    // Opens `path` and waits up to `timeoutMs` of real time for the lock, whatever clock the tool's
    // timing uses. An exclusive lock makes the file when it is missing; a shared one only reads an
    // existing file, so it also serves a user who may not write there.
    FileLock(const std::string& path, Mode mode, uint32_t timeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Status GetStatus() const { return m_status; }
    bool IsHeld() const { return m_status == Status::Held; }
    // The system's reason when the file could not be opened or locked.
    const std::string& Error() const { return m_error; }

private:
    intptr_t m_handle;
    Status m_status = Status::NoFile;
    std::string m_error;
};

} // namespace platform
