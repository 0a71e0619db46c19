/*
 * Turns what a detection reports about the three-socket station into sockets, statuses and the
 * operator's message, and reads and writes the station file. AssignSockets places the readers
 * found on the hub ports. StationRunResult keeps what a run ended with. EvaluateStation combines
 * both with the per-socket firmware checks into a StationView, whose fileReady feeds
 * StationControlsEnabled. A run's result is matched to later detections by reader instance rather
 * than by socket, so a reader that comes back in another socket still shows its own result.
 */
#include "view/update/StationRules.h"

#include "model/IniFile.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <algorithm>
#include <fstream>

namespace {

// Port numbers that decide the kind of socket; AssignSockets gives a reader on any other port no
// socket.
constexpr uint32_t kCfPort = 8;
constexpr uint32_t kSdPort = 7;
// Indices into every per-socket array, in the order of kStationSections.
constexpr size_t kSd1 = 0;
constexpr size_t kCf = 1;
constexpr size_t kSd2 = 2;

constexpr const char* kNotDetect = "Not detect";
constexpr const char* kReady = "Ready";
constexpr const char* kNotFullReady = "3 card reader devices not full ready, please check.";
constexpr const char* kConnectDevice = "Please connect device to start.";
constexpr const char* kNotFullLoad = "3 card reader firmware not full load, please check.";
constexpr const char* kFileNotAvailable = "The firmware file %s is not available to update, please check.";
constexpr const char* kReadyToStart = "Device is detect and ready to start update firmware.";

constexpr const char* kPathKey = "FW Path";
constexpr const char* kSerialKey = "SN";

} // namespace

// Trace: A on port 7 hub 2, B on port 8 hub 1, C on port 7 hub 1 gives CF=B. A is not on B's hub,
// so it takes SD2, and C takes SD1. The list is C (0), B (1), A (2).
std::vector<StationReader> AssignSockets(const std::vector<PortReader>& readers) {
    const PortReader* cf = nullptr;
    std::vector<const PortReader*> sd;
    for (const PortReader& reader : readers) {
        // Only the first port-8 reader is kept; a later one falls through both tests and gets no
        // socket.
        if (reader.nPort == kCfPort && !cf)
            cf = &reader;
        else if (reader.nPort == kSdPort)
            sd.push_back(&reader);
    }
    const PortReader* sockets[kStationSockets] = {};
    sockets[kCf] = cf;
    if (sd.size() == 1) {
        // With no CF reader there is no hub to compare, so the lone SD reader counts as sharing it
        // and goes to SD1.
        const bool withCf = !cf || sd[0]->dwHub == cf->dwHub;
        sockets[withCf ? kSd1 : kSd2] = sd[0];
    } else if (sd.size() >= 2 && cf) {
        // A socket already taken keeps its reader, so readers beyond two get no socket. When
        // neither of two shares the CF hub, both aim at SD2 and only the first gets it.
        for (const PortReader* reader : sd) {
            size_t socket = reader->dwHub == cf->dwHub && !sockets[kSd1] ? kSd1 : kSd2;
            if (!sockets[socket])
                sockets[socket] = reader;
        }
    } else if (sd.size() >= 2) {
        // With no CF hub to tell them apart, only the last SD reader found is placed.
        sockets[kSd1] = sd.back();
    }
    std::vector<StationReader> list;
    // Walking the sockets in index order is what puts the list in socket order, whatever order the
    // readers were found in.
    for (size_t socket = 0; socket < kStationSockets; ++socket)
        if (sockets[socket])
            list.push_back(
                {sockets[socket]->dwInstance, sockets[socket]->dwHub, static_cast<uint32_t>(socket)});
    return list;
}

StationResult StationRunResult(const std::string& message,
                               const std::array<std::string, kStationSockets>& status,
                               const std::vector<StationReader>& readers, bool stopped) {
    StationResult result;
    result.message = message;
    // Finished and failed statuses are kept as they are. Any other status, including Updating when
    // the run was not stopped, leaves the socket's status empty, meaning unfinished.
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        if (status[socket] == kStatusFinished || status[socket] == kStatusFailed)
            result.status[socket] = status[socket];
        else if (stopped && status[socket] == kStatusUpdating)
            result.status[socket] = kStatusFailed;
    }
    // Readers are stored by socket so that EvaluateStation can find a result by reader instance;
    // an entry whose socket is out of range is skipped.
    for (const StationReader& reader : readers)
        if (reader.nSocket < kStationSockets)
            result.reader[reader.nSocket] = reader.dwInstance;
    return result;
}

StationView EvaluateStation(const StationInputs& inputs) {
    StationView view;
    std::array<bool, kStationSockets> occupied{};
    std::array<uint32_t, kStationSockets> reader{};
    for (const StationReader& found : inputs.readers) {
        if (found.nSocket < kStationSockets) {
            occupied[found.nSocket] = true;
            reader[found.nSocket] = found.dwInstance;
        }
    }
    const std::optional<StationResult>& result = inputs.result;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        view.status[socket] = occupied[socket] ? kReady : kNotDetect;
        // An empty socket shows the result kept for its own index. An occupied socket's reader
        // instance of 0 never matches a result, so that socket stays Ready.
        if (result && !occupied[socket] && !result->status[socket].empty())
            view.status[socket] = result->status[socket];
        // A reader the run updated shows its result, in whichever socket the detection puts it.
        for (size_t ran = 0; result && occupied[socket] && ran < kStationSockets; ++ran)
            if (reader[socket] != 0 && reader[socket] == result->reader[ran] && !result->status[ran].empty())
                view.status[socket] = result->status[ran];
        // A file counts as ready only in a socket that holds a reader, so StationControlsEnabled
        // needs all three sockets filled.
        view.fileReady[socket] = occupied[socket] && inputs.fileAvailable[socket];
    }

    const bool all = occupied[kSd1] && occupied[kCf] && occupied[kSd2];
    bool pathMissing = false;
    for (const std::string& path : inputs.firmwarePath)
        pathMissing = pathMissing || path.empty();
    std::string found;
    // The checks run in order: no reader at all, then a partial station, then a missing path, then
    // the first unavailable file in socket order. Only a full, configured station whose files are
    // all available may say ready to start.
    if (!occupied[kSd1] && !occupied[kCf] && !occupied[kSd2]) {
        found = kConnectDevice;
    } else if (!all) {
        found = kNotFullReady;
    } else if (pathMissing) {
        found = kNotFullLoad;
    } else {
        // A missing path already has its own message; the file check names a file that was configured.
        for (size_t socket = 0; socket < kStationSockets && found.empty(); ++socket)
            if (!inputs.fileAvailable[socket])
                found = platform::StrPrintf(kFileNotAvailable, inputs.fileName[socket].c_str());
        // Ready to start is left out right after a run and while only the run's own readers are
        // present. A reader the run was not given ends the batch and brings it back.
        const bool sameBatch =
            result && (inputs.bAfterUpdate || OnlyUpdatedReaders(result->reader, inputs.readers));
        if (found.empty() && !sameBatch)
            found = kReadyToStart;
    }
    // Example: result message "Done" with the ready text gives "Done", CR LF, then the ready text.
    // With found empty, only the result's message remains.
    if (!result)
        view.message = found;
    else
        view.message = found.empty() ? result->message : result->message + "\r\n" + found;
    return view;
}

bool OnlyUpdatedReaders(const std::array<uint32_t, kStationSockets>& updated,
                        const std::vector<StationReader>& detected) {
    // An empty detection counts as only updated readers, because all_of holds on an empty range.
    // Instance 0 never counts, since 0 fills the sockets the run was not given.
    return std::all_of(detected.begin(), detected.end(), [&updated](const StationReader& reader) {
        return reader.dwInstance != 0 &&
               std::find(updated.begin(), updated.end(), reader.dwInstance) != updated.end();
    });
}

bool StationControlsEnabled(const std::array<bool, kStationSockets>& fileReady) {
    return fileReady[kSd1] && fileReady[kCf] && fileReady[kSd2];
}

// Example: "AB12-x9" keeps "AB12"; a lower-case first character gives an empty serial.
std::string FilterSerialNumber(const std::string& text) {
    size_t end = 0;
    while (end < text.size() &&
           ((text[end] >= '0' && text[end] <= '9') || (text[end] >= 'A' && text[end] <= 'Z')))
        ++end;
    return text.substr(0, end);
}

std::string FirmwareFileName(const std::string& path) {
    // Both separators are searched, so "C:\fw\a.bin" gives "a.bin"; a path with no separator is
    // returned whole.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FirmwareFileAvailable(const std::string& path) {
    if (path.empty() || !platform::IsRegularFile(path))
        return false;
    // A file that does not open fails the stream test; an empty file fails because peek returns
    // end-of-file.
    std::ifstream file(path, std::ios::binary);
    return file && file.peek() != std::ifstream::traits_type::eof();
}

std::string FormatStationFile(const StationSettings& settings) {
    std::string text;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        // Section names come from kStationSections, the same table LoadStationFile reads back.
        text += platform::StrPrintf("[%s]\r\n", kStationSections[socket]);
        text += platform::StrPrintf("%s=%s\r\n", kPathKey, settings.firmwarePath[socket].c_str());
        text += platform::StrPrintf("%s=%s\r\n", kSerialKey, settings.serialNumber[socket].c_str());
        text += "\r\n";
    }
    return text;
}

bool LoadStationFile(const std::string& path, StationSettings& settings) {
    CIniFile file(path);
    // The regular-file test runs first, so Load is never tried on a missing path or a folder. On
    // false, settings are left as they were.
    if (!platform::IsRegularFile(path) || !file.Load())
        return false;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        settings.firmwarePath[socket] =
            platform::IniBytesToUtf8(file.GetString(kStationSections[socket], kPathKey, ""));
        settings.serialNumber[socket] =
            platform::IniBytesToUtf8(file.GetString(kStationSections[socket], kSerialKey, ""));
    }
    return true;
}
