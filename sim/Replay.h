#pragma once

#include "readerlib/VrkCalls.h"
#include "sim/EntryCall.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

// A replay makes the library answer from a recording instead of its readers. Strict: each call must
// be the next recorded one with the same arguments and the same bytes to read. Loose: the same entry
// is enough (the arguments and the bytes written may differ; what the call gets back must still fit
// its buffers). The first call that does not match stops the replay, and every call after it fails.
enum class ReplayMode { Strict, Loose };

// Starts a replay of the recording at `path` in the state folder (a copy is kept there); false with
// the reason when the file cannot be read or is not a recording.
bool StartReplay(const std::string& folder, const std::string& path, ReplayMode mode, std::string& error);
// Ends a replay; the library answers from its readers again.
bool StopReplay(const std::string& folder, std::string& error);
// True while the state folder replays a recording.
bool ReplayActive(const std::string& folder);

// Answers one call from the recording, writes what it returned into the caller's buffers, and
// journals it (without a reader: none was reached). Device-tree exports are answered from the
// recorded answer to the same question nearest the replay's position, and never stop it.
uint32_t ReplayCall(const std::string& folder, VrkCall call, std::span<const VrkRawArg> args);

// Answers the tool's readiness question when it loads the library: each load takes the next recorded
// session, and one the recorder noted as not ready (its run ended with 41501) answers 0.
uint32_t ReplayLoad(const std::string& folder);

// Where a replay stands: why it stopped ("" while it runs) and the journal lines of the recorded
// calls it has not reached yet (device-tree answers left out).
struct ReplayReport {
    std::string stopped;
    std::vector<std::string> remaining;
};
bool CheckReplay(const std::string& folder, ReplayReport& report, std::string& error);

// An export of the simulated library: answered from the recording while a replay runs, otherwise by
// `simulate`.
template <size_t N, typename Simulate>
uint32_t Answer(VrkCall call, const std::array<VrkRawArg, N>& args, Simulate simulate) {
    const std::string folder = LibraryStateFolder();
    if (ReplayActive(folder))
        return ReplayCall(folder, call, args);
    return simulate();
}

} // namespace sim
