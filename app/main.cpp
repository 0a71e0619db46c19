#include "app/DialogModule.h"
#include "app/ExitStatus.h"
#include "app/QuillixApp.h"
#include "core/Broadcast.h"
#include "core/CommandLineGrammar.h"
#include "core/ConsoleProgress.h"
#include "device/DevTypeInfo.h"
#include "platform/CommandLine.h"
#include "platform/Desktop.h"
#include "platform/Process.h"
#include "worker/ParseArg.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    platform::TreatFileSizeLimitAsWriteFailure();
    CQuillixApp::Steps steps;
    steps.createDevTypeInfo = CreateDevTypeInfo;
    steps.destroyDevTypeInfo = DestroyDevTypeInfo;
    CParseArg parser;
    steps.parseArg = [&parser](const std::string& commandLine) { return parser.Parse_Arg(commandLine) == 1; };
    steps.executeArg = [&parser] {
        // A person watching a terminal sees the operation's progress; scripts and logs see nothing.
        if (platform::StandardErrorIsTerminal())
            SetConsoleProgress(ShowConsoleProgress);
        parser.Excute_Arg(*g_pDevTypeInfo);
        SetConsoleProgress(nullptr);
        FinishConsoleProgress();
    };
    steps.runDialog = RunDialogModule;
    CQuillixApp app(steps);
    // Where the system keeps no command line (Linux) it is rebuilt from the arguments, whose
    // boundaries the grammar then knows.
    std::optional<std::string> commandLine = platform::SystemCommandLine();
    if (!commandLine) {
        ArgumentLine joined = JoinArguments(argc, argv);
        parser.m_argumentStarts = std::move(joined.starts);
        commandLine = std::move(joined.line);
    }
    ResultCode code = app.Run(*commandLine);
    if (code != 0)
        std::fprintf(stderr, "%s\n", ResultReport(code).c_str());
    return ExitStatusForResult(code);
}
