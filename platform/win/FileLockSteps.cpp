/*
 * Opens, locks and closes the files used as locks on Windows. A caller opens with OpenLockFile and
 * then calls TryLock, which never waits and reports a lock held elsewhere as Busy, apart from real
 * failures. CloseLockFile closes the handle that owns the lock. Failures reach the caller as
 * system message text.
 */
#include "platform/FileLockSteps.h"

#include "platform/win/WideText.h"

#include <windows.h>

namespace platform::locksteps {

namespace {

std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW leaves text null when it has no message for the code; the string is then
    // empty and the numeric fallback is used.
    std::wstring message(text ? text : L"", length);
    LocalFree(text);
    // System messages end in a period and CR LF, which are trimmed so the text can sit inside a
    // sentence.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : win::Narrow(message);
}

} // namespace

intptr_t OpenLockFile(const std::string& path, bool write, std::string& error) {
    // Others may open, rename and delete the file while it is held; the handle is not inherited.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Writing opens the lock file or creates it; reading requires it to exist already.
    HANDLE handle =
        CreateFileW(win::Widen(path).c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, kShare,
                    nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemMessage(GetLastError());
        return kNoHandle;
    }
    return reinterpret_cast<intptr_t>(handle);
}

Attempt TryLock(intptr_t handle, bool exclusive, std::string& error) {
    // A byte-range lock belongs to its handle; the file is empty, so the locked byte is never read.
    OVERLAPPED at = {};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // Locks one byte at offset zero, the offset the zeroed OVERLAPPED gives.
    if (LockFileEx(reinterpret_cast<HANDLE>(handle), flags, 0, 1, 0, &at))
        return Attempt::Locked;
    const DWORD code = GetLastError();
    // Both codes mean another handle holds a conflicting lock; any other code is a real failure
    // with its message.
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Attempt::Busy;
    error = SystemMessage(code);
    return Attempt::Failed;
}

void CloseLockFile(intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace platform::locksteps
