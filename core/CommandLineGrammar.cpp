#include "core/CommandLineGrammar.h"

#include "model/Messages.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct OptionPattern {
    std::string_view text;
    char option;
    bool takesArgument;
};

// Tested in this order; the first one found decides.
constexpr std::array<OptionPattern, 8> kOptions = {{
    {" -W ", 'W', true},
    {" -R ", 'R', true},
    {" -T ", 'T', true},
    {" -I ", 'I', true},
    {" -E", 'E', false},
    {" -C", 'C', false},
    {" -H", 'H', false},
    {" -?", 'H', false},
}};

constexpr std::string_view kLunOption = " -LUN ";

// Only ASCII letters change, so every position in the copy is the same position in the original.
std::string AsciiUpper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// The first occurrence of `pattern` that the boundaries allow (any one without them). With `lastWord`
// a pattern that ends with a blank also matches without it at the end of the line: an option with a
// file given as the last word, its file name missing (an empty variable in a script), is still that
// option, and the run fails for the missing name rather than opening the window.
size_t FindOption(const std::string& upper, std::string_view pattern,
                  const std::optional<std::vector<size_t>>& argumentStarts, bool lastWord) {
    const bool blankAfter = lastWord && pattern.ends_with(' ');
    const std::string_view word = blankAfter ? pattern.substr(0, pattern.size() - 1) : pattern;
    for (size_t pos = upper.find(word); pos != std::string::npos; pos = upper.find(word, pos + 1)) {
        const size_t after = pos + word.size();
        if (blankAfter && after != upper.size() && upper[after] != ' ')
            continue;
        if (!argumentStarts ||
            std::find(argumentStarts->begin(), argumentStarts->end(), pos) != argumentStarts->end())
            return pos;
    }
    return std::string::npos;
}

} // namespace

const char* const kUsageLines = "-w file.bin : Write the data in the binary file to EFUSE/EEPROM/FLASH.\n"
                                "-r file.bin : Dump the EFUSE/EEPROM/FLASH data into the binary file.\n"
                                "-t file.bin : Dump the EFUSE/EEPROM/FLASH data into the text file.\n"
                                "-e          : Erase EEPROM/FLASH data of reader.\n"
                                "-c          : Erase EEPROM/FLASH data of reader. (no reset)\n";

ParsedCommandLine ParseCommandLine(const std::string& commandLine, bool reducedGrammar,
                                   const std::optional<std::vector<size_t>>& argumentStarts) {
    ParsedCommandLine parsed;
    std::string upper = AsciiUpper(commandLine);
    if (reducedGrammar) {
        parsed.bCommandLineRun = true;
        size_t pos = FindOption(upper, kLunOption, argumentStarts, false);
        if (pos != std::string::npos) {
            parsed.chOption = 'L';
            parsed.strArgument = commandLine.substr(pos + kLunOption.size());
        }
        return parsed;
    }
    for (const OptionPattern& pattern : kOptions) {
        size_t pos = FindOption(upper, pattern.text, argumentStarts, true);
        if (pos == std::string::npos)
            continue;
        parsed.bCommandLineRun = true;
        parsed.chOption = pattern.option;
        if (pattern.takesArgument)
            parsed.strArgument = commandLine.substr(std::min(pos + pattern.text.size(), commandLine.size()));
        return parsed;
    }
    return parsed;
}

ArgumentLine JoinArguments(int argc, const char* const* argv) {
    ArgumentLine joined{" ", {}};
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            joined.line += ' ';
        joined.starts.push_back(joined.line.size() - 1);
        joined.line += argv[i];
    }
    return joined;
}

std::string UsageText(uint32_t memoryKind) {
    return ResultCaption(memoryKind) + "\n" + kUsageLines;
}
