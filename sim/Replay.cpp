/*
 * Answers library calls from a recording instead of a device, through files in a state folder.
 * StartReplay stores a copy of the recording and a key=value state holding the mode, next index,
 * generation, stop reason and session counters. Each ReplayCall takes the folder's StateLock and
 * reloads that state. It then gets the parsed recording from a per-process cache keyed by folder
 * and generation, matches the next recorded call, hands back its outputs and result, and saves the
 * advanced or stopped state. Device-tree questions are answered without moving the position,
 * ReplayLoad hands out recorded sessions in order, and CheckReplay lists the calls never replayed.
 */
#include "sim/Replay.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "sim/Journal.h"
#include "sim/Recording.h"
#include "sim/Scenario.h"
#include "sim/StateFolder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

namespace sim {

namespace {

// Paths are formed by plain concatenation, so folder is expected to end with its separator.
std::string StatePath(const std::string& folder) {
    return folder + "replay.ini";
}

std::string RecordingCopyPath(const std::string& folder) {
    return folder + "replay-recording.txt";
}

// What a replay keeps between calls (and processes): how it matches, the index of the next recorded
// call, which copy of the recording it reads, and why it stopped.
struct ReplayState {
    ReplayMode mode = ReplayMode::Strict;
    // An index into Recording::calls of the next call to match. The matching call number is this
    // plus one.
    uint64_t next = 0;
    // Incremented by each StartReplay, so LoadRecording can tell a new copy from one it already
    // cached.
    uint32_t generation = 0;
    // Empty while replaying. Once set, every later non-device-tree call returns 0 without being
    // matched.
    std::string stopped;
    // The recorded sessions (loads of the library) taken before call `sessionsAt` + 1.
    uint64_t sessionsAt = 0;
    // How many of the sessions in sessionsBefore[sessionsAt] ReplayLoad has handed out.
    uint64_t sessionsTaken = 0;
};

// Returns false only when the file cannot be read. Fields start from whatever state holds, and
// lines without '=' and unknown keys are skipped. Any Mode other than loose means strict, and
// unreadable numbers become 0.
bool LoadState(const std::string& folder, ReplayState& state) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(StatePath(folder));
    if (!bytes)
        return false;
    std::istringstream text(std::string(bytes->begin(), bytes->end()));
    for (std::string line; std::getline(text, line);) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "Mode")
            state.mode = value == "loose" ? ReplayMode::Loose : ReplayMode::Strict;
        else if (key == "Next")
            state.next = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "Generation")
            state.generation = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (key == "Stopped")
            state.stopped = value;
        else if (key == "SessionsAt")
            state.sessionsAt = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "SessionsTaken")
            state.sessionsTaken = std::strtoull(value.c_str(), nullptr, 10);
    }
    return true;
}

bool SaveState(const std::string& folder, const ReplayState& state) {
    std::string text = "# A replay of replay-recording.txt. Change it with quillix-sim, not by hand.\n";
    text += std::string("Mode=") + (state.mode == ReplayMode::Loose ? "loose" : "strict") + "\n";
    text += platform::StrPrintf("Next=%llu\nGeneration=%u\n", static_cast<unsigned long long>(state.next),
                                state.generation);
    text += "Stopped=" + state.stopped + "\n";
    text += platform::StrPrintf("SessionsAt=%llu\nSessionsTaken=%llu\n",
                                static_cast<unsigned long long>(state.sessionsAt),
                                static_cast<unsigned long long>(state.sessionsTaken));
    // The full text goes to a .tmp sibling first. replay.ini itself is touched only by
    // ReplaceWith, after that write succeeded.
    const std::string temp = StatePath(folder) + ".tmp";
    return platform::WriteWholeFile(temp, text.data(), text.size()) && ReplaceWith(temp, StatePath(folder));
}

// The recording of the replay, read once per process and copy.
std::shared_ptr<const Recording> LoadRecording(const std::string& folder, uint32_t generation) {
    // The mutex guards this cache across the threads of one process; each process keeps its own
    // cache.
    static std::mutex mutex;
    static std::string cachedFolder;
    static uint32_t cachedGeneration = 0;
    static std::shared_ptr<const Recording> cached;
    std::lock_guard lock(mutex);
    // StartReplay raises the generation, so a newly copied recording in the same folder is read
    // again rather than served from the cache.
    if (cached && cachedFolder == folder && cachedGeneration == generation)
        return cached;
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(RecordingCopyPath(folder));
    auto recording = std::make_shared<Recording>();
    std::string error;
    // A missing or unparsable copy returns nullptr and leaves any earlier cache entry in place.
    if (!bytes ||
        !ParseRecording(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        *recording, error))
        return nullptr;
    cachedFolder = folder;
    cachedGeneration = generation;
    // Shared ownership lets callers keep using a recording while a later load replaces the cache.
    cached = recording;
    return cached;
}

bool JournalOn(const std::string& folder) {
    // The scenario is read on every call, so turning the journal on or off takes effect at once. A
    // scenario that does not load means no journal.
    Scenario scenario;
    std::string error;
    return LoadScenario(ScenarioPath(folder), scenario, error) && scenario.journal;
}

bool IsPointer(const VrkArg& rule) {
    return rule.kind != VrkArgKind::Handle && rule.kind != VrkArgKind::Value;
}

// Why the call does not match the recorded one ("" when it does).
std::string Mismatch(const RecordedCall& recorded, const VrkCallShape& shape, std::span<const VrkRawArg> args,
                     ReplayMode mode) {
    // A different entry is reported before any argument is looked at.
    if (recorded.shape != &shape)
        return platform::StrPrintf(
            "the tool called %.*s, the recording has %.*s", static_cast<int>(shape.name.size()),
            shape.name.data(), static_cast<int>(recorded.shape->name.size()), recorded.shape->name.data());
    const std::string name(shape.name);
    for (size_t i = 0; i < shape.argCount; ++i) {
        const VrkArg& rule = shape.args[i];
        const RecordedArg& arg = recorded.args[i];
        // Numbers and handles must match exactly in strict mode; loose mode ignores them.
        if (!IsPointer(rule)) {
            if (mode == ReplayMode::Strict && args[i].value != arg.value)
                return platform::StrPrintf("%s: argument %zu is 0x%llX, the recording has 0x%llX",
                                           name.c_str(), i, static_cast<unsigned long long>(args[i].value),
                                           static_cast<unsigned long long>(arg.value));
            continue;
        }
        if (!args[i].pointer) {
            // A null where the recording had a buffer fails in strict mode. It fails in loose mode
            // too when the recording wrote output, since there would be nowhere to put it.
            if (!arg.null && (mode == ReplayMode::Strict || arg.out))
                return platform::StrPrintf("%s: argument %zu is null, the recording has a buffer",
                                           name.c_str(), i);
            continue;
        }
        // A buffer where the recording passed null fails only in strict mode.
        if (arg.null) {
            if (mode == ReplayMode::Strict)
                return platform::StrPrintf("%s: argument %zu is a buffer, the recording has null",
                                           name.c_str(), i);
            continue;
        }
        // The size of the caller's buffer, as the shape derives it from the other arguments.
        const uint64_t size = VrkArgBytes(shape, i, args);
        if (mode == ReplayMode::Strict && arg.in) {
            const uint8_t* bytes = static_cast<const uint8_t*>(args[i].pointer);
            const std::vector<uint8_t>& want = *arg.in;
            // Bytes are compared up to the shorter length first, so a content difference is
            // reported before a size difference.
            for (size_t b = 0; b < size && b < want.size(); ++b)
                if (bytes[b] != want[b])
                    return platform::StrPrintf(
                        "%s: byte 0x%zX of argument %zu is 0x%02X, the recording has 0x%02X", name.c_str(), b,
                        i, bytes[b], want[b]);
            if (size != want.size())
                return platform::StrPrintf("%s: argument %zu holds %llu bytes, the recording %zu",
                                           name.c_str(), i, static_cast<unsigned long long>(size),
                                           want.size());
        }
        // In both modes the recorded output must fit the caller's buffer: 32 recorded bytes into a
        // 16-byte buffer is a mismatch. This keeps WriteOutputs within bounds.
        if (arg.out && arg.out->size() > size)
            return platform::StrPrintf("%s: argument %zu has room for %llu bytes, the recording wrote %zu",
                                       name.c_str(), i, static_cast<unsigned long long>(size),
                                       arg.out->size());
    }
    return std::string();
}

// Gives the caller what the recorded call left in its buffers.
void WriteOutputs(const RecordedCall& recorded, std::span<const VrkRawArg> args) {
    // Copies every recorded out payload over the caller's buffer, skipping null pointers and empty
    // payloads. Both callers have passed the call through Mismatch first, which checked the room.
    for (size_t i = 0; i < recorded.args.size(); ++i) {
        const std::optional<std::vector<uint8_t>>& out = recorded.args[i].out;
        if (out && args[i].pointer && !out->empty())
            std::memcpy(args[i].pointer, out->data(), out->size());
    }
}

// A device-tree question: the recorded answer to the same question (entry and numbers) nearest before
// the replay's position, else the first one after it; 0 when it was never asked.
uint32_t TreeAnswer(const Recording& recording, uint64_t position, const VrkCallShape& shape,
                    std::span<const VrkRawArg> args) {
    // A candidate must be the same entry with the same numbers and must pass the loose check, so
    // its outputs fit the caller's buffers.
    auto same = [&](const RecordedCall& call) {
        if (call.shape != &shape)
            return false;
        for (size_t i = 0; i < shape.argCount; ++i)
            if (!IsPointer(shape.args[i]) && call.args[i].value != args[i].value)
                return false;
        return Mismatch(call, shape, args, ReplayMode::Loose).empty();
    };
    const std::vector<RecordedCall>& calls = recording.calls;
    const size_t start = static_cast<size_t>(std::min<uint64_t>(position, calls.size()));
    const RecordedCall* found = nullptr;
    // Searches backwards from position - 1 down to 0, then forwards from position. With position 5
    // and matches at 2 and 7, call index 2 answers.
    for (size_t i = start; i-- > 0 && !found;)
        if (same(calls[i]))
            found = &calls[i];
    for (size_t i = start; i < calls.size() && !found; ++i)
        if (same(calls[i]))
            found = &calls[i];
    // A question never asked returns 0 and leaves the caller's buffers untouched.
    if (!found)
        return 0;
    WriteOutputs(*found, args);
    return found->result;
}

uint32_t ReplayLocked(const std::string& folder, VrkCall call, std::span<const VrkRawArg> args) {
    ReplayState state;
    // Without a state file or a readable copy, every call returns 0.
    if (!LoadState(folder, state))
        return 0;
    std::shared_ptr<const Recording> recording = LoadRecording(folder, state.generation);
    if (!recording)
        return 0;
    const VrkCallShape& shape = VrkShape(call);
    // Device-tree questions return before the journal and the state are touched, so they neither
    // advance nor stop the replay and are not journaled.
    if (shape.deviceTree)
        return TreeAnswer(*recording, state.next, shape, args);

    const bool journal = JournalOn(folder);
    uint32_t result = 0;
    // Once stopped, a call is neither matched nor saved. It returns 0 and is still journaled
    // below.
    if (state.stopped.empty()) {
        const std::vector<RecordedCall>& calls = recording->calls;
        // Recorded device-tree calls are skipped here, since they are answered out of order. With
        // next 3, a tree call at 3 and a match at 4, next becomes 5.
        size_t at = static_cast<size_t>(std::min<uint64_t>(state.next, calls.size()));
        while (at < calls.size() && calls[at].shape->deviceTree)
            ++at;
        std::string mismatch;
        // Past the end, the message names the call number one past the last recorded one.
        uint64_t number = at < calls.size() ? calls[at].number : calls.size() + 1;
        if (at >= calls.size())
            mismatch = platform::StrPrintf("the tool called %.*s after the last recorded call",
                                           static_cast<int>(shape.name.size()), shape.name.data());
        else
            mismatch = Mismatch(calls[at], shape, args, state.mode);
        if (mismatch.empty()) {
            WriteOutputs(calls[at], args);
            result = calls[at].result;
            state.next = at + 1;
        } else {
            state.stopped = platform::StrPrintf("replay stopped at call %llu: ",
                                                static_cast<unsigned long long>(number)) +
                            mismatch;
            if (journal)
                AppendJournal(folder, state.stopped);
            // Said where the run is seen too: a call whose result the tool does not look at (the
            // closing QDClose) would otherwise leave a run that left the recording looking whole.
            std::fprintf(stderr, "quillix-sim %s\n", state.stopped.c_str());
        }
        // A matched call whose advance cannot be saved returns 0, so a result is given only when
        // the new position is on disk.
        if (!SaveState(folder, state))
            result = 0;
    }
    if (journal)
        AppendJournal(folder, JournalLine(-1, std::string(shape.name).c_str(), JournalArgs(shape, args),
                                          HexArg(result)));
    return result;
}

} // namespace

// The recording is parsed before the lock is taken, so a bad file is rejected without touching the
// folder. Only the previous generation is carried over; next, the stop reason and the session
// counters start over.
bool StartReplay(const std::string& folder, const std::string& path, ReplayMode mode, std::string& error) {
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        error = "cannot read " + path;
        return false;
    }
    Recording recording;
    if (!ParseRecording(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        recording, error)) {
        error = path + ": " + error;
        return false;
    }
    StateLock lock(folder);
    if (!lock.Locked()) {
        error = lock.Error();
        return false;
    }
    ReplayState previous;
    LoadState(folder, previous);
    ReplayState state;
    state.mode = mode;
    // With no earlier state, the generation goes from 0 to 1.
    state.generation = previous.generation + 1;
    if (!platform::WriteWholeFile(RecordingCopyPath(folder), bytes->data(), bytes->size()) ||
        !SaveState(folder, state)) {
        error = "cannot write the replay into " + folder;
        return false;
    }
    return true;
}

bool StopReplay(const std::string& folder, std::string& error) {
    StateLock lock(folder);
    if (!lock.Locked()) {
        error = lock.Error();
        return false;
    }
    // The state file goes first; if removing it fails, the copy is not tried.
    if (!RemoveFile(StatePath(folder)) || !RemoveFile(RecordingCopyPath(folder))) {
        error = "cannot remove the replay from " + folder;
        return false;
    }
    return true;
}

bool ReplayActive(const std::string& folder) {
    // Checks only that the state file exists, without taking the lock.
    return platform::FileExists(StatePath(folder));
}

uint32_t ReplayCall(const std::string& folder, VrkCall call, std::span<const VrkRawArg> args) {
    // A lock that cannot be taken, or any exception, gives 0, so the caller sees a failing call
    // rather than an exception.
    try {
        StateLock lock(folder);
        if (!lock.Locked())
            return 0;
        return ReplayLocked(folder, call, args);
    } catch (...) {
        return 0;
    }
}

uint32_t ReplayLoad(const std::string& folder) {
    try {
        StateLock lock(folder);
        ReplayState state;
        if (!lock.Locked() || !LoadState(folder, state))
            return 0;
        std::shared_ptr<const Recording> recording = LoadRecording(folder, state.generation);
        if (!recording || recording->sessionsBefore.empty())
            return 0;
        // The session group belongs to the next call to replay, capped at the group after the last
        // call.
        const size_t at =
            static_cast<size_t>(std::min<uint64_t>(state.next, recording->sessionsBefore.size() - 1));
        // Moving to another group restarts the count. With next 2 and two sessions in
        // sessionsBefore[2], the first load takes session 0 and the second takes session 1. A
        // third load takes none and returns 1.
        if (state.sessionsAt != at) {
            state.sessionsAt = at;
            state.sessionsTaken = 0;
        }
        const std::vector<RecordedSession>& sessions = recording->sessionsBefore[at];
        // A load where the recording has none (more runs than it holds) takes no session; its calls
        // are held against the recording as usual.
        if (state.sessionsTaken >= sessions.size())
            return 1;
        const bool ready = sessions[static_cast<size_t>(state.sessionsTaken)].ready;
        ++state.sessionsTaken;
        // Returns 1 only when the taken session was ready and the state was saved. A session the
        // recorder marked as failing returns 0.
        return SaveState(folder, state) && ready ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool CheckReplay(const std::string& folder, ReplayReport& report, std::string& error) {
    StateLock lock(folder);
    if (!lock.Locked()) {
        error = lock.Error();
        return false;
    }
    ReplayState state;
    if (!LoadState(folder, state)) {
        error = "no replay in " + folder;
        return false;
    }
    std::shared_ptr<const Recording> recording = LoadRecording(folder, state.generation);
    if (!recording) {
        error = "cannot read " + RecordingCopyPath(folder);
        return false;
    }
    report.stopped = state.stopped;
    report.remaining.clear();
    // Lists every call from next on, leaving out device-tree calls, each as #NUMBER followed by
    // its journal line.
    for (size_t i = static_cast<size_t>(std::min<uint64_t>(state.next, recording->calls.size()));
         i < recording->calls.size(); ++i) {
        const RecordedCall& call = recording->calls[i];
        if (!call.shape->deviceTree)
            report.remaining.push_back(
                platform::StrPrintf("#%llu ", static_cast<unsigned long long>(call.number)) +
                JournalLineOf(call));
    }
    return true;
}

} // namespace sim
