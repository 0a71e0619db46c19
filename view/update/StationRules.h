#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The rules of the three-socket update station that are more than wiring: which socket a reader sits
// in, what the station tells the operator after a detection, the serial-number filter and the station
// file. Sockets are indexed 0 ("SD1", "SD Card #1"), 1 ("CF", "CF Card") and 2 ("SD2", "SD Card #2").

inline constexpr size_t kStationSockets = 3;

// The configuration section of each socket, in socket order.
inline constexpr const char* kStationSections[kStationSockets] = {"SD1", "CF", "SD2"};
// The name the station shows for each socket, in socket order.
inline constexpr const char* kStationSocketNames[kStationSockets] = {"SD Card #1", "CF Card", "SD Card #2"};

// A reader attached to a port of a high-speed hub, in the order the readers were found.
struct PortReader {
    uint32_t dwInstance = 0;
    uint32_t dwHub = 0;
    uint32_t nPort = 0;
};

// An entry of the reader list: the reader, its hub and the socket it occupies.
struct StationReader {
    uint32_t dwInstance = 0;
    uint32_t dwHub = 0;
    uint32_t nSocket = 0;
    bool operator==(const StationReader&) const = default;
};

// Sockets by port number and hub: the first reader on port 8 is "CF"; a single reader on port 7 is
// "SD1" when there is no CF reader or it shares the CF reader's hub, "SD2" otherwise; of two readers
// on port 7 the one on the CF reader's hub is "SD1" and the other "SD2", and without a CF reader the
// later one is "SD1" and "SD2" stays empty. Readers on other ports get no socket. The list is in socket
// order.
std::vector<StationReader> AssignSockets(const std::vector<PortReader>& readers);

// The result of the last run, kept on screen until the next Start: its final message and, per socket,
// the reader the run was given and the status its update ended with ("Firmware Update Finished",
// "Firmware Update Fail", or empty for a socket the run did not finish).
struct StationResult {
    std::string message;
    std::array<std::string, kStationSockets> status;
    std::array<uint32_t, kStationSockets> reader{};
    bool operator==(const StationResult&) const = default;
};

// What a run leaves from the statuses it ended with and the readers it was given: a socket still
// updating when the run stopped did not finish, so it failed.
StationResult StationRunResult(const std::string& message,
                               const std::array<std::string, kStationSockets>& status,
                               const std::vector<StationReader>& readers, bool stopped);

// What a detection shows: per socket its status and whether its firmware file is ready, and the
// station message.
struct StationView {
    std::array<std::string, kStationSockets> status;
    std::array<bool, kStationSockets> fileReady{};
    std::string message;
};

struct StationInputs {
    // The readers the detection found, with their sockets.
    std::vector<StationReader> readers;
    std::array<std::string, kStationSockets> firmwarePath;
    std::array<std::string, kStationSockets> fileName;
    std::array<bool, kStationSockets> fileAvailable{};
    // The detection that follows a run (its final message stays without "ready to start").
    bool bAfterUpdate = false;
    std::optional<StationResult> result;
};

// Statuses: a socket that holds a reader the run updated shows that reader's result; an empty socket
// shows the result of its own update (the reader left; its result is the last word on that socket); any
// other shows "Ready" or "Not detect".
// Message: what the detection finds, and while a result is kept, the result's message above it; the
// "ready to start" of a full station is left out while every reader detected is one the run updated
// (they disconnect and come back after their reset: the batch has not been changed).
StationView EvaluateStation(const StationInputs& inputs);

// Whether every reader detected is one of the readers a run was given (by socket; 0 for none).
bool OnlyUpdatedReaders(const std::array<uint32_t, kStationSockets>& updated,
                        const std::vector<StationReader>& detected);

// The statuses a socket shows during and after an update.
inline constexpr const char* kStatusUpdating = "Firmware Updating";
inline constexpr const char* kStatusFinished = "Firmware Update Finished";
inline constexpr const char* kStatusFailed = "Firmware Update Fail";

// Start, Load, Save, the serial-number edits and the Browser buttons are enabled exactly when every
// socket has a reader and an available firmware file.
bool StationControlsEnabled(const std::array<bool, kStationSockets>& fileReady);

// A serial number keeps its leading digits and upper-case letters A-Z, up to the first other character.
std::string FilterSerialNumber(const std::string& text);

// The name shown for a firmware path: the part after the last '/' or '\'.
std::string FirmwareFileName(const std::string& path);

// What makes a socket's firmware file available: a regular file that can be read and is not empty.
bool FirmwareFileAvailable(const std::string& path);

// The station file: per socket "FW Path" and "SN", as "[SD1]", "FW Path=...", "SN=..." and an empty
// line, each ending in CR LF, in socket order.
struct StationSettings {
    std::array<std::string, kStationSockets> firmwarePath;
    std::array<std::string, kStationSockets> serialNumber;
    bool operator==(const StationSettings&) const = default;
};

std::string FormatStationFile(const StationSettings& settings);
// Reads the sections "SD1", "CF" and "SD2" of a station file through the INI reader; a socket whose
// section or key is missing gets an empty value. False when the file cannot be read.
bool LoadStationFile(const std::string& path, StationSettings& settings);
