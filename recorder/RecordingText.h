#pragma once

#include "readerlib/VrkCalls.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recorder {

// The first line of every recording; the number is the format's version.
inline constexpr const char* kRecordingHeader = "quillix-recording 1";

// The lines that start a recording file: the header and a comment saying what it holds.
std::string RecordingPreamble();

// The line that starts the calls of one load of the recording library.
std::string SessionLine(const std::string& when, const std::string& library);

// One pointer argument's bytes as they were read before or found after the call.
struct ArgBytes {
    size_t index = 0;
    std::vector<uint8_t> bytes;
};

// One call, with what it read (`in`, taken before the call) and what it wrote (`out`, after it).
struct CallRecord {
    uint64_t number = 0;
    const VrkCallShape* shape = nullptr;
    uint32_t elapsedMs = 0;
    std::vector<VrkRawArg> args;
    std::vector<ArgBytes> in;
    std::vector<ArgBytes> out;
    uint32_t result = 0;
};

// The bytes the call reads, taken from its arguments before it runs.
std::vector<ArgBytes> InputBytes(const VrkCallShape& shape, std::span<const VrkRawArg> args);
// The bytes the call wrote, taken from its arguments after it ran.
std::vector<ArgBytes> OutputBytes(const VrkCallShape& shape, std::span<const VrkRawArg> args);

// The text of one call (several lines, each ending with '\n').
std::string CallText(const CallRecord& call);

} // namespace recorder
