#pragma once

#include "platform/FolderLock.h"

#include <cstdint>

// One process works on the readers at a time. Every recorded operation holds the lock of the program
// folder (whose reader library reaches the readers) while it runs; another process waits for it.
inline constexpr uint32_t kReaderLockWaitMs = 60000;
inline constexpr uint32_t kReaderLockPollMs = 250;

// Takes the readers' lock into `lock`, trying every kReaderLockPollMs for up to kReaderLockWaitMs while
// another process holds it. False when another process kept it all that time. Where no lock can be had
// at all (a program folder this user may not open) the operation goes ahead without one: refusing
// every operation there would be worse than the race the lock prevents.
[[nodiscard]] bool LockReaders(platform::FolderLock& lock);
