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

// The first occurrence of `pattern` that the boundaries allow (any one without them).
size_t FindOption(const std::string& upper, std::string_view pattern,
                  const std::optional<std::vector<size_t>>& argumentStarts) {
    for (size_t pos = upper.find(pattern); pos != std::string::npos; pos = upper.find(pattern, pos + 1)) {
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
        size_t pos = FindOption(upper, kLunOption, argumentStarts);
        if (pos != std::string::npos) {
            parsed.chOption = 'L';
            parsed.strArgument = commandLine.substr(pos + kLunOption.size());
        }
        return parsed;
    }
    for (const OptionPattern& pattern : kOptions) {
        size_t pos = FindOption(upper, pattern.text, argumentStarts);
        if (pos == std::string::npos)
            continue;
        parsed.bCommandLineRun = true;
        parsed.chOption = pattern.option;
        if (pattern.takesArgument)
            parsed.strArgument = commandLine.substr(pos + pattern.text.size());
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
