// quillix-sim: the control tool of the simulated readers.
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/StandardOutput.h"
#include "sim/ControlTool.h"

#include <iostream>

int main(int argc, char** argv) {
    // Lines end with LF on every system, so scripts and tests read the same output everywhere, and
    // memories pass through standard input and output unchanged.
    platform::UseBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = sim::RunControlTool(args, platform::GetProgramFolder(), std::cin, std::cout, std::cerr);
    if (!platform::FlushStandardOutput()) {
        std::cerr << "quillix-sim: standard output could not be written\n";
        return sim::kExitFailure;
    }
    return status;
}
