#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a file was not written.
enum class WriteError : uint8_t {
    kNone,
    kFolder,         // the folder is missing or not a folder, or a folder stands where the file goes
    kWriteProtected, // the file, or the folder, may not be written
    kLinkRefused,    // a symbolic link in a shared folder that this user does not follow
    kDiskFull,       // no space left (or the quota is used up)
    kSizeLimit,      // the file would exceed this process's file-size limit
    kFailed,         // any other failure of the system
};

// Replaces the content of the file at `path` so that a failure leaves the old content (or no file):
// the content goes into a temporary file beside it (".NAME.PID.N.tmp"), which is flushed to the disk
// and then renamed over it. The replaced file keeps its owner, group and permissions; a new one gets
// the permissions of a file created directly.
//
// - A write-protected file (one this user may not write) is refused.
// - A symbolic link is followed to the file it names, as the kernel's own protection of shared
//   folders would: in a sticky world-writable folder only a link of this user or of the folder's
//   owner is followed; another one is refused.
// - A file with other hard links, a file whose owner this user cannot give to a new file, a device,
//   and a file in a folder that refuses new files are written in place.
// - Temporary files that a process which has ended left in the folder are removed (see
//   RemoveStaleTemporaryFiles).
WriteError ReplaceFileContent(const std::string& path, std::string_view content);

// Writes many new files, each with the promise of ReplaceFileContent (no file appears under its name
// before all of its content is on the disk), sharing one flush of their file systems. A path that
// names something already is written at once through ReplaceFileContent.
class NewFileBatch {
public:
    NewFileBatch() = default;
    // Files added but not committed are removed with their temporary files.
    ~NewFileBatch();
    NewFileBatch(const NewFileBatch&) = delete;
    NewFileBatch& operator=(const NewFileBatch&) = delete;

    // Writes the content into a temporary file beside `path`.
    WriteError Add(const std::string& path, std::string_view content);
    // Flushes the files added to the disk, then gives each its name; the files not yet named when a
    // step fails never appear.
    WriteError Commit();
    size_t PendingCount() const { return m_pending.size(); }
    // The paths that hold their new content under their name (written at once or committed), in the
    // order they got it.
    const std::vector<std::string>& Written() const { return m_written; }

private:
    struct Pending {
        std::string tempPath;
        std::string path;
    };
    void RemovePending();

    std::vector<Pending> m_pending;
    std::vector<std::string> m_written;
    std::set<std::string> m_cleanedFolders;
};

// Removes the temporary files of the writers above (".NAME.PID.N.tmp") that this user owns in `folder`
// and whose process has ended: a run killed while it wrote leaves them.
void RemoveStaleTemporaryFiles(const std::string& folder);

} // namespace platform
