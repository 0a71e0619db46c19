#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An exclusive lock between processes, named by a folder: while one FolderLock holds the lock of a
// folder, every attempt of another thread or process fails. The lock is released when the object ends
// (on the thread that took it), and by the system when the process dies, however it dies. Nothing is
// created or written: POSIX locks the folder itself (flock), Windows a mutex named after the folder.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Attempt {
        kTaken,      // held now (also when this object held it already)
        kBusy,       // another thread or process holds it
        kUnavailable // the folder cannot be opened or locked (missing, not readable, no locks there)
    };
    // One attempt, without waiting.
    Attempt TryLock(const std::string& folder);
    bool Held() const { return m_handle != kNone; }
    void Release();

private:
    static constexpr intptr_t kNone = -1;
    intptr_t m_handle = kNone;
};

} // namespace platform
