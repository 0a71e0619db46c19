#pragma once

#include "platform/FolderLock.h"

#include <future>
#include <string>
#include <thread>

namespace testsupport {

// Holds the lock of a folder on a thread of its own, as another process would, until Release.
class FolderLockHolder {
public:
    explicit FolderLockHolder(const std::string& folder) {
        std::future<bool> result = m_taken.get_future();
        m_thread = std::thread([this, folder] {
            platform::FolderLock lock;
            m_taken.set_value(lock.TryLock(folder) == platform::FolderLock::Attempt::kTaken);
            m_release.get_future().wait();
        });
        m_held = result.get();
    }
    ~FolderLockHolder() { Release(); }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;

    void Release() {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }
    bool Held() const { return m_held; }

private:
    // Members, so that neither promise ends while the holder's thread still uses it.
    std::promise<bool> m_taken;
    std::promise<void> m_release;
    std::thread m_thread;
    bool m_held = false;
};

} // namespace testsupport
