/*
 * Answers questions about paths through stat, lists and creates folders, and reads and writes
 * whole files through stdio. Every query calls stat afresh, so it follows symbolic links and tells
 * only how the path stood at that moment; nothing is cached or shared between the functions. A
 * path that cannot be asked (missing, no permission) makes each test give false rather than report
 * an error. FindFiles filters the folder's entries through MatchesFilePattern and IsRegularFile,
 * then orders them with SortFileNames.
 */
#include "platform/FileSystem.h"

#include "platform/FileNamePattern.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsReadOnly(const std::string& path) {
    struct stat st;
    // Only the owner's write bit counts: a file of mode 0466 is read-only here although its group
    // may write it.
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool ClearReadOnly(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // The mask 07777 keeps the permission, set-ID and sticky bits and drops the file-type bits of
    // st_mode; only the owner's write bit is added, e.g. 0444 becomes 0644.
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool IsWriteProtected(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // A file without any write permission bit is protected from everyone, root too, as a file with the
    // read-only attribute is on Windows.
    if (!S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // AT_EACCESS checks with the effective user and group, the ones open would use; a path that
    // vanished between stat and this check (ENOENT) counts as not protected.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

bool CanWriteInFolder(const std::string& folder) {
    // X_OK is needed as well, because without search permission no file can be created in the
    // folder even with W_OK.
    return IsDirectory(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    // A '/' is appended only when missing, so "data" and "data/" both give "data/NAME"; an empty
    // folder keeps the names relative to the working directory.
    std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || !MatchesFilePattern(name, pattern))
            continue;
        if (IsRegularFile(base + name))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives the entries in no set order, so they are sorted before returning.
    SortFileNames(names);
    return names;
}

bool CreateDirectories(const std::string& path) {
    if (path.empty())
        return true;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // The search starts after pos so the first prefix is never empty; e.g. "a/b/c" gives "a",
        // then "a/b", then the whole "a/b/c" once find returns npos and the loop ends.
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty() || IsDirectory(part))
            continue;
        // EEXIST is tolerated because the level may appear between the test and mkdir; the check
        // below still refuses a file standing under that name. The mode 0777 is narrowed by the
        // umask.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (!IsDirectory(part))
            return false;
    }
    return true;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    // getcwd fails when the path is longer than PATH_MAX or the directory was removed; both give
    // "".
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The trailing '/' is kept so a name can be appended directly: "a/b.txt" gives "a/", "b.txt"
    // gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    if (!IsRegularFile(path))
        return std::nullopt;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    // The read loop ends both at end of file and on an error; ferror tells them apart.
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        return std::nullopt;
    return data;
}

std::optional<uint64_t> RegularFileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool ReadFileExactly(const std::string& path, void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fread(data, 1, size, file) == size;
    // After the expected bytes, fgetc must reach EOF, so a longer file is refused too: with size 4
    // a 5-byte file gives false.
    ok = ok && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fflush and fclose run even after a short write, and ok joins all three results, so data a
    // close fails to write out is still reported.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace platform
