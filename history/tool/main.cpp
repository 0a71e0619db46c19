/*
 * Runs the history tool on the arguments and prints its collected output and errors.
 */
#include "history/tool/HistoryTool.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, err;
    int status = RunHistoryTool(args, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
}
