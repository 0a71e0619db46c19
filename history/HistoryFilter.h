#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Which records a history query returns; an empty field does not filter. Times compare as the stored
// ISO 8601 texts, so a date alone ("2026-12-10") works as a bound too.
struct HistoryFilter {
    std::string since; // time >= since
    std::string until; // time < until
    std::string serial;
    std::string operation;
    std::string icName;
    std::string location; // records whose reader values include this one
    bool failedOnly = false;
    std::optional<uint32_t> limit; // the newest this many, still oldest first
};

// A --since/--until bound as the stored times compare: "2026-12-10", "2026-12-10T08:00",
// "2026-12-10T08:00:00" or "2026-12-10T08:00:00.000", a blank allowed for the "T" and a final "Z"
// accepted. Returns the text with "T" and without "Z" (so 08:00:00 still takes 08:00:00.250), or
// nothing when the text is not such a time.
std::optional<std::string> HistoryTimeBound(const std::string& text);
