// quillix-history's options and output forms, run in-process on a database the test fills.
#include "tools/history/HistoryTool.h"
#include "history/HistoryStore.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testsupport::TempDir;

namespace {

// SetUp appends two firmware-update records. The first succeeds, with socket 2 and an image path
// holding a comma and quotes. The second fails with a nonzero result and has no socket. The store
// is a local and is closed when SetUp returns, so the tool opens the file on its own.
class HistoryToolTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto store = HistoryStore::Open(m_db, error);
        ASSERT_TRUE(store) << error;
        OperationRecord ok;
        ok.time = "2026-12-10T08:00:00.000Z";
        ok.tool = "station";
        ok.memory = "FLASH";
        ok.bus = "USB";
        ok.operation = "update-firmware";
        ok.imagePath = "/fw/a,\"quoted\".bin";
        ok.serial = "SN1";
        ok.socket = 2;
        ASSERT_TRUE(store->Append(ok, error)) << error;
        OperationRecord failed = ok;
        failed.time = "2026-12-10T09:00:00.000Z";
        failed.serial = "SN2";
        failed.result = 41706;
        failed.socket.reset();
        ASSERT_TRUE(store->Append(failed, error)) << error;
    }

    // Every call points the tool at the fixture's database and clears both outputs first, so m_out
    // and m_err hold only this run's text.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", m_db});
        m_out.clear();
        m_err.clear();
        return RunHistoryTool(args, m_out, m_err);
    }

    TempDir m_dir;
    // m_db is initialised from m_dir, so m_dir must stay declared above it.
    std::string m_db = m_dir.File("history.db");
    std::string m_out, m_err;
};

// The fixture's records are at 08:00 and 09:00 of one day. An 08:30 bound, written with a T or a
// space, keeps only the later record. An until of exactly 09:00:00 keeps only the 08:00 record.
// --operation write counts 0 because both records are update-firmware.
TEST_F(HistoryToolTest, CountsWithFilters) {
    struct Case {
        std::vector<std::string> args;
        const char* count;
    } cases[] = {
        {{"--count"}, "2\n"},
        {{"--count", "--failed"}, "1\n"},
        {{"--count", "--serial", "SN1"}, "1\n"},
        {{"--count", "--since", "2026-12-10T08:30"}, "1\n"},
        {{"--count", "--since", "2026-12-10 08:30"}, "1\n"},
        // A bound to the second takes the milliseconds after it: 09:00:00.000 is from 09:00:00 on.
        {{"--count", "--since", "2026-12-10T09:00:00Z"}, "1\n"},
        {{"--count", "--until", "2026-12-10T09:00:00"}, "1\n"},
        {{"--count", "--until", "2026-12-11"}, "2\n"},
        {{"--count", "--operation", "write"}, "0\n"},
        {{"--count", "--backups"}, "0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 0) << m_err;
        EXPECT_EQ(m_out, c.count) << c.args.back();
    }
}

TEST_F(HistoryToolTest, JsonHasEveryColumnAndNullForAbsentValues) {
    ASSERT_EQ(Run({"--json"}), 0) << m_err;
    nlohmann::json records = nlohmann::json::parse(m_out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["serial"], "SN1");
    EXPECT_EQ(records[0]["socket"], 2);
    EXPECT_TRUE(records[1]["socket"].is_null());
    EXPECT_EQ(records[1]["result"], 41706);
    // Twenty keys, the same twenty columns as the CSV header checked below.
    EXPECT_EQ(records[0].size(), 20u) << "one key per database column";
}

// --failed leaves only the SN2 record, and lines end in CR LF, so the header is cut at the first
// CR LF. A field holding a comma or quote is wrapped in quotes, with each inner quote doubled.
TEST_F(HistoryToolTest, CsvQuotesFieldsThatNeedIt) {
    ASSERT_EQ(Run({"--csv", "--failed"}), 0) << m_err;
    EXPECT_EQ(
        m_out.substr(0, m_out.find("\r\n")),
        "id,time,tool,memory,bus,ic_name,ic_ini,operation,vid,pid,fw_version,location,socket,image_path,"
        "image_sha256,dump_path,dump_sha256,serial,result,elapsed_ms");
    EXPECT_NE(m_out.find(",\"/fw/a,\"\"quoted\"\".bin\","), std::string::npos) << m_out;
    // The row ends with serial, result and elapsed_ms. elapsed_ms is never set in SetUp and is
    // written as 0.
    EXPECT_NE(m_out.find(",SN2,41706,0\r\n"), std::string::npos) << m_out;
}

// The listing keeps one line per record: a line feed or tab in a stored text shows as ^J or ^I.
TEST_F(HistoryToolTest, ListingKeepsOneLinePerRecord) {
    // A third record is added through a store opened here and closed by reset before the tool
    // runs.
    std::string error;
    auto store = HistoryStore::Open(m_db, error);
    ASSERT_TRUE(store) << error;
    OperationRecord odd;
    odd.time = "2026-12-10T10:00:00.000Z";
    odd.tool = "cli";
    odd.operation = "read";
    odd.memory = "EEPROM";
    odd.bus = "USB";
    odd.icName = "Chip\tE";
    odd.dumpPath = "/dumps/nl\nx.bin";
    ASSERT_TRUE(store->Append(odd, error)) << error;
    store.reset();
    ASSERT_EQ(Run({}), 0) << m_err;
    // Three records give exactly three line feeds, so neither the tab in the IC name nor the line
    // feed in the dump path adds a line.
    EXPECT_EQ(std::count(m_out.begin(), m_out.end(), '\n'), 3) << m_out;
    EXPECT_NE(m_out.find("Chip^IE"), std::string::npos) << m_out;
    EXPECT_NE(m_out.find("  /dumps/nl^Jx.bin\n"), std::string::npos) << m_out;
}

// Usage errors end with status 2.
TEST_F(HistoryToolTest, RefusesWhatItCannotDo) {
    EXPECT_EQ(Run({"--frobnicate"}), 2);
    EXPECT_EQ(Run({"--json", "--csv"}), 2);
    // A time bound that is not a time would compare as text and silently list nothing.
    for (const char* bound : {"yesterday", "2026-13-01", "2026-02-30", "2026-12-10T24:00", "10.12.2026"}) {
        EXPECT_EQ(Run({"--since", bound}), 2) << bound;
        EXPECT_NE(m_err.find(std::string("--since takes a UTC time")), std::string::npos) << m_err;
        EXPECT_TRUE(m_out.empty()) << bound;
    }
    EXPECT_EQ(Run({"--until", "soon"}), 2);
    // An empty bound, a limit of none, an operation the tool never records, a location that is no
    // location: each would list something other than what was asked.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"--since", ""},
                                                                               {"--until", ""},
                                                                               {"--limit", "0"},
                                                                               {"--limit", "-1"},
                                                                               {"--limit", "x"},
                                                                               {"--operation", "burn"},
                                                                               {"--reader", "zz"},
                                                                               {"--reader", "123456789"}}) {
        // Each refusal starts with "quillix-history: " and the option's name, and writes nothing
        // on standard output.
        EXPECT_EQ(Run(args), 2) << args[0] << " " << args[1];
        EXPECT_EQ(m_err.rfind("quillix-history: " + args[0], 0), 0u) << m_err;
        EXPECT_TRUE(m_out.empty()) << args[0] << " " << args[1];
    }
    // RunHistoryTool is called directly because Run would prepend the fixture's --db. A database
    // that does not exist ends with 1, not 2, and the message names the file.
    std::vector<std::string> missing = {"--db", m_dir.File("missing.db"), "--count"};
    EXPECT_EQ(RunHistoryTool(missing, m_out, m_err), 1);
    EXPECT_NE(m_err.find("missing.db"), std::string::npos) << m_err;
}

// --reader finds a reader by its location in any form the tool shows it; --count counts at most --limit.
TEST_F(HistoryToolTest, ReaderLocationsInEveryFormAndCountWithinTheLimit) {
    std::string error;
    auto store = HistoryStore::Open(m_db, error);
    ASSERT_TRUE(store) << error;
    OperationRecord record;
    record.time = "2026-12-10T10:00:00.000Z";
    record.tool = "cli";
    record.memory = "FLASH";
    record.bus = "USB";
    record.operation = "write";
    record.location = "00010001 0002000A";
    ASSERT_TRUE(store->Append(record, error)) << error;
    // The second value, 0002000A, matches in either case, with leading zeros dropped and with a 0x
    // prefix. The first value, 00010001, matches as well.
    for (const char* form : {"0002000A", "0002000a", "2000a", "0x0002000A", "0X2000A", "00010001", "10001"}) {
        EXPECT_EQ(Run({"--reader", form, "--count"}), 0) << form << ": " << m_err;
        EXPECT_EQ(m_out, "1\n") << form;
    }
    // Without leading zeros the two values are 10001 and 2000A, so 20001 matches neither and the
    // count is 0.
    EXPECT_EQ(Run({"--reader", "20001", "--count"}), 0) << m_err;
    EXPECT_EQ(m_out, "0\n");

    EXPECT_EQ(Run({"--count"}), 0) << m_err;
    EXPECT_EQ(m_out, "3\n");
    // Three records now exist, and the tool's count stops at the limit of 2, unlike
    // HistoryStore::Count, which ignores the limit.
    EXPECT_EQ(Run({"--count", "--limit", "2"}), 0) << m_err;
    EXPECT_EQ(m_out, "2\n");
}

// The version line goes to standard output and starts with the program's name and a space.
TEST_F(HistoryToolTest, VersionIsPrinted) {
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(m_out.rfind("quillix-history ", 0), 0u) << m_out;
}

} // namespace
