#pragma once

// The system calls of platform::FileLock (platform/FileLock.cpp): POSIX in FileLockSteps.cpp, Windows in
// win/FileLockSteps.cpp.

#include <cstdint>
#include <string>

namespace platform::locksteps {

inline constexpr intptr_t kNoHandle = -1;

// Opens the lock file: to write, made when missing; else an existing one, to read only. The handle is
// not inherited by programs the process starts. kNoHandle with the system's reason in `error` when it
// cannot be opened.
intptr_t OpenLockFile(const std::string& path, bool write, std::string& error);

enum class Attempt { Locked, Busy, Failed };
// One attempt to lock the whole file through this handle, without waiting.
Attempt TryLock(intptr_t handle, bool exclusive, std::string& error);

// Closes the handle, which releases its lock.
void CloseLockFile(intptr_t handle);

} // namespace platform::locksteps
