#pragma once

// The POSIX steps shared by the safe file writers (the dumps, the batch of new images).
#ifndef _WIN32

#include <string>
#include <string_view>

// Writes all of `content` to `fd`, retrying interrupted and short writes; false on any error.
bool WriteAllToFd(int fd, std::string_view content);

// Creates a new, empty, hidden file beside `target` ("<folder>/.<name>.<pid>.<n>.tmp") and gives its
// descriptor and path; -1 when the folder cannot take one.
int CreateTempBeside(const std::string& target, std::string& tempPath);

#endif
