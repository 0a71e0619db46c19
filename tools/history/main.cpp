/*
 * Entry point of quillix-history. It converts the arguments to UTF-8, drops the program name, runs
 * the tool and writes its output and errors. A failed write of standard output turns a success
 * into status 1.
 */
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/StandardOutput.h"
#include "tools/history/HistoryTool.h"

#include <cstdio>

int main(int argc, char** argv) {
    platform::TreatFileSizeLimitAsWriteFailure();
    // File names reach the tool in UTF-8 on every system.
    std::vector<std::string> args = platform::Utf8Arguments(argc, argv);
    if (!args.empty())
        args.erase(args.begin());
    std::string out, err;
    int status = RunHistoryTool(args, out, err);
    // Both strings are written after the tool returns, output first, then errors.
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    if (!platform::FlushStandardOutput()) {
        std::fputs("quillix-history: standard output could not be written\n", stderr);
        // An existing error status (2 or 1) is kept. Only a success becomes 1.
        return status == 0 ? 1 : status;
    }
    return status;
}
