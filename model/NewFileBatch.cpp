/*
 * Wraps platform::NewFileBatch so each file gets its folders made and its failures worded before
 * it is queued. The batch is committed each time the queued count reaches m_filesPerFlush.
 */
#include "model/NewFileBatch.h"

#include "model/SilentFiles.h"

#include <string_view>

CNewFileBatch::CNewFileBatch(size_t filesPerFlush)
    : m_filesPerFlush(filesPerFlush == 0 ? 1 : filesPerFlush) {}

bool CNewFileBatch::Add(std::string path, std::span<const uint8_t> bytes, std::string* why) {
    const auto fail = [why](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    if (bytes.empty())
        return fail(path + ": there is nothing to write");
    std::string folder;
    if (!PrepareOutputPath(path, &folder))
        return fail(folder + ": the folder cannot be created");
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const platform::WriteError error = m_batch.Add(path, content); error != platform::WriteError::kNone)
        return fail(path + ": " + WriteErrorText(error));
    // With the default 512, the 512th pending file triggers Commit, and Add then returns that
    // result.
    return m_batch.PendingCount() < m_filesPerFlush || Commit(why);
}

bool CNewFileBatch::Commit(std::string* why) {
    const platform::WriteError error = m_batch.Commit();
    if (error != platform::WriteError::kNone && why)
        *why = WriteErrorText(error);
    return error == platform::WriteError::kNone;
}
