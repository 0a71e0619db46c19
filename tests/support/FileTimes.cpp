/*
 * Wraps two std::filesystem calls in their error_code forms, so each reports failure as false
 * instead of throwing.
 */
#include "tests/support/FileTimes.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace testsupport {

bool SetWriteTime(const std::string& path, int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    std::error_code error;
    // The seconds count as system-clock time and are converted to the filesystem clock, whose
    // epoch may differ.
    std::filesystem::last_write_time(path, file_clock::from_sys(sys_seconds(seconds(secondsSinceEpoch))),
                                     error);
    return !error;
}

bool MoveOver(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

} // namespace testsupport
