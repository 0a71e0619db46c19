#include "history/HistoryStore.h"

#include "platform/FileLock.h"
#include "platform/FileSystem.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS operations (
    id INTEGER PRIMARY KEY,
    time TEXT NOT NULL,
    tool TEXT NOT NULL,
    memory TEXT NOT NULL,
    bus TEXT NOT NULL,
    ic_name TEXT,
    ic_ini TEXT,
    operation TEXT NOT NULL,
    vid INTEGER,
    pid INTEGER,
    fw_version INTEGER,
    location TEXT,
    socket INTEGER,
    image_path TEXT,
    image_sha256 TEXT,
    dump_path TEXT,
    dump_sha256 TEXT,
    serial TEXT,
    result INTEGER NOT NULL,
    elapsed_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS operations_serial ON operations (serial, result);
CREATE INDEX IF NOT EXISTS operations_time ON operations (time);
)sql";

constexpr const char* kColumns =
    "id, time, tool, memory, bus, ic_name, ic_ini, operation, vid, pid, fw_version, "
    "location, socket, image_path, image_sha256, dump_path, dump_sha256, serial, "
    "result, elapsed_ms";

// A prepared statement that is finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        sqlite3_prepare_v2(db, sql.c_str(), -1, &m_pStmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_pStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_pStmt != nullptr; }
    sqlite3_stmt* get() const { return m_pStmt; }

    void BindText(int index, const std::string& text) {
        if (text.empty())
            sqlite3_bind_null(m_pStmt, index);
        else
            sqlite3_bind_text(m_pStmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void BindNumber(int index, std::optional<uint32_t> value) {
        if (value)
            sqlite3_bind_int64(m_pStmt, index, *value);
        else
            sqlite3_bind_null(m_pStmt, index);
    }

private:
    sqlite3_stmt* m_pStmt = nullptr;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

std::optional<uint32_t> ColumnNumber(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return static_cast<uint32_t>(sqlite3_column_int64(stmt, column));
}

OperationRecord RowToRecord(sqlite3_stmt* stmt) {
    OperationRecord r;
    r.id = sqlite3_column_int64(stmt, 0);
    r.time = ColumnText(stmt, 1);
    r.tool = ColumnText(stmt, 2);
    r.memory = ColumnText(stmt, 3);
    r.bus = ColumnText(stmt, 4);
    r.icName = ColumnText(stmt, 5);
    r.icIni = ColumnText(stmt, 6);
    r.operation = ColumnText(stmt, 7);
    r.vid = ColumnNumber(stmt, 8);
    r.pid = ColumnNumber(stmt, 9);
    r.fwVersion = ColumnNumber(stmt, 10);
    r.location = ColumnText(stmt, 11);
    r.socket = ColumnNumber(stmt, 12);
    r.imagePath = ColumnText(stmt, 13);
    r.imageSha256 = ColumnText(stmt, 14);
    r.dumpPath = ColumnText(stmt, 15);
    r.dumpSha256 = ColumnText(stmt, 16);
    r.serial = ColumnText(stmt, 17);
    r.result = ColumnNumber(stmt, 18).value_or(0);
    r.elapsedMs = ColumnNumber(stmt, 19).value_or(0);
    return r;
}

// The WHERE clause of a filter and the texts bound to its parameters, in order.
struct WhereClause {
    std::string sql;
    std::vector<std::string> values;
};

WhereClause BuildWhere(const HistoryFilter& filter) {
    WhereClause where;
    auto add = [&where](const char* condition, const std::string& value) {
        if (value.empty())
            return;
        where.sql += where.sql.empty() ? " WHERE " : " AND ";
        where.sql += condition;
        where.values.push_back(value);
    };
    add("time >= ?", filter.since);
    add("time < ?", filter.until);
    add("serial = ?", filter.serial);
    add("operation = ?", filter.operation);
    add("ic_name = ?", filter.icName);
    add("(' ' || location || ' ') LIKE ('% ' || ? || ' %')", filter.location);
    if (filter.failedOnly)
        where.sql += where.sql.empty() ? " WHERE result <> 0" : " AND result <> 0";
    return where;
}

std::string LastError(sqlite3* db) {
    return sqlite3_errmsg(db);
}

constexpr int kReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

// Whether a failure says the database could not be written or its companion files not made.
bool IsReadOnlyFailure(const std::string& error) {
    return error.find("readonly") != std::string::npos || error.find("unable to open") != std::string::npos;
}

// A file: URI naming a path (for SQLITE_OPEN_URI): '\\' becomes '/', a drive letter gets a leading
// '/', and the characters a URI gives a meaning are escaped.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    if (path.size() > 1 && path[1] == ':')
        uri += '/';
    for (char c : path) {
        if (c == '\\')
            uri += '/';
        else if (c == '%' || c == '?' || c == '#')
            uri += c == '%' ? "%25" : c == '?' ? "%3f" : "%23";
        else
            uri += c;
    }
    return uri;
}

// Whether the database holds tables but not the history's: another program's. True with a reason in
// `error` when it cannot be asked (not a database).
bool IsForeign(sqlite3* db, std::string& error) {
    error.clear();
    Statement query(db, "SELECT count(*), count(CASE WHEN name = 'schema_version' THEN 1 END) "
                        "FROM sqlite_master WHERE type = 'table'");
    if (!query || sqlite3_step(query.get()) != SQLITE_ROW) {
        error = LastError(db);
        return true;
    }
    return sqlite3_column_int(query.get(), 0) > 0 && sqlite3_column_int(query.get(), 1) == 0;
}

std::optional<int> SchemaVersion(sqlite3* db, std::string& error) {
    Statement version(db, "SELECT version FROM schema_version");
    if (!version) {
        error = LastError(db);
        return std::nullopt;
    }
    const int rc = sqlite3_step(version.get());
    if (rc == SQLITE_ROW)
        return sqlite3_column_int(version.get(), 0);
    error = rc == SQLITE_DONE ? "the database has no schema version" : LastError(db);
    return std::nullopt;
}

bool CreateSchema(sqlite3* db, std::string& error) {
    // WAL lets readers and one writer work at once.
    const std::string sql = std::string("PRAGMA journal_mode=WAL; BEGIN IMMEDIATE;") + kSchema +
                            "INSERT INTO schema_version (version) SELECT " +
                            std::to_string(HistoryStore::kSchemaVersion) +
                            " WHERE NOT EXISTS (SELECT 1 FROM schema_version); COMMIT;";
    // Switching a new file to WAL needs it alone for a moment: a connection of another program then
    // gets SQLITE_BUSY without the busy handler being asked, so the set-up is tried again.
    constexpr int kRetryPauseMs = 20;
    for (int waited = 0;; waited += kRetryPauseMs) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK)
            return true;
        error = message ? message : LastError(db);
        sqlite3_free(message);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            waited >= static_cast<int>(HistoryStore::kWaitMs))
            return false;
        sqlite3_sleep(kRetryPauseMs);
    }
}

} // namespace

// One access to the database: the lock file held, then one connection, which is closed before the lock
// is let go.
class HistoryStore::Access {
public:
    Access(const HistoryStore& store, bool write, std::string& error)
        : m_lock(LockFilePath(store.m_strPath),
                 write ? platform::FileLock::Mode::Exclusive : platform::FileLock::Mode::Shared, kWaitMs) {
        // A reader goes without the lock where no writer has made the file (a history in a folder
        // the reader may not write, or not written since).
        const bool unlocked = !write && m_lock.GetStatus() == platform::FileLock::Status::NoFile;
        if (!m_lock.IsHeld() && !unlocked) {
            error = "history lock: " + m_lock.Error();
            return;
        }
        if (sqlite3_open_v2(store.m_strName.c_str(), &m_pDb, store.m_nFlags | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            error = m_pDb ? LastError(m_pDb) : "out of memory";
            sqlite3_close(m_pDb);
            m_pDb = nullptr;
            return;
        }
        // Other programs' connections may still hold SQLite's own locks for a while.
        sqlite3_busy_timeout(m_pDb, static_cast<int>(kWaitMs));
        // NORMAL keeps a record durable across a crash of the process at a fraction of the cost of FULL.
        if (write)
            sqlite3_exec(m_pDb, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    ~Access() { sqlite3_close(m_pDb); }
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    explicit operator bool() const { return m_pDb != nullptr; }
    sqlite3* Db() const { return m_pDb; }

private:
    platform::FileLock m_lock;
    sqlite3* m_pDb = nullptr;
};

std::string HistoryStore::LockFilePath(const std::string& path) {
    return path + "-lock";
}

HistoryStore::HistoryStore(const std::string& path, bool readOnly)
    : m_strPath(path), m_strName(path), m_nFlags(readOnly ? SQLITE_OPEN_READONLY : kReadWrite) {}

HistoryStore::~HistoryStore() = default;

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, std::string& error, bool readOnly) {
    // Only a regular file can be a history: opening a pipe would wait for a writer, and a device
    // would get journal files made beside it.
    const bool exists = platform::FileExists(path);
    if (exists && !platform::IsRegularFile(path)) {
        error = "not a regular file";
        return nullptr;
    }
    const bool isNew = !exists || platform::RegularFileSize(path).value_or(0) == 0;
    const bool hadLockFile = platform::FileExists(LockFilePath(path));
    std::unique_ptr<HistoryStore> store(new HistoryStore(path, readOnly));
    std::optional<int> version;
    {
        Access access(*store, !readOnly, error);
        if (!access)
            return nullptr;
        // Another program's database keeps its content: the tables are made only in a file without
        // any (new, or being set up by another process at this moment).
        if (!readOnly && !isNew && IsForeign(access.Db(), error)) {
            if (error.empty())
                error = "not a Quillix history (it has tables but no schema_version)";
        } else if (readOnly || CreateSchema(access.Db(), error)) {
            version = SchemaVersion(access.Db(), error);
        }
    }
    // A file that is not a history keeps nothing of this open beside it.
    if (!readOnly && !version && !hadLockFile) {
        std::error_code ignored;
        std::filesystem::remove(LockFilePath(path), ignored);
    }
    // A reader that may not write cannot make the shared-memory file of a history in WAL mode; when
    // the history has no log to read either, it is read as a file nobody changes.
    if (!version && readOnly && IsReadOnlyFailure(error) &&
        platform::RegularFileSize(path + "-wal").value_or(0) == 0) {
        store->m_strName = FileUri(path) + "?immutable=1";
        store->m_nFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        Access access(*store, false, error);
        if (!access)
            return nullptr;
        version = SchemaVersion(access.Db(), error);
    }
    if (!version)
        return nullptr;
    if (*version != kSchemaVersion) {
        error = "the database is not a history of schema version " + std::to_string(kSchemaVersion);
        return nullptr;
    }
    return store;
}

bool HistoryStore::Append(const OperationRecord& r, std::string& error) {
    std::lock_guard lock(m_Lock);
    Access access(*this, true, error);
    if (!access)
        return false;
    sqlite3* db = access.Db();
    Statement insert(db,
                     "INSERT INTO operations (time, tool, memory, bus, ic_name, ic_ini, operation, vid, pid, "
                     "fw_version, location, socket, image_path, image_sha256, dump_path, dump_sha256, "
                     "serial, result, elapsed_ms) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!insert) {
        error = LastError(db);
        return false;
    }
    int i = 0;
    for (const std::string* text : {&r.time, &r.tool, &r.memory, &r.bus, &r.icName, &r.icIni, &r.operation})
        insert.BindText(++i, *text);
    for (std::optional<uint32_t> number : {r.vid, r.pid, r.fwVersion})
        insert.BindNumber(++i, number);
    insert.BindText(++i, r.location);
    insert.BindNumber(++i, r.socket);
    for (const std::string* text : {&r.imagePath, &r.imageSha256, &r.dumpPath, &r.dumpSha256, &r.serial})
        insert.BindText(++i, *text);
    insert.BindNumber(++i, r.result);
    insert.BindNumber(++i, r.elapsedMs);
    // A lone INSERT is its own transaction.
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        error = LastError(db);
        return false;
    }
    return true;
}

std::vector<OperationRecord> HistoryStore::Query(const HistoryFilter& filter, std::string& error) {
    std::lock_guard lock(m_Lock);
    std::vector<OperationRecord> records;
    Access access(*this, false, error);
    if (!access)
        return records;
    sqlite3* db = access.Db();
    WhereClause where = BuildWhere(filter);
    std::string sql = std::string("SELECT ") + kColumns + " FROM operations" + where.sql;
    // A limit keeps the newest records, which are listed oldest first like the others.
    if (filter.limit)
        sql = "SELECT * FROM (" + sql + " ORDER BY id DESC LIMIT " + std::to_string(*filter.limit) + ")";
    sql += " ORDER BY id";
    Statement select(db, sql);
    if (!select) {
        error = LastError(db);
        return records;
    }
    for (size_t i = 0; i < where.values.size(); ++i)
        select.BindText(static_cast<int>(i + 1), where.values[i]);
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        records.push_back(RowToRecord(select.get()));
    if (step != SQLITE_DONE)
        error = LastError(db);
    return records;
}

std::optional<uint64_t> HistoryStore::Count(const HistoryFilter& filter, std::string& error) {
    std::lock_guard lock(m_Lock);
    Access access(*this, false, error);
    if (!access)
        return std::nullopt;
    sqlite3* db = access.Db();
    WhereClause where = BuildWhere(filter);
    Statement select(db, "SELECT COUNT(*) FROM operations" + where.sql);
    if (!select) {
        error = LastError(db);
        return std::nullopt;
    }
    for (size_t i = 0; i < where.values.size(); ++i)
        select.BindText(static_cast<int>(i + 1), where.values[i]);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        error = LastError(db);
        return std::nullopt;
    }
    return static_cast<uint64_t>(sqlite3_column_int64(select.get(), 0));
}

std::optional<OperationRecord> HistoryStore::FirstSuccessfulWrite(const std::string& serial,
                                                                  std::string& error,
                                                                  const std::string& otherThan) {
    std::lock_guard lock(m_Lock);
    Access access(*this, false, error);
    if (!access)
        return std::nullopt;
    sqlite3* db = access.Db();
    Statement select(db, std::string("SELECT ") + kColumns +
                             " FROM operations WHERE serial = ?1 AND result = 0"
                             " AND (?2 IS NULL OR location IS NULL OR location <> ?2) ORDER BY id LIMIT 1");
    if (!select) {
        error = LastError(db);
        return std::nullopt;
    }
    select.BindText(1, serial);
    select.BindText(2, otherThan);
    int step = sqlite3_step(select.get());
    if (step == SQLITE_ROW)
        return RowToRecord(select.get());
    if (step != SQLITE_DONE)
        error = LastError(db);
    return std::nullopt;
}
