// quillix-sim: the control tool of the simulated readers.
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "sim/ControlTool.h"

#include <iostream>

int main(int argc, char** argv) {
    // Lines end with LF on every system, so scripts and tests read the same output everywhere, and
    // memories pass through standard input and output unchanged.
    platform::UseBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = sim::RunControlTool(args, platform::GetProgramFolder(), std::cin, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : sim::kExitFailure;
}
