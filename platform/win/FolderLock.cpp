#include "platform/FolderLock.h"

#include "platform/win/WideText.h"

#include <windows.h>

#include <cstdio>

namespace platform {

namespace {

// A kernel object name holds no backslash: the folder, upper-cased as Windows compares paths, as its
// 64-bit FNV-1a hash.
std::wstring MutexName(const std::string& folder) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : folder) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == '/')
            c = '\\';
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "Quillix-Readers-%016llX", static_cast<unsigned long long>(hash));
    return win::Widen(name);
}

} // namespace

FolderLock::~FolderLock() {
    Release();
}

FolderLock::Attempt FolderLock::TryLock(const std::string& folder) {
    if (Held())
        return Attempt::kTaken;
    if (GetFileAttributesW(win::Widen(folder).c_str()) == INVALID_FILE_ATTRIBUTES)
        return Attempt::kUnavailable;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(folder).c_str());
    if (mutex == nullptr)
        return Attempt::kUnavailable;
    // A mutex left by a process that died is abandoned: it is taken over.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return waited == WAIT_TIMEOUT ? Attempt::kBusy : Attempt::kUnavailable;
    }
    m_handle = reinterpret_cast<intptr_t>(mutex);
    return Attempt::kTaken;
}

void FolderLock::Release() {
    if (!Held())
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(m_handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    m_handle = kNone;
}

} // namespace platform
