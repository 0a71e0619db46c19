#pragma once

#include <optional>
#include <set>
#include <string>

namespace recordertest {

// The names a shared library file exports, read from the file itself: the dynamic symbols a 64-bit
// ELF library defines with default visibility, or the export table of a PE DLL (32- or 64-bit).
// nullopt when the file is neither or is cut short.
std::optional<std::set<std::string>> ExportedNames(const std::string& path);

} // namespace recordertest
