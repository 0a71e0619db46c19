/*
 * Builds the serial numbers a write plans, looks each one up in the operation history and phrases
 * the question about those already used. DownloadSerials and StationSerials produce the planned
 * lists. FindReusedSerialsInHistory opens the history named in the config ini and runs
 * FindReusedSerials with the store's first-successful-write lookup. FirstUseText and
 * SerialReuseQuestion turn the results into the question's text.
 */
#include "view/SerialReuse.h"

#include "core/HistoryNote.h"
#include "history/HistoryStore.h"
#include "model/ConfigIni.h"
#include "model/HistorySettings.h"

#include <memory>

std::vector<PlannedSerial> DownloadSerials(const std::string& fileSerial, const std::string& fieldSerial,
                                           const std::string& location) {
    // With a file serial "A1", a field "A1" or an empty field plans nothing, while a field "B2"
    // plans one entry with an empty target.
    if (fieldSerial.empty() || fieldSerial == fileSerial)
        return {};
    return {{fieldSerial, location, ""}};
}

std::vector<ReusedSerial> FindReusedSerials(const std::vector<PlannedSerial>& planned,
                                            const FirstWriteLookup& lookup) {
    std::vector<ReusedSerial> reused;
    for (const PlannedSerial& serial : planned) {
        // An empty serial is never looked up.
        if (serial.serial.empty())
            continue;
        if (std::optional<OperationRecord> first = lookup(serial.serial, serial.location))
            reused.push_back({serial, first->time});
    }
    return reused;
}

std::vector<PlannedSerial> StationSerials(const std::array<std::string, kStationSockets>& serials,
                                          const std::array<uint32_t, kStationSockets>& readers) {
    std::vector<PlannedSerial> planned;
    // Entries follow socket order, each with its reader's history location and the socket's name
    // as target.
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        if (!serials[socket].empty())
            planned.push_back(
                {serials[socket], HistoryLocation(readers[socket]), kStationSocketNames[socket]});
    }
    return planned;
}

std::vector<ReusedSerial> FindReusedSerialsInHistory(const std::vector<PlannedSerial>& planned) {
    if (planned.empty())
        return {};
    const HistorySettings settings = ReadHistorySettings(g_pConfigIni);
    // With the question turned off, the history is not opened.
    if (!settings.bAskSerialReuse)
        return {};
    std::string error;
    std::vector<ReusedSerial> reused;
    // When the store does not open, nothing is found, but the error it set is still checked below.
    if (std::unique_ptr<HistoryStore> store = OpenHistoryForLookup(settings.strPath, error)) {
        reused = FindReusedSerials(planned, [&](const std::string& serial, const std::string& location) {
            return store->FirstSuccessfulWrite(serial, error, location);
        });
    }
    // An error from the open or from any lookup discards every match found.
    if (error.empty())
        return reused;
    ReportHistoryNote("The operation history could not be read (" + error +
                      "); the serial numbers were not checked.");
    return {};
}

std::string FirstUseText(const std::string& time) {
    // 2026-12-10T13:57:34.123Z: date, 'T', clock to the second, milliseconds, 'Z'.
    constexpr size_t kDate = 10, kSeconds = 19;
    // Only the exact 24-character form is rewritten: the first ten characters, a space, the eight
    // after the 'T' (hours, minutes, seconds), then " UTC", so the milliseconds and 'Z' are
    // dropped.
    if (time.size() != 24 || time[kDate] != 'T' || time.back() != 'Z')
        return time;
    return time.substr(0, kDate) + " " + time.substr(kDate + 1, kSeconds - kDate - 1) + " UTC";
}

std::string SerialReuseQuestion(const std::vector<ReusedSerial>& reused) {
    // More than one reused serial switches the heading and the closing question to the plural.
    const bool several = reused.size() > 1;
    std::string text = several ? "These serial numbers were already written to other readers:\n"
                               : "This serial number was already written to another reader:\n";
    for (const ReusedSerial& serial : reused) {
        text += "    " + serial.planned.serial;
        // A target is named only when it is not empty.
        if (!serial.planned.target.empty())
            text += " (" + serial.planned.target + ")";
        text += ", first written " + FirstUseText(serial.firstUse) + "\n";
    }
    text += several ? "Write them again?" : "Write it again?";
    return text;
}
