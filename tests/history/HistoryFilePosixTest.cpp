// The history file is Quillix's own, on any file system and for any user: a database the user may only
// read is listed, a pipe or device is refused at once, and another program's database is left alone.
#include "history/HistoryStore.h"
#include "tests/support/AsUserPosix.h"
#include "tests/support/TempDir.h"
#include "tools/history/HistoryTool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using testsupport::TempDir;

namespace {

// A database with one record whose serial is SN1.
void FillHistory(const std::string& path) {
    std::string error;
    auto store = HistoryStore::Open(path, error);
    ASSERT_TRUE(store) << error;
    OperationRecord record;
    record.time = "2026-12-10T08:00:00.000Z";
    record.tool = "cli";
    record.memory = "EEPROM";
    record.bus = "USB";
    record.operation = "read";
    record.serial = "SN1";
    ASSERT_TRUE(store->Append(record, error)) << error;
}

// The status of quillix-history in a child process that is ended after 10 seconds; -1 when it was.
int HistoryToolStatus(const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        std::string out, err;
        _exit(RunHistoryTool(args, out, err));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(HistoryFile, ADatabaseTheUserMayOnlyReadIsListed) {
    TempDir dir;
    const std::string db = dir.File("history.db");
    FillHistory(db);
    // The last connection has gone: no log or shared-memory file is left for a reader to use.
    ASSERT_FALSE(std::filesystem::exists(db + "-wal"));
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(db.c_str(), 0644), 0);
    std::string listed;
    const std::optional<bool> read = testsupport::RunAsUser([&] {
        std::string out, err;
        const int status = RunHistoryTool({"--db", db, "--serial", "SN1", "--count"}, out, err);
        if (status != 0 || out != "1\n")
            std::fprintf(stderr, "status %d: %s%s", status, out.c_str(), err.c_str());
        return status == 0 && out == "1\n";
    });
    ASSERT_TRUE(read.has_value()) << "privileges could not be dropped";
    EXPECT_TRUE(*read);
    EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(db + "-shm"));
}

TEST(HistoryFile, APipeOrDeviceIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.Path()}) {
        EXPECT_EQ(HistoryToolStatus({"--db", path}), 1) << path;
        EXPECT_EQ(HistoryToolStatus({"--db", path, "--count"}), 1) << path;
    }
}

// Where the settings name a device, a pipe, a folder or another program's database, the store is not
// opened, and nothing is made beside the file or in it.
TEST(HistoryFile, OnlyAQuillixHistoryOrANewFileIsWritten) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string foreign = dir.File("foreign.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string before = testsupport::ReadFileBytes(foreign);
    const std::string text = dir.File("notes.txt");
    std::ofstream(text) << "not a database\n";
    for (const std::string& path : {fifo, foreign, text, dir.Path()}) {
        std::string error;
        EXPECT_EQ(HistoryStore::Open(path, error), nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(path + suffix)) << path << suffix;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(foreign), before);
    EXPECT_EQ(testsupport::ReadFileBytes(text), "not a database\n");

    // An empty file is a new history; a history is opened again.
    const std::string empty = dir.File("empty.db");
    std::ofstream(empty).close();
    std::string error;
    EXPECT_NE(HistoryStore::Open(empty, error), nullptr) << error;
    EXPECT_NE(HistoryStore::Open(empty, error), nullptr) << error;
}

} // namespace
