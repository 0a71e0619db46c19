#include "app/ExitStatus.h"
#include "model/ResultCodes.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "platform/StandardOutput.h"
#include "tools/image/ImageTool.h"

#include <cstdio>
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
    int status = RunImageTool(static_cast<int>(pointers.size()), pointers.data());
    // A report or image that did not arrive is a failed save, whatever the command found.
    if (!platform::FlushStandardOutput()) {
        std::fputs("quillix-image: standard output could not be written\n", stderr);
        if (status == 0 || status == 1)
            status = ExitStatusForResult(IDS_SAVE_FILE_DATA_FAIL);
    }
    return status;
}
