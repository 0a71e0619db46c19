#pragma once

#include "readerlib/VrkCalls.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One argument of a recorded call: a number, a null pointer, or the bytes the call read (`in`) and
// the bytes it left (`out`).
struct RecordedArg {
    uint64_t value = 0;
    bool null = false;
    std::optional<std::vector<uint8_t>> in;
    std::optional<std::vector<uint8_t>> out;
};

// One call of a recording, numbered from 1 in the order of the file.
struct RecordedCall {
    uint64_t number = 0;
    const VrkCallShape* shape = nullptr;
    uint32_t elapsedMs = 0;
    std::vector<RecordedArg> args; // one per parameter
    uint32_t result = 0;
};

// A session of a recording: one load of the recording library, the text after "session". Not ready
// when the recorder noted that every entry fails in it (the vendor's library missing, say): the tool
// then ended with 41501.
struct RecordedSession {
    std::string text;
    bool ready = true;
};

// A recording of the recording library: its calls in order, and the sessions between them
// (`sessionsBefore[i]`: the sessions that start before call i + 1; the last element, one past the
// calls, holds those after the last call).
struct Recording {
    std::vector<RecordedCall> calls;
    std::vector<std::vector<RecordedSession>> sessionsBefore;
};

// Reads a recording; false with the line and what is wrong with it.
bool ParseRecording(std::string_view text, Recording& recording, std::string& error);

// The arguments of a call as the journal shows them (numbers in hexadecimal, buffers as buf[LENGTH],
// a pointer to a value as & and the value after the call; the device handle not at all), from the
// arguments of a live call after it ran.
std::vector<std::string> JournalArgs(const VrkCallShape& shape, std::span<const VrkRawArg> args);

// The journal line of a recorded call, without a reader: "NAME(arg, ...) -> 0xRESULT".
std::string JournalLineOf(const RecordedCall& call);

} // namespace sim
