/*
 * Turns the calls the recorder sees into the text of a recording. Before a call, InputBytes copies
 * the bytes that each pointer argument hands to the library; after the call, OutputBytes copies
 * the bytes the library wrote back. CallText then writes one call as a header line, then one line
 * per argument, then a result line.
 */
#include "recorder/RecordingText.h"

#include "platform/Text.h"

#include <cstring>

namespace recorder {

namespace {

// Bytes per line of hexadecimal digits: short lines keep a changed byte to one line of a diff.
constexpr size_t kBytesPerLine = 32;

// Copies VrkArgBytes bytes from each pointer argument that `takes` accepts. A null pointer is
// skipped, and CallText prints it as a "null" line instead. An argument whose size comes out as 0
// is still listed, with no bytes, so its "in"/"out" header still appears.
std::vector<ArgBytes> TakeBytes(const VrkCallShape& shape, std::span<const VrkRawArg> args,
                                bool (*takes)(const VrkArg&)) {
    std::vector<ArgBytes> taken;
    for (size_t i = 0; i < shape.argCount; ++i) {
        if (!takes(shape.args[i]) || !args[i].pointer)
            continue;
        ArgBytes arg;
        arg.index = i;
        arg.bytes.resize(static_cast<size_t>(VrkArgBytes(shape, i, args)));
        if (!arg.bytes.empty())
            std::memcpy(arg.bytes.data(), args[i].pointer, arg.bytes.size());
        taken.push_back(std::move(arg));
    }
    return taken;
}

// Writes a header such as "  in 3 70", then the bytes as uppercase hex, up to 32 bytes (64 digits)
// a line. For 70 bytes that gives lines of 32, 32 and 6 bytes; for 0 bytes only the header is
// written.
void AppendBytes(std::string& text, const char* kind, const ArgBytes& arg) {
    text += platform::StrPrintf("  %s %zu %zu\n", kind, arg.index, arg.bytes.size());
    for (size_t at = 0; at < arg.bytes.size(); at += kBytesPerLine) {
        text += "    ";
        for (size_t i = at; i < arg.bytes.size() && i < at + kBytesPerLine; ++i)
            text += platform::StrPrintf("%02X", arg.bytes[i]);
        text += '\n';
    }
}

// Linear search by argument index; null when no bytes were taken for that argument.
const ArgBytes* Find(const std::vector<ArgBytes>& list, size_t index) {
    for (const ArgBytes& arg : list)
        if (arg.index == index)
            return &arg;
    return nullptr;
}

} // namespace

std::string RecordingPreamble() {
    return std::string(kRecordingHeader) +
           "\n# Every call of the reader library with the bytes it read and wrote: it holds the content of\n"
           "# the readers' memories, serial numbers included.\n";
}

std::string SessionLine(const std::string& when, const std::string& library) {
    return "session " + when + " " + library + "\n";
}

std::vector<ArgBytes> InputBytes(const VrkCallShape& shape, std::span<const VrkRawArg> args) {
    return TakeBytes(shape, args, VrkReadsBytes);
}

std::vector<ArgBytes> OutputBytes(const VrkCallShape& shape, std::span<const VrkRawArg> args) {
    return TakeBytes(shape, args, VrkFillsBytes);
}

// Handle and Value arguments print their raw value in hex. A pointer argument prints its "in"
// bytes, then its "out" bytes, or nothing when neither list has an entry for it.
std::string CallText(const CallRecord& call) {
    const VrkCallShape& shape = *call.shape;
    std::string text =
        platform::StrPrintf("call %llu %.*s +%ums\n", static_cast<unsigned long long>(call.number),
                            static_cast<int>(shape.name.size()), shape.name.data(), call.elapsedMs);
    for (size_t i = 0; i < shape.argCount; ++i) {
        const VrkArg& arg = shape.args[i];
        if (arg.kind == VrkArgKind::Handle || arg.kind == VrkArgKind::Value) {
            text += platform::StrPrintf("  arg %zu 0x%llX\n", i,
                                        static_cast<unsigned long long>(call.args[i].value));
        } else if (!call.args[i].pointer) {
            text += platform::StrPrintf("  null %zu\n", i);
        } else {
            if (const ArgBytes* in = Find(call.in, i))
                AppendBytes(text, "in", *in);
            if (const ArgBytes* out = Find(call.out, i))
                AppendBytes(text, "out", *out);
        }
    }
    text += platform::StrPrintf("  result 0x%X\n", call.result);
    return text;
}

} // namespace recorder
