#pragma once

#include <cstdint>
#include <string>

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
// option grammar. Options are found by text, not by position: " -W ", " -R ", " -T ", " -I " are
// tested first, in that order, then " -E", " -C", " -H", " -?"; the first one present decides, and an
// option with a file takes everything after it. With the reduced grammar only " -LUN " is known and
// the run is a command-line run whether or not it is present.
ParsedCommandLine ParseCommandLine(const std::string& commandLine, bool reducedGrammar);

// One line per option, as -h and -? show them.
extern const char* const kUsageLines;

// The text shown for -h and -?: the caption "Reader<short memory-kind name>" on its own line, then one
// line per option.
std::string UsageText(uint32_t memoryKind);
