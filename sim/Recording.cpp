/*
 * Parses the text form of a recording into calls and the sessions between them, and formats calls
 * as journal lines. Parser walks the text with a byte offset and a line counter. Peek looks ahead
 * past blank lines and column-0 '#' comments, NextLine consumes a line, and each grammar rule
 * throws a std::string that Run prefixes with the line number. A call line opens a block of
 * two-space-indented argument lines, with byte payloads in four-space-indented hex lines, closed
 * by a result line. JournalLineOf rebuilds live-style arguments from a recorded call so it shares
 * JournalArgs' format.
 */
#include "sim/Recording.h"

#include "platform/Text.h"
#include "sim/Journal.h"
#include "sim/Scenario.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

// The first line must equal this exactly, after any trailing carriage return is dropped.
constexpr std::string_view kHeader = "quillix-recording 1";

// Splits on any whitespace, so runs of spaces or tabs never yield empty words.
std::vector<std::string> Words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Accepts only 0x or 0X followed by 1 to 16 hex digits. The 18-character cap keeps the value
// within 64 bits, so no overflow check is needed. "0xff" gives 255, while "0x", "ff" and "0x1g"
// give nullopt.
std::optional<uint64_t> Number64(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() > 18)
        return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        char c = text[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
        if (d < 0)
            return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(d);
    }
    return value;
}

// Reads a recording line by line; every error names its line.
class Parser {
public:
    Parser(std::string_view text, Recording& recording) : m_text(text), m_recording(recording) {}

    // Only std::string throws are caught. m_line then names the line last consumed, which is the
    // one being parsed.
    bool Run(std::string& error) {
        try {
            Parse();
            return true;
        } catch (const std::string& message) {
            error = platform::StrPrintf("line %zu: ", m_line) + message;
            return false;
        }
    }

private:
    // Lines end at '\n', with an optional '\r' removed. After a final line without a newline, m_at
    // passes the end by one, which the first check covers.
    bool NextLine(std::string_view& line) {
        if (m_at >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_at);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_at, end - m_at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_at = end + 1;
        ++m_line;
        return true;
    }

    // The next line that is neither empty nor a comment, without taking it.
    bool Peek(std::string_view& line) {
        // The position is saved before each line, so on finding content the offset and counter
        // point just before it, while skipped blank and comment lines stay consumed. Only a '#' in
        // the first column marks a comment, and whitespace-only lines count as blank.
        size_t at = m_at, number = m_line;
        while (NextLine(line)) {
            if (line.find_first_not_of(" \t") != std::string_view::npos && line[0] != '#') {
                m_at = at;
                m_line = number;
                return true;
            }
            at = m_at;
            number = m_line;
        }
        return false;
    }

    void Parse() {
        // The recorder writes whole lines: a last line without its end was cut off, and a value cut
        // short must not be read as a whole one.
        if (!m_text.empty() && m_text.back() != '\n')
            throw std::string("the last line is cut off: the recording is incomplete");
        std::string_view line;
        // An empty text passes the cut-off check and fails here as not a recording.
        if (!NextLine(line) || line != kHeader)
            throw std::string("not a recording of version 1 (the first line is not \"") +
                std::string(kHeader) + "\")";
        // Sessions gathered since the last call. Each call line moves them into sessionsBefore
        // first, so sessionsBefore[i] lines up with calls[i]. For "session A, call 1, call 2,
        // session B" the result is [[A], [], [B]].
        std::vector<RecordedSession> sessions;
        while (Peek(line)) {
            NextLine(line);
            std::vector<std::string> words = Words(line);
            // Peek guarantees a non-blank line, so words[0] exists. The session text runs from its
            // second word to the end of the line, with inner spacing kept.
            if (words[0] == "session" && words.size() > 1) {
                sessions.push_back({std::string(line.substr(line.find(words[1]))), SessionReady()});
            } else if (words[0] == "call") {
                m_recording.sessionsBefore.push_back(std::move(sessions));
                sessions.clear();
                m_recording.calls.push_back(Call(words));
            } else {
                throw "unexpected \"" + words[0] + "\"";
            }
        }
        // This closing push makes sessionsBefore one longer than calls, even when there are no
        // calls.
        m_recording.sessionsBefore.push_back(std::move(sessions));
    }

    // Whether the comments right after a session line leave it ready: the recorder notes there that
    // every entry fails when it could not pass calls on.
    bool SessionReady() {
        // Consumes the '#' lines directly below a session line and rewinds at the first other
        // line, blank ones included, so the next Peek starts there.
        bool ready = true;
        for (;;) {
            const size_t at = m_at, number = m_line;
            std::string_view line;
            if (!NextLine(line) || !line.starts_with('#')) {
                m_at = at;
                m_line = number;
                return ready;
            }
            if (line.ends_with("every entry fails."))
                ready = false;
        }
    }

    RecordedCall Call(const std::vector<std::string>& words) {
        // For example, "call 3 NAME +12ms" passes this shape check, and the time digits are
        // words[3] without its + and ms.
        if (words.size() != 4 || words[3].size() < 4 || words[3][0] != '+' ||
            words[3].compare(words[3].size() - 2, 2, "ms") != 0)
            throw std::string("a call line is \"call NUMBER ENTRY +Nms\"");
        RecordedCall call;
        // calls does not yet hold this call, so the third call line must carry number 3.
        call.number = m_recording.calls.size() + 1;
        // The recorder numbers its calls without a gap, across sessions: another number means calls
        // were lost, or two processes wrote into the file at once.
        if (ParseNumber(words[1]) != std::optional<uint32_t>(static_cast<uint32_t>(call.number)))
            throw platform::StrPrintf("call %s where call %llu was due: calls are missing (or two runs "
                                      "wrote at once)",
                                      words[1].c_str(), static_cast<unsigned long long>(call.number));
        call.shape = FindVrkCall(words[2]);
        if (!call.shape)
            throw "unknown entry " + words[2];
        std::optional<uint32_t> ms = ParseNumber(words[3].substr(1, words[3].size() - 3));
        if (!ms)
            throw "not a time: " + words[3];
        call.elapsedMs = *ms;
        // args is sized to the shape before any argument line is read, so Argument can index by
        // the argument number it has range-checked.
        call.args.resize(call.shape->argCount);
        std::vector<bool> seen(call.shape->argCount);
        std::string_view line;
        for (;;) {
            // Argument lines are indented two spaces. A missing or less-indented line before the
            // result is an error.
            if (!Peek(line) || line.substr(0, 2) != "  ")
                throw std::string("the call has no result line");
            NextLine(line);
            std::vector<std::string> parts = Words(line);
            if (parts[0] == "result") {
                std::optional<uint64_t> result = parts.size() == 2 ? Number64(parts[1]) : std::nullopt;
                // Results are 32-bit: a larger value is rejected instead of truncated.
                if (!result || *result > 0xFFFFFFFFu)
                    throw std::string("a result line is \"result 0xVALUE\"");
                call.result = static_cast<uint32_t>(*result);
                break;
            }
            Argument(*call.shape, parts, call.args, seen);
        }
        // Value and handle arguments need an arg line. A pointer needs either a null line, or an
        // in line when the entry reads its bytes and an out line when it fills them.
        for (size_t i = 0; i < call.shape->argCount; ++i) {
            const VrkArg& rule = call.shape->args[i];
            const RecordedArg& arg = call.args[i];
            bool pointer = rule.kind != VrkArgKind::Handle && rule.kind != VrkArgKind::Value;
            bool complete = !pointer ? seen[i]
                                     : arg.null || ((!VrkReadsBytes(rule) || arg.in) &&
                                                    (!VrkFillsBytes(rule) || arg.out));
            if (!complete)
                throw platform::StrPrintf("argument %zu of %s is missing", i, words[2].c_str());
        }
        return call;
    }

    void Argument(const VrkCallShape& shape, const std::vector<std::string>& parts,
                  std::vector<RecordedArg>& args, std::vector<bool>& seen) {
        // The count check just below keeps parts[1] in range for all the messages that follow.
        std::optional<uint32_t> index = parts.size() >= 2 ? ParseNumber(parts[1]) : std::nullopt;
        if (parts.size() < 2)
            throw "\"" + parts[0] + "\" without an argument number in a call of " + std::string(shape.name);
        if (!index || *index >= shape.argCount)
            throw "no argument " + parts[1] + " of " + std::string(shape.name);
        const VrkArg& rule = shape.args[*index];
        RecordedArg& arg = args[*index];
        bool pointer = rule.kind != VrkArgKind::Handle && rule.kind != VrkArgKind::Value;
        const std::string& kind = parts[0];
        // Handles count as non-pointers here, so they also take an arg line.
        if (kind == "arg" && !pointer && parts.size() == 3) {
            std::optional<uint64_t> value = Number64(parts[2]);
            if (!value)
                throw "not a number: " + parts[2];
            arg.value = *value;
            seen[*index] = true;
        } else if (kind == "null" && pointer && parts.size() == 2) {
            arg.null = true;
        } else if ((kind == "in" && VrkReadsBytes(rule)) || (kind == "out" && VrkFillsBytes(rule))) {
            std::optional<uint32_t> size = parts.size() == 3 ? ParseNumber(parts[2]) : std::nullopt;
            if (!size)
                throw "a byte line is \"" + kind + " INDEX SIZE\"";
            (kind == "in" ? arg.in : arg.out) = Bytes(*size);
        } else {
            throw "argument " + parts[1] + " of " + std::string(shape.name) + " cannot be \"" + kind + "\"";
        }
    }

    // `size` bytes in lines of hexadecimal digits.
    std::vector<uint8_t> Bytes(uint32_t size) {
        std::vector<uint8_t> bytes;
        // The size is the file's word: reserve no more than the rest of the text can hold.
        bytes.reserve(std::min<size_t>(size, (m_text.size() - std::min(m_at, m_text.size())) / 2));
        std::string_view line;
        while (bytes.size() < size) {
            if (!Peek(line) || line.substr(0, 4) != "    ")
                throw platform::StrPrintf("%u bytes expected, %zu found", size, bytes.size());
            NextLine(line);
            line.remove_prefix(4);
            size_t n = line.size() / 2;
            if (line.size() % 2 || n == 0 || n > size - bytes.size())
                throw std::string("a byte line holds pairs of hexadecimal digits, no more than the size");
            bytes.resize(bytes.size() + n);
            // The vector is grown first so ParseHexBytes decodes straight into its new tail.
            if (!ParseHexBytes(line, bytes.data() + bytes.size() - n, n))
                throw std::string("not hexadecimal digits");
        }
        return bytes;
    }

    std::string_view m_text;
    Recording& m_recording;
    // The offset of the next unread byte, and the count of lines consumed so far.
    size_t m_at = 0;
    size_t m_line = 0;
};

} // namespace

bool ParseRecording(std::string_view text, Recording& recording, std::string& error) {
    // Cleared first so nothing from an earlier parse remains. After a failure it holds what was
    // read before the error line.
    recording = Recording();
    return Parser(text, recording).Run(error);
}

// Handles are left out entirely. Value arguments show their low 32 bits. Pointers with a value
// width of 4 or 2 are read as uint32_t or uint16_t. Any other pointer is shown as a buffer whose
// length VrkShownLength derives from the shape and the other arguments.
std::vector<std::string> JournalArgs(const VrkCallShape& shape, std::span<const VrkRawArg> args) {
    std::vector<std::string> shown;
    for (size_t i = 0; i < shape.argCount; ++i) {
        const VrkArg& rule = shape.args[i];
        if (rule.kind == VrkArgKind::Handle)
            continue;
        if (rule.kind == VrkArgKind::Value) {
            shown.push_back(HexArg(static_cast<uint32_t>(args[i].value)));
        } else if (rule.valueWidth == 4) {
            shown.push_back(ValueArg(static_cast<const uint32_t*>(args[i].pointer)));
        } else if (rule.valueWidth == 2) {
            shown.push_back(ValueArg(static_cast<const uint16_t*>(args[i].pointer)));
        } else {
            shown.push_back(
                BufferArg(args[i].pointer, static_cast<uint32_t>(VrkShownLength(shape, i, args))));
        }
    }
    return shown;
}

std::string JournalLineOf(const RecordedCall& call) {
    // The call's arguments as they were after it: pointers to copies of the bytes it left, aligned
    // for the values shown through them.
    std::vector<VrkRawArg> args(call.args.size());
    // uint32_t storage aligns the copies for the width-4 and width-2 reads in JournalArgs. size /
    // 4 + 1 words always cover the bytes: 6 bytes take 2 words, and 8 bytes take 3.
    std::vector<std::vector<uint32_t>> copies(call.args.size());
    for (size_t i = 0; i < call.args.size(); ++i) {
        const RecordedArg& arg = call.args[i];
        args[i].value = arg.value;
        // out is preferred because the journal shows arguments as the call left them. A buffer the
        // call only read has just in.
        const std::optional<std::vector<uint8_t>>& bytes = arg.out ? arg.out : arg.in;
        // Null arguments and pointers without recorded bytes skip the copy, so their pointer stays
        // value-initialized.
        if (arg.null || !bytes)
            continue;
        copies[i].resize(bytes->size() / 4 + 1);
        std::memcpy(copies[i].data(), bytes->data(), bytes->size());
        args[i].pointer = copies[i].data();
    }
    return JournalLine(-1, std::string(call.shape->name).c_str(), JournalArgs(*call.shape, args),
                       HexArg(call.result));
}

} // namespace sim
