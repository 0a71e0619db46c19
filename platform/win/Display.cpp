// The display check of Windows: the window station of the process.
#include "platform/Display.h"

#include <windows.h>

namespace platform {

std::string DisplayUnavailableReason(const EnvironmentLookup&) {
    USEROBJECTFLAGS flags{};
    HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
        return "the window station of this process cannot be queried";
    if ((flags.dwFlags & WSF_VISIBLE) == 0)
        return "this process runs without a visible desktop";
    return std::string();
}

} // namespace platform
