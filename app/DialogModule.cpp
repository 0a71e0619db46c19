/*
 * Runs the dialog module's entry only after two checks pass: a display is available, and the
 * module loads and exports its entry. Each check runs only while no reason has been recorded, so
 * the first failure decides the message. On any failure the reason is traced, printed on standard
 * error and stored as IDS_NOT_SUPPORT in g_dwErrorCode.
 */
#include "app/DialogModule.h"

#include "core/Broadcast.h"
#include "model/Messages.h"
#include "model/TraceLog.h"
#include "platform/Display.h"
#include "platform/DynamicLibrary.h"
#include "platform/ProgramFolder.h"

#include <cstdio>
#include <cstdlib>

void RunDialogModule() {
    TraceScope scope("CQuillixApp::RunDialog", kTraceApp);
    std::string reason =
        platform::DisplayUnavailableReason([](const char* name) { return std::getenv(name); });
    std::string path = GetProgramFolder() + kDialogModuleName;
    QuillixRunDialogFn run = nullptr;
    // With no display the module is never loaded, so its GUI libraries stay out of the process.
    if (reason.empty()) {
        // The module stays loaded until the process ends: the GUI libraries it pulled in keep exit
        // handlers of their own.
        platform::LibraryHandle module = platform::LoadLibraryFile(path);
        if (!module)
            reason = "the dialog module " + path + kDialogModuleNotLoaded;
        else if (!(run = reinterpret_cast<QuillixRunDialogFn>(
                       platform::FindExport(module, kDialogModuleEntry))))
            reason = "the dialog module " + path + " lacks its entry " + kDialogModuleEntry;
    }
    if (!reason.empty()) {
        TraceLine(scope, "No dialog: %s\n", reason.c_str());
        std::fprintf(stderr, "quillix: the window cannot be shown: %s.\n", reason.c_str());
        g_dwErrorCode = IDS_NOT_SUPPORT;
        return;
    }
    ResultCode code = run();
    // A zero result leaves g_dwErrorCode as it already was.
    if (code != 0)
        g_dwErrorCode = code;
}
