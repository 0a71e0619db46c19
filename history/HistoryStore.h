#pragma once

#include "history/HistoryFilter.h"
#include "history/HistoryRecorder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The history database: one SQLite file in WAL mode, one transaction per record, so several
// processes can append to the same file at once. The schema is created on first use.
//
// Every access (the open's checks, each record, each query) holds the history's lock file, "-lock"
// beside the database — shared to read, exclusive to write — and one connection that it closes
// before it lets the lock go. SQLite's own locks on POSIX systems belong to the process and vanish
// when anything in it closes any descriptor of the database's files (a file dialog listing the
// folder does); the lock file's lock belongs to its own open, so no other Quillix process or thread
// reaches the database while an access of this one is under way, and no connection outlives its
// access for another process to take for gone.
class HistoryStore : public IHistoryRecorder {
public:
    static constexpr int kSchemaVersion = 1;
    // How long an access waits for another process's access, on the lock file and in SQLite.
    static constexpr uint32_t kWaitMs = 5000;

    // Checks (creating it when missing or empty) the database; null with a reason in `error` when it
    // cannot be opened, is not a regular file, is another program's database, or its schema is not one
    // this build knows. readOnly never creates or changes anything, and reads a history in a folder or
    // on a file system it may not write (without the lock file when there is none).
    static std::unique_ptr<HistoryStore> Open(const std::string& path, std::string& error,
                                              bool readOnly = false);
    // The lock file of the database at `path`.
    static std::string LockFilePath(const std::string& path);
    ~HistoryStore() override;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    bool Append(const OperationRecord& record, std::string& error) override;

    // Records matching the filter, oldest first.
    std::vector<OperationRecord> Query(const HistoryFilter& filter, std::string& error);
    std::optional<uint64_t> Count(const HistoryFilter& filter, std::string& error);

    // The first successful write of this serial number to a reader, if any; with otherThan, only to a
    // reader whose location differs from it.
    std::optional<OperationRecord> FirstSuccessfulWrite(const std::string& serial, std::string& error,
                                                        const std::string& otherThan = "");

private:
    class Access;

    HistoryStore(const std::string& path, bool readOnly);

    const std::string m_strPath;
    // What a connection opens: the path, or a file: URI reading an unchanging file.
    std::string m_strName;
    int m_nFlags;
    std::mutex m_Lock;
};

// The database at `path` opened for reading only; null without `error` when no history file exists
// yet, null with the reason when it cannot be opened.
std::unique_ptr<HistoryStore> OpenHistoryForLookup(const std::string& path, std::string& error);
