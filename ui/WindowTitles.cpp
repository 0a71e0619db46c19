/*
 * Builds the reader window title, and the update dialog's title, which depends on the customize-UI
 * value.
 */
#include "ui/WindowTitles.h"

#include "model/Messages.h"
#include "platform/Text.h"

std::string ReaderWindowTitle(uint32_t memoryKind, const char* version, uint32_t bus) {
    return platform::StrPrintf("Reader%s %s (Corvane %s Card Reader)",
                               MemoryKindShortName(memoryKind).c_str(), version, BusName(bus).c_str());
}

std::string UpdateDialogTitle(uint32_t customizeUI, const std::string& configuredTitle, uint32_t memoryKind,
                              const char* version, uint32_t bus) {
    // Value 4 always gets the check title, whatever the configured title and memory kind.
    if (customizeUI == 4)
        return platform::StrPrintf("Reader Check %s (Corvane %s Card Reader)", version, BusName(bus).c_str());
    // Only values 1, 3 and 6 take a configured title, and only a non-empty one; every other case
    // falls back to the reader title.
    bool takesTitle = customizeUI == 1 || customizeUI == 3 || customizeUI == 6;
    if (takesTitle && !configuredTitle.empty())
        return configuredTitle;
    return ReaderWindowTitle(memoryKind, version, bus);
}
