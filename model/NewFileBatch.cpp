#include "model/NewFileBatch.h"

#include "model/SilentFiles.h"

#include <string_view>

CNewFileBatch::CNewFileBatch(size_t filesPerFlush)
    : m_filesPerFlush(filesPerFlush == 0 ? 1 : filesPerFlush) {}

bool CNewFileBatch::Add(std::string path, std::span<const uint8_t> bytes) {
    if (bytes.empty() || !PrepareOutputPath(path))
        return false;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (m_batch.Add(path, content) != platform::WriteError::kNone)
        return false;
    return m_batch.PendingCount() < m_filesPerFlush || Commit();
}

bool CNewFileBatch::Commit() {
    return m_batch.Commit() == platform::WriteError::kNone;
}
