/*
 * Turns dump paths into absolute ones, creates their missing folders one by one, and writes binary
 * or hexadecimal-text dumps through platform::ReplaceFileContent. The platforms differ only in
 * their separators, in what counts as absolute, and in where the first creatable folder ends.
 * PrepareOutputPath builds on those rules. SaveSilentDump chains path preparation, the empty-input
 * checks of CanWrite and the write.
 */
#include "model/SilentFiles.h"

#include "platform/Desktop.h"
#include "platform/FileReplace.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <string_view>

namespace {

#ifdef _WIN32
// Windows: a drive letter or a UNC prefix makes a path absolute; folders end at either slash, as the
// system itself takes both, and the first folder to create follows the drive's ":\".
constexpr char kSeparator = '\\';
constexpr const char* kSeparators = "\\/";

bool IsAbsoluteOutputPath(const std::string& path) {
    // A colon anywhere counts, so a name such as a:b.bin is taken as absolute and left unchanged.
    return path.find(':') != std::string::npos || path.starts_with("\\\\");
}

// For C:\a\b\f.bin the search starts after the drive's colon and separator and finds the separator
// at index 4, so C:\a is the first folder. For \\srv\share\d\f it skips the server and share parts
// and returns index 13, giving \\srv\share\d.
size_t FirstFolderEnd(const std::string& path) {
    size_t colon = path.find(':');
    if (colon != std::string::npos)
        return path.find_first_of(kSeparators, colon + 2);
    size_t share = path.find_first_of(kSeparators, path.find_first_of(kSeparators, 2) + 1);
    return share == std::string::npos ? share : path.find_first_of(kSeparators, share + 1);
}
#else
constexpr char kSeparator = '/';
constexpr const char* kSeparators = "/";

bool IsAbsoluteOutputPath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

size_t FirstFolderEnd(const std::string& path) {
    // Searching from index 1 skips the root slash: for /a/b/f.bin this returns 2, so /a is the
    // first folder.
    return path.find('/', 1);
}
#endif

void Tell(std::string* why, const std::string& text) {
    if (why)
        *why = text;
}

bool CanWrite(const std::string& path, size_t size, const uint8_t* data, std::string* why) {
    if (path.empty()) {
        Tell(why, "no file name was given");
        return false;
    }
    if (data == nullptr || size == 0) {
        Tell(why, path + ": there is nothing to write");
        return false;
    }
    return true;
}

bool WriteFileSafely(const std::string& path, std::string_view content, std::string* why) {
    const platform::WriteError error = platform::ReplaceFileContent(path, content);
    if (error == platform::WriteError::kNone)
        return true;
    Tell(why, path + ": " + WriteErrorText(error));
    return false;
}

} // namespace

std::string AbsoluteOutputPath(std::string path) {
    if (!IsAbsoluteOutputPath(path)) {
        std::string cwd = platform::CurrentDirectory();
        // When the working directory cannot be found, the path stays relative.
        if (!cwd.empty())
            path = cwd + kSeparator + path;
    }
    return path;
}

bool PrepareOutputPath(std::string& path, std::string* failedFolder) {
    path = AbsoluteOutputPath(path);
    // Each step takes the path up to the next separator, so for /a/b/f.bin the folders tried are
    // /a and then /a/b; the file name itself is never created as a folder.
    for (size_t slash = FirstFolderEnd(path); slash != std::string::npos;
         slash = path.find_first_of(kSeparators, slash + 1)) {
        std::string folder = path.substr(0, slash);
        // A prefix ending in a separator comes from a doubled one, as in /a//b, and is skipped
        // along with folders that already exist.
        if (folder.back() == kSeparator || folder.back() == '/' || platform::IsDirectory(folder))
            continue;
        // Folders are created from the outermost inwards, so this creates exactly `folder`.
        if (!platform::CreateDirectories(folder)) {
            std::string message = "Create Directory (" + folder + ") : Failed !";
            // When the desktop message cannot be shown, the text goes to standard error.
            if (!platform::ShowMessageOnDesktop("Quillix", message))
                std::fprintf(stderr, "%s\n", message.c_str());
            Tell(failedFolder, folder);
            return false;
        }
    }
    return true;
}

std::string FormatTextDump(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte plus CR LF per full line of 16 bytes when more follow. For
    // example, 17 bytes give 51 plus 2, which is 53 characters.
    text.reserve(size * 3 + size / 16 * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
        text += ' ';
        if ((i + 1) % 16 == 0 && i + 1 < size)
            text += "\r\n";
    }
    return text;
}

std::string WriteErrorText(platform::WriteError error) {
    switch (error) {
    case platform::WriteError::kNone:
        return "written";
    case platform::WriteError::kFolder:
        return "its folder is missing or is not a folder, or a folder has its name";
    case platform::WriteError::kWriteProtected:
        return "the file (or its folder) is write-protected";
    case platform::WriteError::kLinkRefused:
        return "a symbolic link in a shared folder that belongs to someone else";
    case platform::WriteError::kDiskFull:
        return "the disk is full";
    case platform::WriteError::kSizeLimit:
        return "the file-size limit is reached";
    case platform::WriteError::kFailed:
        // kFailed and any value outside the listed ones get the general text below.
        break;
    }
    return "the system refused the write";
}

bool WriteBinFile(const std::string& path, size_t size, const uint8_t* data, std::string* why) {
    if (!CanWrite(path, size, data, why))
        return false;
    return WriteFileSafely(path, std::string_view(reinterpret_cast<const char*>(data), size), why);
}

bool WriteTxtFile(const std::string& path, size_t size, const uint8_t* data, std::string* why) {
    if (!CanWrite(path, size, data, why))
        return false;
    return WriteFileSafely(path, FormatTextDump(data, size), why);
}

bool SaveSilentDump(std::string path, DumpFormat format, const uint8_t* data, size_t size, std::string* why) {
    // Checked before PrepareOutputPath, which would otherwise turn an empty name into the working
    // directory with a separator appended.
    if (path.empty()) {
        Tell(why, "no file name was given");
        return false;
    }
    std::string folder;
    if (!PrepareOutputPath(path, &folder)) {
        Tell(why, folder + ": the folder cannot be created");
        return false;
    }
    // Any format other than kText is written raw.
    return format == DumpFormat::kText ? WriteTxtFile(path, size, data, why)
                                       : WriteBinFile(path, size, data, why);
}
