#pragma once

#include <functional>
#include <string>

namespace platform {

using EnvironmentLookup = std::function<const char*(const char* name)>;

// Why no window can be opened here, or "" when one can. POSIX: QT_QPA_PLATFORM naming a platform that
// needs no display server (offscreen, minimal, ...), or an X display that accepts a connection; the
// variables are looked up through `env`. Windows: a window station that a user sees (a service's or a
// scheduled task's has none).
std::string DisplayUnavailableReason(const EnvironmentLookup& env);

} // namespace platform
