#pragma once

#include "history/OperationRecord.h"
#include "view/update/StationRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Serial numbers about to be written, checked against the operation history before a dialog writes
// them: one that was written successfully to another reader before is named in a question.

// A serial number about to be written: the reader it goes to (its location as the history records it;
// empty when not known, which counts every earlier reader as another) and the name the question gives
// the target ("CF Card"; empty for the main dialog's one reader).
struct PlannedSerial {
    std::string serial;
    std::string location;
    std::string target;
    bool operator==(const PlannedSerial&) const = default;
};

// A planned serial number that the history holds as written to another reader, with the time of that
// first successful write (OperationRecord::time).
struct ReusedSerial {
    PlannedSerial planned;
    std::string firstUse;
    bool operator==(const ReusedSerial&) const = default;
};

// The history's first successful write of `serial` to a reader whose location is not `location`.
using FirstWriteLookup =
    std::function<std::optional<OperationRecord>(const std::string& serial, const std::string& location)>;

// The main dialog writes the file panel's serial field into the image; it is checked only when the
// user changed it from the loaded file's, and an empty field writes none.
std::vector<PlannedSerial> DownloadSerials(const std::string& fileSerial, const std::string& fieldSerial,
                                           const std::string& location);

// The station writes each socket's serial number to the reader detected in it; an empty one writes none.
std::vector<PlannedSerial> StationSerials(const std::array<std::string, kStationSockets>& serials,
                                          const std::array<uint32_t, kStationSockets>& readers);

// The planned serial numbers the lookup finds written to another reader, in planned order.
std::vector<ReusedSerial> FindReusedSerials(const std::vector<PlannedSerial>& planned,
                                            const FirstWriteLookup& lookup);

// The same, looked up in the history database of the settings. Nothing when "Serial Reuse Question" is
// 0 or no history exists yet; a history that cannot be read posts a history note and asks nothing.
std::vector<ReusedSerial> FindReusedSerialsInHistory(const std::vector<PlannedSerial>& planned);

// "2026-12-10T13:57:34.123Z" as "2026-12-10 13:57:34 UTC"; a time of another form stays as it is.
std::string FirstUseText(const std::string& time);

// The question: each reused serial number with its target and the time of its first use, then whether
// to write it anyway.
std::string SerialReuseQuestion(const std::vector<ReusedSerial>& reused);
