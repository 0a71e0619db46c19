#include "model/NewFileBatch.h"

#include "model/PosixFileWrite.h"
#include "model/SilentFiles.h"

#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Runs `step` on a descriptor of each distinct folder of the files; false when one cannot be opened
// or the step fails for it.
template <typename Step> bool ForEachFolder(const std::set<std::string>& folders, Step step) {
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool ok = step(fd);
        if (close(fd) != 0 || !ok)
            return false;
    }
    return true;
}

} // namespace

CNewFileBatch::CNewFileBatch(size_t filesPerFlush)
    : m_filesPerFlush(filesPerFlush == 0 ? 1 : filesPerFlush) {}

CNewFileBatch::~CNewFileBatch() {
    RemovePending();
}

bool CNewFileBatch::Add(std::string path, std::span<const uint8_t> bytes) {
    if (bytes.empty() || !PrepareOutputPath(path))
        return false;
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0)
        return WriteBinFile(path, bytes.size(), bytes.data());
    std::string tempPath;
    const int fd = CreateTempBeside(path, tempPath);
    if (fd < 0)
        return WriteBinFile(path, bytes.size(), bytes.data());
    bool ok = WriteAllToFd(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    m_pending.push_back({tempPath, path});
    return m_pending.size() < m_filesPerFlush || Commit();
}

bool CNewFileBatch::Commit() {
    if (m_pending.empty())
        return true;
    std::set<std::string> folders;
    for (const Pending& file : m_pending)
        folders.insert(FolderOfPath(file.path));
    // The content first, then the names: a crash between the two leaves temporary files, never a
    // partial image under its name.
    if (!ForEachFolder(folders, [](int fd) { return syncfs(fd) == 0; })) {
        RemovePending();
        return false;
    }
    size_t named = 0;
    for (; named < m_pending.size(); ++named) {
        if (rename(m_pending[named].tempPath.c_str(), m_pending[named].path.c_str()) != 0)
            break;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(named));
    if (!m_pending.empty()) {
        RemovePending();
        return false;
    }
    return ForEachFolder(folders, [](int fd) { return fsync(fd) == 0; });
}

void CNewFileBatch::RemovePending() {
    for (const Pending& file : m_pending)
        unlink(file.tempPath.c_str());
    m_pending.clear();
}
