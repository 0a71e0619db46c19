#include "platform/LogFile.h"

#include "platform/win/WideText.h"

#include <windows.h>

namespace platform {

namespace {
HANDLE AsHandle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}
} // namespace

LogFile::~LogFile() {
    Close();
}

bool LogFile::Open(const std::string& path, Mode mode) {
    Close();
    const std::wstring wide = win::Widen(path);
    const bool replace = mode == Mode::Replace;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A link, folder or device planted under the log's name is left alone.
    constexpr DWORD kNotARegularFile =
        FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotARegularFile) != 0)
        return false;
    if (replace && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // A link made after the check is opened as itself, never followed, and then refused below; so the
    // file is truncated only once it is known to be a plain file.
    HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    mode == Mode::New ? CREATE_NEW : OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & kNotARegularFile) != 0 || (replace && !SetEndOfFile(file))) {
        CloseHandle(file);
        return false;
    }
    m_handle = reinterpret_cast<intptr_t>(file);
    return true;
}

bool LogFile::Create(const std::string& path) {
    return Open(path, Mode::Replace);
}

bool LogFile::CreateNew(const std::string& path) {
    return Open(path, Mode::New);
}

bool LogFile::OpenForAppend(const std::string& path) {
    return Open(path, Mode::Append);
}

bool LogFile::Append(const void* data, size_t size) {
    if (!IsOpen())
        return false;
    // Each line goes to the current end, also when another process wrote to the file meanwhile.
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(AsHandle(m_handle), end, nullptr, FILE_END))
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(AsHandle(m_handle), bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void LogFile::Close() {
    if (!IsOpen())
        return;
    FlushFileBuffers(AsHandle(m_handle));
    CloseHandle(AsHandle(m_handle));
    m_handle = kClosed;
}

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(GetCurrentThreadId());
}

std::tm LocalTimeNow() {
    time_t now = time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return local;
}

} // namespace platform
