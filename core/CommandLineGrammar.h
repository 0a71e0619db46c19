#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a command line asks for.
struct ParsedCommandLine {
    // True: run the option without any window; false: show the dialog.
    bool bCommandLineRun = false;
    // 'W', 'R', 'T', 'I', 'E', 'C', 'H' (also for -?), 'L' (reduced grammar); 0 when none was found.
    char chOption = 0;
    // The text after the option up to the end of the line, as typed; empty for options without one.
    std::string strArgument;
};

// Matches a command line (a leading blank, then the arguments joined by single blanks) against the
// option grammar. Options are found by text: " -W ", " -R ", " -T ", " -I " are tested first, in that
// order, then " -E", " -C", " -H", " -?"; the first one present decides, and an option with a file
// takes everything after it (nothing when it is the line's last word: " -R" at the end is -r without a
// file name, which fails the run, and never the window). With the reduced grammar only " -LUN " is
// known and the run is a command-line run whether or not it is present.
//
// `argumentStarts`, where the arguments' boundaries are known (a line rebuilt by JoinArguments), holds
// the position of the blank in front of each argument: an option then counts only at the start of an
// argument, so a file name holding " -w " stays a file name. Without it (the system's own command line,
// on Windows) an option counts anywhere on the line.
ParsedCommandLine ParseCommandLine(const std::string& commandLine, bool reducedGrammar,
                                   const std::optional<std::vector<size_t>>& argumentStarts = std::nullopt);

// The command line rebuilt from the program's arguments argv[1..]: a leading blank, then the arguments
// joined by single blanks, and the position of the blank in front of each argument.
struct ArgumentLine {
    std::string line;
    std::vector<size_t> starts;
};
ArgumentLine JoinArguments(int argc, const char* const* argv);

// One line per option, as -h and -? show them.
extern const char* const kUsageLines;

// The text shown for -h and -?: the caption "Reader<short memory-kind name>" on its own line, then one
// line per option.
std::string UsageText(uint32_t memoryKind);
