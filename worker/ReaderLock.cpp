/*
 * Tries the program folder's lock every kReaderLockPollMs; any non-busy attempt counts as success,
 * and a lock still busy past kReaderLockWaitMs gives false.
 */
#include "worker/ReaderLock.h"

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

bool LockReaders(platform::FolderLock& lock) {
    const std::string folder = GetProgramFolder();
    for (uint32_t waited = 0;; waited += kReaderLockPollMs) {
        if (lock.TryLock(folder) != platform::FolderLock::Attempt::kBusy)
            return true;
        if (waited >= kReaderLockWaitMs)
            return false;
        platform::Sleep(kReaderLockPollMs);
    }
}
