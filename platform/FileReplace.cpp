#include "platform/FileReplace.h"

#include "platform/FileSystem.h"
#include "platform/FileWriteSteps.h"

#include <atomic>
#include <optional>
#include <set>

namespace platform {

namespace {

using namespace writesteps;

// The kernel's own limit of links followed in one path.
constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links ends in: the path itself when it is no link. A relative link is
// taken from the folder of the link. Nullopt when a link of the chain may not be followed.
std::optional<std::string> FollowLinks(const std::string& path) {
    std::string target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::optional<std::string> text = ReadLink(target);
        if (!text || text->empty())
            return target;
        if (!MayFollowLink(target))
            return std::nullopt;
        target = text->front() == '/' ? *text : FolderOf(target) + *text;
    }
    return target;
}

// The process id in a temporary file's name ".NAME.PID.N.tmp"; nullopt for any other name.
std::optional<uint64_t> TemporaryFileProcess(const std::string& name) {
    constexpr std::string_view kSuffix = ".tmp";
    if (!name.starts_with(".") || !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    const size_t numberDot = stem.rfind('.');
    if (numberDot == std::string::npos || numberDot == 0)
        return std::nullopt;
    const size_t processDot = stem.rfind('.', numberDot - 1);
    // At least one character of NAME between the leading '.' and the process id.
    if (processDot == std::string::npos || processDot < 2)
        return std::nullopt;
    const std::string number = stem.substr(numberDot + 1);
    const std::string process = stem.substr(processDot + 1, numberDot - processDot - 1);
    const auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 19 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!allDigits(number) || !allDigits(process))
        return std::nullopt;
    return std::stoull(process);
}

// NAME in a temporary file's name: the file's own name, cut (at a character) so that ".NAME.PID.N.tmp"
// stays within the 255 bytes of a file name, which the file's own name may use up.
std::string TempNamePart(const std::string& name) {
    constexpr size_t kOthers = 48; // the dots, the process id, the number and ".tmp"
    constexpr size_t kLongest = 255 - kOthers;
    if (name.size() <= kLongest)
        return name;
    size_t cut = kLongest;
    while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// Creates ".NAME.PID.N.tmp" beside `target`, with a number no other file of the folder has.
File CreateTempBeside(const std::string& target, bool privateFile, std::string& tempPath, WriteError& error) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    const std::string prefix = folder + "." + TempNamePart(target.substr(folder.size())) + "." +
                               std::to_string(CurrentProcessId()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = prefix + std::to_string(counter++) + ".tmp";
        bool nameTaken = false;
        File file = CreateNew(tempPath, privateFile, error, nameTaken);
        if (file.IsOpen() || !nameTaken)
            return file;
    }
    return File();
}

// The last step's error unless an earlier one failed.
WriteError CloseAfter(File& file, WriteError error) {
    const WriteError closed = file.Close();
    return error != WriteError::kNone ? error : closed;
}

// Writes straight into `path`. A regular file first gets the space of the new content, so a full disk
// or a file-size limit leaves its old content; a file that this call created is removed on failure.
WriteError WriteInPlace(const std::string& path, std::string_view content, const FileFacts& old) {
    WriteError error = WriteError::kNone;
    File file = OpenForWriting(path, !old.regular, error);
    if (!file.IsOpen())
        return error;
    if (old.regular)
        error = file.Reserve(content.size());
    if (error == WriteError::kNone)
        error = file.Write(content);
    if (error == WriteError::kNone && old.regular)
        error = file.SetSize(content.size());
    if (error == WriteError::kNone && old.regular)
        error = file.Sync();
    error = CloseAfter(file, error);
    if (error != WriteError::kNone && !old.exists)
        RemoveFile(path);
    return error;
}

} // namespace

void RemoveStaleTemporaryFiles(const std::string& folder) {
    const uint64_t self = CurrentProcessId();
    for (const std::string& name : OwnHiddenTemporaryFiles(folder)) {
        const std::optional<uint64_t> process = TemporaryFileProcess(name);
        if (process && *process != self && !ProcessExists(*process))
            RemoveFile(folder + name);
    }
}

WriteError ReplaceFileContent(const std::string& path, std::string_view content) {
    const std::optional<std::string> followed = FollowLinks(path);
    if (!followed)
        return WriteError::kLinkRefused;
    const std::string& target = *followed;
    const FileFacts old = Inspect(target);
    if (old.directory)
        return WriteError::kFolder;
    RemoveStaleTemporaryFiles(FolderOf(target));
    // The rename below would replace a file that may not be written.
    if (old.exists && IsWriteProtected(target))
        return WriteError::kWriteProtected;
    // A device, or a file with other names, is written in place, so every name sees the data.
    if (old.exists && (!old.regular || old.links > 1))
        return WriteInPlace(target, content, old);

    std::string tempPath;
    WriteError error = WriteError::kNone;
    File temp = CreateTempBeside(target, old.exists, tempPath, error);
    if (!temp.IsOpen()) {
        // A folder that refuses new files may still let its files be written.
        return error == WriteError::kWriteProtected ? WriteInPlace(target, content, old) : error;
    }
    if (old.exists && (error = temp.TakeAccessOf(old)) == WriteError::kWriteProtected) {
        // Only the file itself keeps an owner that this user cannot give.
        temp.Close();
        RemoveFile(tempPath);
        return WriteInPlace(target, content, old);
    }
    if (error == WriteError::kNone)
        error = temp.Write(content);
    if (error == WriteError::kNone)
        error = temp.Sync();
    error = CloseAfter(temp, error);
    if (error == WriteError::kNone)
        error = MoveOver(tempPath, target);
    if (error != WriteError::kNone)
        RemoveFile(tempPath);
    return error;
}

NewFileBatch::~NewFileBatch() {
    RemovePending();
}

WriteError NewFileBatch::Add(const std::string& path, std::string_view content) {
    const auto replaceAtOnce = [&] {
        const WriteError replaced = ReplaceFileContent(path, content);
        if (replaced == WriteError::kNone)
            m_written.push_back(path);
        return replaced;
    };
    const FileFacts existing = Inspect(path);
    if (existing.exists || existing.isLink)
        return replaceAtOnce();
    const std::string folder = FolderOf(path);
    if (m_cleanedFolders.insert(folder).second)
        RemoveStaleTemporaryFiles(folder);
    std::string tempPath;
    WriteError error = WriteError::kNone;
    File temp = CreateTempBeside(path, false, tempPath, error);
    if (!temp.IsOpen())
        return replaceAtOnce();
    error = CloseAfter(temp, temp.Write(content));
    if (error != WriteError::kNone) {
        RemoveFile(tempPath);
        return error;
    }
    m_pending.push_back({tempPath, path});
    return WriteError::kNone;
}

WriteError NewFileBatch::Commit() {
    if (m_pending.empty())
        return WriteError::kNone;
    std::vector<std::string> written;
    for (const Pending& file : m_pending)
        written.push_back(file.tempPath);
    // The content first, then the names: a crash between the two leaves temporary files, never a
    // partial file under its name.
    WriteError error = SyncFiles(written);
    std::set<std::string> folders;
    size_t named = 0;
    while (error == WriteError::kNone && named < m_pending.size()) {
        error = MoveOver(m_pending[named].tempPath, m_pending[named].path);
        if (error == WriteError::kNone) {
            m_written.push_back(m_pending[named].path);
            folders.insert(FolderOf(m_pending[named++].path));
        }
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(named));
    if (error != WriteError::kNone) {
        RemovePending();
        return error;
    }
    for (const std::string& folder : folders)
        if ((error = SyncFolder(folder)) != WriteError::kNone)
            return error;
    return WriteError::kNone;
}

void NewFileBatch::RemovePending() {
    for (const Pending& file : m_pending)
        RemoveFile(file.tempPath);
    m_pending.clear();
}

} // namespace platform
