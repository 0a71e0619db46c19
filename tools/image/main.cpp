#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "tools/image/ImageTool.h"

#include <vector>

int main(int argc, char** argv) {
    platform::TreatFileSizeLimitAsWriteFailure();
    // "-" stands for standard input or output, which then carry images.
    platform::UseBinaryStandardStreams();
    // File names reach the tool in UTF-8 on every system.
    const std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return RunImageTool(static_cast<int>(pointers.size()), pointers.data());
}
