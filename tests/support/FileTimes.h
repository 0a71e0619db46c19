#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Sets the last-write time of the file to whole seconds since 1970; false when it cannot be set.
bool SetWriteTime(const std::string& path, int64_t secondsSinceEpoch);

// Moves a file over another in one step, replacing it when it exists (on Windows too, where the C
// library's rename refuses an existing target); false on failure.
bool MoveOver(const std::string& from, const std::string& to);

} // namespace testsupport
