#pragma once

#include "platform/FileReplace.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Writes many new files (the images of a serial-number run) with the promise of WriteBinFile: no file
// appears under its name before all of its content is on the disk. The files of a batch share one
// flush of their file system instead of one flush each, which is what makes thousands of small files
// quick (platform::NewFileBatch). A path that already names something is written at once, with the
// rules of WriteBinFile for existing files (write protection, links, devices).
class CNewFileBatch {
public:
    static constexpr size_t kDefaultFilesPerFlush = 512;

    explicit CNewFileBatch(size_t filesPerFlush = kDefaultFilesPerFlush);

    // Makes the folders of `path` (as PrepareOutputPath does) and writes the content to a temporary
    // file beside it (an existing file is replaced at once); a full batch is committed. False when any
    // of that fails, with the file (or folder) and the reason in `why`.
    bool Add(std::string path, std::span<const uint8_t> bytes, std::string* why = nullptr);

    // Flushes the written files to the disk, then gives each its name. False when a step fails, with
    // the reason in `why`; the files not yet named then never appear. Files not committed are removed
    // with the batch.
    bool Commit(std::string* why = nullptr);

    // The files that hold their new content under their name so far, in the order they got it.
    const std::vector<std::string>& Written() const { return m_batch.Written(); }

private:
    size_t m_filesPerFlush;
    platform::NewFileBatch m_batch;
};
