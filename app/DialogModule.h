#pragma once

#include "model/ProjectTypes.h"

#include <string>

// The dialogs live in a module of their own beside the executable, loaded only when a dialog is due, so a
// command-line run never loads the GUI libraries.
#ifdef _WIN32
inline constexpr const char* kDialogModuleName = "quillix-ui.dll";
inline constexpr const char* kDialogModuleNotLoaded = " cannot be loaded";
#else
inline constexpr const char* kDialogModuleName = "libquillix-ui.so";
inline constexpr const char* kDialogModuleNotLoaded = " or the Qt 6 libraries it needs cannot be loaded";
#endif
// Its one entry: runs the dialog that g_dwCustomizeUI selects, modally, on the calling thread. Returns 0
// when the dialog ran, or 41500 when it could not be shown (the reason is then on standard error).
inline constexpr const char* kDialogModuleEntry = "QuillixRunDialog";
using QuillixRunDialogFn = ResultCode (*)();

// The runDialog step of start-up: runs the dialog from the module in the program folder. When no
// display is available (platform::DisplayUnavailableReason) or the module cannot be loaded, it says
// why on standard error and records 41500 in g_dwErrorCode; it never aborts.
void RunDialogModule();
