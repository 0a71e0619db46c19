#include "platform/FileLock.h"

#include "platform/Clock.h"
#include "platform/FileLockSteps.h"

namespace platform {

namespace {

// How long one wait for another holder lasts before the next attempt.
constexpr uint32_t kRetryPauseMs = 10;

} // namespace

FileLock::FileLock(const std::string& path, Mode mode, uint32_t timeoutMs) : m_handle(locksteps::kNoHandle) {
    const bool exclusive = mode == Mode::Exclusive;
    m_handle = locksteps::OpenLockFile(path, exclusive, m_error);
    if (m_handle == locksteps::kNoHandle)
        return;
    // The wait is for another process, so it runs on real time also where a test fakes the tool's clock.
    RealClock clock;
    const uint32_t start = clock.TickCount();
    for (;;) {
        switch (locksteps::TryLock(m_handle, exclusive, m_error)) {
        case locksteps::Attempt::Locked:
            m_status = Status::Held;
            return;
        case locksteps::Attempt::Failed:
            m_status = Status::NoFile;
            break;
        case locksteps::Attempt::Busy:
            if (clock.TickCount() - start < timeoutMs) {
                clock.Sleep(kRetryPauseMs);
                continue;
            }
            m_status = Status::Busy;
            m_error = "held by another process";
            break;
        }
        locksteps::CloseLockFile(m_handle);
        m_handle = locksteps::kNoHandle;
        return;
    }
}

FileLock::~FileLock() {
    if (m_handle != locksteps::kNoHandle)
        locksteps::CloseLockFile(m_handle);
}

} // namespace platform
