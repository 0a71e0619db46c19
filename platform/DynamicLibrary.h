#pragma once

#include <string>

namespace platform {

// A shared library loaded by absolute path (RTLD_NOW | RTLD_LOCAL). Null handle when not loaded.
using LibraryHandle = void*;

LibraryHandle LoadLibraryFile(const std::string& absolutePath);
// Address of an export, or nullptr when the library lacks it.
void* FindExport(LibraryHandle library, const char* name);
// Returns true when the library was released.
bool FreeLibraryFile(LibraryHandle library);

// The file of the loaded module (shared library or executable) that holds `address`, by the path it
// was loaded by (a symbolic link is not followed); "" when the system cannot tell.
std::string ModuleFileOf(const void* address);
// The folder of the loaded module (shared library or executable) that holds `address`, as it was
// loaded (a symbolic link is not followed), with its trailing separator; "" when the system cannot tell.
std::string ModuleFolderOf(const void* address);
// Keeps the module that holds `address` loaded until the process ends, for code that hands the
// system callbacks into it; true when it stays.
bool PinModuleOf(const void* address);

} // namespace platform
