// The history database on its own: records kept field for field, the filters, the serial lookup and
// the files it refuses.
#include "history/HistoryStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

// Fills the fields every test shares and takes time, operation, serial and result from the caller.
// Optional fields such as vid, pid and socket stay unset, so a record made here is the absent case
// that KeepsEveryFieldAndTellsAbsentFromZero compares against. The time strings are the values
// that the date filters bound.
OperationRecord Record(const std::string& time, const std::string& operation, const std::string& serial,
                       uint32_t result) {
    OperationRecord r;
    r.time = time;
    r.tool = "cli";
    r.memory = "EEPROM";
    r.bus = "USB";
    r.icName = "Chip A";
    r.operation = operation;
    r.serial = serial;
    r.result = result;
    return r;
}

// Each test gets a fresh database in its own temporary folder. m_store is declared after m_dir, so
// it is destroyed first and the store is closed before the folder is removed.
class HistoryStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_store = HistoryStore::Open(m_dir.File("history.db"), error);
        ASSERT_TRUE(m_store) << error;
    }
    // The ASSERT returns only from this helper, so a test carries on after a refused append and
    // then fails on its own checks.
    void Add(const OperationRecord& record) {
        std::string error;
        ASSERT_TRUE(m_store->Append(record, error)) << error;
    }

    TempDir m_dir;
    std::unique_ptr<HistoryStore> m_store;
};

// The first record sets pid to 0 and socket to 2, while the second leaves both unset, so the store
// must keep a stored zero apart from a missing value. The image path holds a comma and quotes,
// which must come back unchanged.
TEST_F(HistoryStoreTest, KeepsEveryFieldAndTellsAbsentFromZero) {
    OperationRecord full = Record("2026-12-10T10:00:00.000Z", "write", "SN1", 0);
    full.icIni = "chip.ini";
    full.vid = 0x2C7A;
    full.pid = 0;
    full.fwVersion = 0x0102;
    full.location = "00010001 00010002";
    full.socket = 2;
    full.imagePath = "/images/a,\"b\".bin";
    full.imageSha256 = "ab";
    full.dumpPath = "/dumps/x.bin";
    full.dumpSha256 = "cd";
    full.elapsedMs = 1234;
    Add(full);
    Add(Record("2026-12-10T10:00:01.000Z", "read", "", 41511));

    std::string error;
    // An empty filter returns every record in the order appended, so all[0] is the full record.
    std::vector<OperationRecord> all = m_store->Query({}, error);
    ASSERT_EQ(all.size(), 2u) << error;
    const OperationRecord& a = all[0];
    EXPECT_EQ(a.time, full.time);
    EXPECT_EQ(a.icIni, "chip.ini");
    EXPECT_EQ(a.vid, 0x2C7Au);
    EXPECT_EQ(a.pid, 0u);
    EXPECT_EQ(a.fwVersion, 0x0102u);
    EXPECT_EQ(a.location, full.location);
    EXPECT_EQ(a.socket, 2u);
    EXPECT_EQ(a.imagePath, full.imagePath);
    EXPECT_EQ(a.dumpSha256, "cd");
    EXPECT_EQ(a.serial, "SN1");
    EXPECT_EQ(a.elapsedMs, 1234u);
    const OperationRecord& b = all[1];
    EXPECT_FALSE(b.vid.has_value());
    EXPECT_FALSE(b.socket.has_value());
    EXPECT_EQ(b.serial, "");
    EXPECT_EQ(b.result, 41511u);
}

// Records get ids 1 to 4 in append order. Record 1 falls just before midnight of the day the
// bounds name, and record 4 falls exactly at the following midnight. Records 2 and 4 have nonzero
// results, and record 3 has another IC name and a two-value location.
TEST_F(HistoryStoreTest, Filters) {
    Add(Record("2026-12-09T23:59:59.999Z", "write", "SN1", 0));
    Add(Record("2026-12-10T08:00:00.000Z", "write", "SN2", 41806));
    OperationRecord otherChip = Record("2026-12-10T09:00:00.000Z", "read", "", 0);
    otherChip.icName = "Chip B";
    otherChip.location = "00010001 000A0002";
    Add(otherChip);
    Add(Record("2026-12-11T00:00:00.000Z", "erase", "", 41511));

    // Each case sets fields on a fresh filter and gives the ids that Query must return, in order.
    struct Case {
        const char* name;
        void (*set)(HistoryFilter&);
        std::vector<int64_t> ids;
    } cases[] = {
        {"none", [](HistoryFilter&) {}, {1, 2, 3, 4}},
        {"since a date", [](HistoryFilter& f) { f.since = "2026-12-10"; }, {2, 3, 4}},
        {"until a date", [](HistoryFilter& f) { f.until = "2026-12-11"; }, {1, 2, 3}},
        {"one day",
         [](HistoryFilter& f) {
             // since is inclusive and until exclusive. Record 4, stamped exactly at the until
             // date's midnight, is left out, so a single day is that day as since and the next day
             // as until.
             f.since = "2026-12-10";
             f.until = "2026-12-11";
         },
         {2, 3}},
        {"serial", [](HistoryFilter& f) { f.serial = "SN2"; }, {2}},
        {"operation", [](HistoryFilter& f) { f.operation = "write"; }, {1, 2}},
        {"IC name", [](HistoryFilter& f) { f.icName = "Chip B"; }, {3}},
        {"reader value, whole values only", [](HistoryFilter& f) { f.location = "000A0002"; }, {3}},
        {"part of a reader value", [](HistoryFilter& f) { f.location = "0002"; }, {}},
        {"failed", [](HistoryFilter& f) { f.failedOnly = true; }, {2, 4}},
        {"failed writes",
         [](HistoryFilter& f) {
             // Filters combine. Record 4 also failed, but it is an erase, so only record 2
             // remains.
             f.operation = "write";
             f.failedOnly = true;
         },
         {2}},
        // A limit keeps the newest records: the last result is what a user checks.
        {"limit", [](HistoryFilter& f) { f.limit = 2; }, {3, 4}},
        {"the last failure",
         [](HistoryFilter& f) {
             // The limit applies after the other filters. Of the failures 2 and 4, only the
             // newest, 4, is kept.
             f.failedOnly = true;
             f.limit = 1;
         },
         {4}},
        {"text that looks like SQL", [](HistoryFilter& f) { f.serial = "' OR 1=1 --"; }, {}},
    };
    // The location cases match whole space-separated values only: "000A0002" finds record 3, and
    // "0002" finds nothing. The SQL-like serial is compared as text and matches no record.
    for (const Case& c : cases) {
        HistoryFilter filter;
        c.set(filter);
        std::string error;
        std::vector<int64_t> ids;
        for (const OperationRecord& r : m_store->Query(filter, error))
            ids.push_back(r.id);
        EXPECT_EQ(ids, c.ids) << c.name << " " << error;
        // A count is of every matching record; the limit only shortens a listing.
        HistoryFilter unlimited = filter;
        unlimited.limit.reset();
        // value_or(999) makes a Count that returns no value differ from every size here, since at
        // most 4 records exist.
        EXPECT_EQ(m_store->Count(filter, error).value_or(999), m_store->Query(unlimited, error).size())
            << c.name;
    }
}

// SN7 has a failed write at 08:00, a successful download at 09:00 and a successful write at 10:00.
// The download is returned, so a download counts as a write here and the earliest success wins.
TEST_F(HistoryStoreTest, FirstSuccessfulWriteSkipsFailuresAndKeepsTheFirst) {
    Add(Record("2026-12-10T08:00:00.000Z", "write", "SN7", 41806));
    Add(Record("2026-12-10T09:00:00.000Z", "download", "SN7", 0));
    Add(Record("2026-12-10T10:00:00.000Z", "write", "SN7", 0));
    std::string error;
    std::optional<OperationRecord> first = m_store->FirstSuccessfulWrite("SN7", error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->time, "2026-12-10T09:00:00.000Z");
    // An unknown serial gives no record and leaves error empty, which tells "not found" apart from
    // a failure.
    EXPECT_FALSE(m_store->FirstSuccessfulWrite("SN8", error));
    EXPECT_EQ(error, "");
}

// The third argument is a location to leave out. A success at the same reader is not returned,
// while a lookup from another reader returns the record along with its own location.
TEST_F(HistoryStoreTest, FirstSuccessfulWriteToAnotherReader) {
    OperationRecord here = Record("2026-12-10T08:00:00.000Z", "update-firmware", "SN9", 0);
    here.location = "00010001";
    Add(here);
    std::string error;
    EXPECT_FALSE(m_store->FirstSuccessfulWrite("SN9", error, "00010001")) << "the same reader again";
    std::optional<OperationRecord> other = m_store->FirstSuccessfulWrite("SN9", error, "00020001");
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->location, "00010001");
}

// Three paths must each be refused with a message: one under a regular file, a file holding 4096
// bytes of text, and a missing file opened read-only.
TEST(HistoryStoreOpen, RefusesWhatIsNoHistory) {
    TempDir dir;
    dir.Write("file", "not a folder");
    dir.Write("text.db", std::string(4096, 'x'));
    struct Case {
        const char* name;
        std::string path;
        bool readOnly;
    } cases[] = {
        {"folder is a file", dir.File("file/history.db"), false},
        {"not a database", dir.File("text.db"), false},
        {"missing, read only", dir.File("missing.db"), true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(HistoryStore::Open(c.path, error, c.readOnly)) << c.name;
        EXPECT_NE(error, "") << c.name;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(dir.File("missing.db")), "") << "a read-only open created a file";
}

TEST(HistoryStoreOpen, RefusesAnotherSchemaVersion) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(HistoryStore::Open(dir.File("h.db"), error)) << error;
    // A later version of the tool moved the schema on.
    sqlite3* db = nullptr;
    // The schema row is changed through SQLite directly, and the handle is closed before
    // HistoryStore opens the file again.
    ASSERT_EQ(sqlite3_open(dir.File("h.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(HistoryStore::Open(dir.File("h.db"), error));
    EXPECT_NE(error.find("schema version"), std::string::npos) << error;
}

} // namespace
