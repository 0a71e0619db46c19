#include "platform/DynamicLibrary.h"

#include "platform/FileSystem.h"

#include <dlfcn.h>

namespace platform {

LibraryHandle LoadLibraryFile(const std::string& absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/')
        return nullptr;
    return dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(LibraryHandle library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

bool FreeLibraryFile(LibraryHandle library) {
    return library && dlclose(library) == 0;
}

std::string ModuleFileOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return std::string();
    // The path it was loaded by, also when that is a symbolic link to a file elsewhere.
    return info.dli_fname;
}

std::string ModuleFolderOf(const void* address) {
    const std::string file = ModuleFileOf(address);
    return file.empty() ? std::string() : FolderOf(file);
}

bool PinModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    // Takes one more reference that is never given back, and marks the module never to be unloaded.
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace platform
