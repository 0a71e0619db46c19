// The file writers' calls of Windows.
#include "platform/FileWriteSteps.h"

#include "platform/win/WideText.h"

#include <windows.h>

namespace platform::writesteps {

namespace {

// Sorts the thread's last system error into write error kinds, so it must run right after the
// failing call. Sharing and lock violations count as write protection; an unlisted code gives
// kFailed.
WriteError LastError() {
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return WriteError::kWriteProtected;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return WriteError::kDiskFull;
    case ERROR_FILE_TOO_LARGE:
        return WriteError::kSizeLimit;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return WriteError::kFolder;
    default:
        return WriteError::kFailed;
    }
}

HANDLE Handle(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

intptr_t Stored(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

// With share mode 0, no other open of the file succeeds while this handle is open.
HANDLE OpenForFlags(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileW(win::Widen(path).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

uint64_t LinkCount(const std::string& path) {
    // Access 0 opens for metadata alone, so the link count can be read even where reading the
    // content is refused.
    HANDLE file =
        CreateFileW(win::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    BY_HANDLE_FILE_INFORMATION info;
    const uint64_t links = GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 1;
    CloseHandle(file);
    return links;
}

} // namespace

FileFacts Inspect(const std::string& path) {
    FileFacts facts;
    const DWORD attributes = GetFileAttributesW(win::Widen(path).c_str());
    // A path whose attributes cannot be read yields the default-built FileFacts.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return facts;
    facts.exists = true;
    facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Regular means neither folder nor device. Only such a file has its links counted; any other
    // reports 1.
    facts.regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    facts.links = facts.regular ? LinkCount(path) : 1;
    // access keeps the raw attribute word, which TakeAccessOf later applies to the new file.
    facts.access = attributes;
    return facts;
}

// Links are written through as the system resolves them.
std::optional<std::string> ReadLink(const std::string&) {
    return std::nullopt;
}

bool MayFollowLink(const std::string&) {
    return true;
}

WriteError File::Write(std::string_view content) {
    while (!content.empty()) {
        // Pieces of at most 1 GiB fit the 32-bit count, and after a partial write the rest stays
        // in content for the next round.
        const DWORD chunk = content.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!WriteFile(Handle(m_handle), content.data(), chunk, &written, nullptr))
            return LastError();
        // A call that succeeds but writes nothing would repeat forever, so it ends the write as
        // kFailed.
        if (written == 0)
            return WriteError::kFailed;
        content.remove_prefix(written);
    }
    return WriteError::kNone;
}

WriteError File::Reserve(uint64_t size) {
    // Lengthening the file takes the space; the bytes it holds stay.
    LARGE_INTEGER current{};
    if (!GetFileSizeEx(Handle(m_handle), &current))
        return LastError();
    // Reserve only grows a file: a 100-byte file asked for 60 stays as it is.
    if (static_cast<uint64_t>(current.QuadPart) >= size)
        return WriteError::kNone;
    const WriteError error = SetSize(size);
    LARGE_INTEGER start{};
    // SetSize leaves the file pointer at the new end, so it is moved back to byte 0 for the next
    // Write to fill the reserved space.
    if (error == WriteError::kNone && !SetFilePointerEx(Handle(m_handle), start, nullptr, FILE_BEGIN))
        return LastError();
    return error;
}

WriteError File::SetSize(uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends the file at the pointer, so the pointer moves to size first and
    // stays there.
    if (!SetFilePointerEx(Handle(m_handle), end, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(m_handle)))
        return LastError();
    return WriteError::kNone;
}

WriteError File::TakeAccessOf(const FileFacts& old) {
    // The old file's attributes but "read-only", which would refuse the move over it. Attributes that
    // cannot be set leave the new file with the default ones, as a file created directly has.
    FILE_BASIC_INFO info{};
    info.FileAttributes = old.access & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // An old file with read-only as its only attribute leaves 0 here, so the normal attribute is
    // set in its place.
    if (info.FileAttributes == 0)
        info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(Handle(m_handle), FileBasicInfo, &info, sizeof(info));
    return WriteError::kNone;
}

WriteError File::Sync() {
    return FlushFileBuffers(Handle(m_handle)) ? WriteError::kNone : LastError();
}

WriteError File::Close() {
    if (!IsOpen())
        return WriteError::kNone;
    const HANDLE handle = Handle(m_handle);
    // The handle is marked closed before the call, so a failed close is never tried again on it.
    m_handle = kClosed;
    return CloseHandle(handle) ? WriteError::kNone : LastError();
}

File CreateNew(const std::string& path, bool, WriteError& error, bool& nameTaken) {
    const HANDLE file = OpenForFlags(path, GENERIC_WRITE, CREATE_NEW);
    // The code is read once, right after the create, so nameTaken and error both describe that
    // failure.
    const DWORD code = GetLastError();
    // nameTaken tells an existing file apart from other failures; the second parameter is not used
    // here.
    nameTaken = file == INVALID_HANDLE_VALUE && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS);
    error = file == INVALID_HANDLE_VALUE ? LastError() : WriteError::kNone;
    return File(Stored(file));
}

File OpenForWriting(const std::string& path, bool truncate, WriteError& error) {
    // Without truncation, OPEN_ALWAYS keeps an existing file's content and creates a missing one.
    const HANDLE file = OpenForFlags(path, GENERIC_WRITE, truncate ? CREATE_ALWAYS : OPEN_ALWAYS);
    error = file == INVALID_HANDLE_VALUE ? LastError() : WriteError::kNone;
    return File(Stored(file));
}

WriteError MoveOver(const std::string& from, const std::string& to) {
    return MoveFileExW(win::Widen(from).c_str(), win::Widen(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? WriteError::kNone
               : LastError();
}

void RemoveFile(const std::string& path) {
    DeleteFileW(win::Widen(path).c_str());
}

// Windows has no flush of a whole volume that a normal user may call: each file is flushed.
WriteError SyncFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Each file is opened for writing only to flush it. The first file that cannot be opened
        // or flushed ends the loop with its error.
        File file(Stored(OpenForFlags(path, GENERIC_WRITE, OPEN_EXISTING)));
        if (!file.IsOpen())
            return LastError();
        const WriteError error = file.Sync();
        if (error != WriteError::kNone)
            return error;
    }
    return WriteError::kNone;
}

// Every rename was written through.
WriteError SyncFolder(const std::string&) {
    return WriteError::kNone;
}

uint64_t CurrentProcessId() {
    return GetCurrentProcessId();
}

bool ProcessExists(uint64_t id) {
    // Zero and ids beyond 32 bits name no Windows process.
    if (id == 0 || id > MAXDWORD)
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while handles to it remain; only the
    // STILL_ACTIVE exit code counts as running.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Windows keeps no owner that a user could differ in here: every such file of the folder counts.
std::vector<std::string> OwnHiddenTemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // Only an asterisk is appended, so folder must already end in a separator.
    const HANDLE search = FindFirstFileW(win::Widen(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = win::Narrow(found.cFileName);
        // Keeps files alone, leaving out folders, devices and reparse points, whose names start
        // with a dot and end in .tmp; the list is returned unsorted.
        if ((found.dwFileAttributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            name.starts_with(".") && name.ends_with(".tmp"))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

} // namespace platform::writesteps
