#include "model/NewFileBatch.h"

#include "model/SilentFiles.h"

// Windows has no flush of a whole volume that a normal user may call, so each file is written at once
// through the dumps' safe writer, which flushes it before it replaces the target.
CNewFileBatch::CNewFileBatch(size_t filesPerFlush) : m_filesPerFlush(filesPerFlush) {}

CNewFileBatch::~CNewFileBatch() = default;

bool CNewFileBatch::Add(std::string path, std::span<const uint8_t> bytes) {
    return !bytes.empty() && PrepareOutputPath(path) && WriteBinFile(path, bytes.size(), bytes.data());
}

bool CNewFileBatch::Commit() {
    return true;
}

void CNewFileBatch::RemovePending() {}
