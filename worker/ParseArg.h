#pragma once

#include "model/TraceLog.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CDevTypeInfo;

// Runs one silent option on the device-type object: binds the reader library (41501, 41502 as fatal
// results), runs the matching operation as a recorded operation (RunRecordedOperation: the backup
// before -w, -e and -c, the history record) and releases the library. Sets g_dwErrorCode to 0 first,
// so it ends as 0 after a success and as the last failure reported otherwise; -i and unknown letters
// give 41500. Returns the operation's own result.
uint32_t RunSilentCommand(CDevTypeInfo& dev, char option, const std::string& argument);

// The command-line parser of the application. The grammar is ParseCommandLine's
// (core/CommandLineGrammar.h); the execution runs above the device-type object.
class CParseArg : public CDumpStr {
public:
    // 1 when the run is a command-line run, 0 when the dialog is to be shown. The grammar is chosen by
    // g_dwCustomizeSilence.
    uint32_t Parse_Arg(const std::string& commandLine);
    // Executes what Parse_Arg found: the usage text for -h and -?, a silent operation otherwise. Always
    // 0; the outcome is in g_dwErrorCode.
    uint32_t Excute_Arg(CDevTypeInfo& dev);

    char m_chOption = 0;
    std::string m_strArgument;
    // Whether Parse_Arg used the reduced grammar.
    bool m_bReducedGrammar = false;
    // Where the command line Parse_Arg receives was rebuilt from its arguments (JoinArguments), the
    // position of the blank in front of each: an option then counts only at the start of an argument.
    std::optional<std::vector<size_t>> m_argumentStarts;
};
