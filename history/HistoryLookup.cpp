#include "history/HistoryStore.h"

#include "platform/FileSystem.h"

// Null with `error` left empty when no regular file exists; otherwise the file is opened
// read-only.
std::unique_ptr<HistoryStore> OpenHistoryForLookup(const std::string& path, std::string& error) {
    if (!platform::IsRegularFile(path))
        return nullptr;
    return HistoryStore::Open(path, error, true);
}
