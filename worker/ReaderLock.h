#pragma once

#include "platform/FolderLock.h"

#include <cstdint>

// One process works on the readers at a time. Every recorded operation holds the lock of the program
// folder (whose reader library reaches the readers) while it runs; another process waits for it.
inline constexpr uint32_t kReaderLockWaitMs = 60000;
inline constexpr uint32_t kReaderLockPollMs = 250;

// Takes the readers' lock into `lock`, trying every kReaderLockPollMs for up to kReaderLockWaitMs while
// another process holds it. False when it could not be had.
[[nodiscard]] bool LockReaders(platform::FolderLock& lock);
