// The real tool on the command line against the simulated reader, with its history: what a run
// records, that a history which cannot be written never fails the run, that two processes sharing a
// history lose no record (also beside a process whose file dialog opens the history's files), and the
// backups before a write.
#include "history/HistoryStore.h"
#include "history/Sha256.h"
#include "tests/support/NativePath.h"
#include "tests/support/Process.h"
#include "tests/support/SimReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::ExitStatusFor;
using testsupport::RunResult;
using testsupport::SimReader;

namespace {

// Byte i is (i * step + 1) cut to 8 bits, so Pattern(4, 3) is 01 04 07 0A; longer patterns wrap
// past 255, which keeps images of any length free of long runs of one value.
std::string Pattern(size_t n, int step) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(i * step + 1);
    return bytes;
}

// Hex SHA-256 of the raw bytes, in the form the records keep in imageSha256 and dumpSha256.
std::string Sha256Of(const std::string& bytes) {
    return Sha256Hex({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// A program folder with the tool, an EEPROM-over-USB IC INI file and config.ini lines of the test.
class ToolFolder {
public:
    // config.ini names Chip.ini and appends the test's lines under the same [Quillix Config]
    // section, so a line such as History=0 takes effect; the tool binary is copied into the
    // folder, where it finds these files and the history.
    explicit ToolFolder(const std::string& configLines = "", const std::string& preset = "eeprom-usb")
        : m_sim(preset) {
        m_sim.Write("Chip.ini", "[Quillix Config]\nProject Type=EEPROM\nBus Type=USB\nIc Name=Chip E\n");
        m_sim.Write("config.ini", "[Quillix Config]\nIni Name=Chip.ini\n" + configLines);
        m_tool = testsupport::CopyInto(QUILLIX_BINARY, m_sim.Path());
    }

    // QUILLIX_SIM_DIR points the copied tool at this folder's simulated reader, so each folder has
    // its own reader even when two share one history.
    RunResult Run(const std::vector<std::string>& args) const {
        testsupport::RunOptions options;
        options.setEnvironment = {{"QUILLIX_SIM_DIR", m_sim.StateDir()}};
        return testsupport::RunProgram(m_tool, args, options);
    }

    // Reads the whole EEPROM through the simulator, not through the tool, so the check adds no
    // record to the history.
    std::string Memory() const {
        m_sim.MustSim("read 0 eeprom " + m_sim.File("memory.bin"));
        return m_sim.Read("memory.bin");
    }

    // With no path it opens the folder's history.db; when opening fails the expectation reports
    // the error and an empty list comes back, so the caller's size assertion fails instead of
    // using a null store.
    std::vector<OperationRecord> Records(const std::string& db = "") const {
        std::string error;
        auto store = HistoryStore::Open(db.empty() ? m_sim.File("history.db") : db, error, true);
        EXPECT_TRUE(store) << error;
        return store ? store->Query({}, error) : std::vector<OperationRecord>{};
    }

    SimReader m_sim;
    std::string m_tool;
};

// The image is named relative to the folder, yet the record holds its full path; result 0 is a run
// that succeeded.
TEST(HistoryCommandLine, WriteAddsOneRecordWithTheImageAndItsHash) {
    ToolFolder tool;
    const std::string image = Pattern(128, 3);
    tool.m_sim.Write("image.bin", image);
    RunResult write = tool.Run({"-w", "image.bin"});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.err, "");

    std::vector<OperationRecord> records = tool.Records();
    ASSERT_EQ(records.size(), 1u);
    const OperationRecord& r = records[0];
    EXPECT_EQ(r.tool, "cli");
    EXPECT_EQ(r.operation, "write");
    EXPECT_EQ(r.memory, "EEPROM");
    EXPECT_EQ(r.bus, "USB");
    EXPECT_EQ(r.icName, "Chip E");
    EXPECT_EQ(r.icIni, "Chip.ini");
    EXPECT_EQ(r.imagePath, tool.m_sim.File("image.bin"));
    EXPECT_EQ(r.imageSha256, Sha256Of(image));
    EXPECT_EQ(r.result, 0u);
    EXPECT_NE(r.location, "");
    // 2026-12-10T13:57:34.123Z
    ASSERT_EQ(r.time.size(), 24u) << r.time;
    EXPECT_EQ(r.time[10], 'T');
    EXPECT_EQ(r.time[19], '.');
    EXPECT_EQ(r.time.back(), 'Z');
}

TEST(HistoryCommandLine, DumpRecordsItsPathAndTheHashOfTheMemory) {
    ToolFolder tool;
    // The dump path is absolute, so the record's dumpPath can be compared with it directly.
    RunResult read = tool.Run({"-r", tool.m_sim.File("dump.bin")});
    ASSERT_EQ(read.status, 0) << read.err;
    std::vector<OperationRecord> records = tool.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].operation, "read");
    EXPECT_EQ(records[0].dumpPath, tool.m_sim.File("dump.bin"));
    EXPECT_EQ(records[0].dumpSha256, Sha256Of(tool.m_sim.Read("dump.bin")));
}

// Both cases create a regular file named "file": in the second it makes file/dump.bin impossible,
// because its parent is not a folder; in the first it does no harm. Either way the failed run
// still leaves one record, with no dump path, hash or vid.
TEST(HistoryCommandLine, FailedDumpNamesNoFile) {
    struct Case {
        const char* name;
        const char* preset;
        const char* dump;
    } cases[] = {
        {"no reader", "none", "dump.bin"},
        {"dump that cannot be written", "eeprom-usb", "file/dump.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolFolder tool("", c.preset);
        tool.m_sim.Write("file", "not a folder");
        RunResult read = tool.Run({"-r", tool.m_sim.File(testsupport::NativePath(c.dump))});
        ASSERT_NE(read.status, 0) << read.err;
        EXPECT_FALSE(std::filesystem::exists(tool.m_sim.File(testsupport::NativePath(c.dump))));
        std::vector<OperationRecord> records = tool.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records[0].result, 0u);
        EXPECT_EQ(records[0].dumpPath, "");
        EXPECT_EQ(records[0].dumpSha256, "");
        EXPECT_EQ(records[0].vid, std::nullopt);
    }
}

TEST(HistoryCommandLine, FailingRunRecordsItsCode) {
    ToolFolder tool("", "none");
    tool.m_sim.Write("image.bin", Pattern(128, 1));
    RunResult write = tool.Run({"-w", "image.bin"});
    // The record's result carries the same code as the exit status.
    ASSERT_EQ(write.status, ExitStatusFor(21, 41511)) << write.err;
    std::vector<OperationRecord> records = tool.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].result, 41511u);
}

TEST(HistoryCommandLine, HistoryThatCannotBeWrittenNeverFailsTheRunAndSaysSoOnce) {
    // The history path lies under a regular file, so the history can never be created; the write
    // must still succeed and fill the memory.
    ToolFolder tool("History File=file/history.db\n");
    tool.m_sim.Write("file", "not a folder");
    const std::string image = Pattern(128, 5);
    tool.m_sim.Write("image.bin", image);
    RunResult write = tool.Run({"-w", "image.bin"});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(tool.Memory().substr(0, image.size()), image);
    // After the first "history" in stderr, the search starts at the end of that line; if no
    // newline follows, find returns npos for both and the check passes.
    size_t first = write.err.find("history");
    ASSERT_NE(first, std::string::npos) << write.err;
    EXPECT_EQ(write.err.find("history", write.err.find('\n', first)), std::string::npos)
        << "said more than once: " << write.err;
}

TEST(HistoryCommandLine, HistoryZeroRecordsNothing) {
    // History=0 turns recording off, so not even the database file is created.
    ToolFolder tool("History=0\n");
    RunResult read = tool.Run({"-r", tool.m_sim.File("dump.bin")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_FALSE(std::filesystem::exists(tool.m_sim.File("history.db")));
}

TEST(HistoryCommandLine, TwoProcessesSharingOneHistoryLoseNoRecord) {
    testsupport::TempDir shared;
    const std::string db = shared.File("history.db");
    // Each folder has its own tool and reader, but both name one absolute database path, so the
    // two threads' runs compete for that single file; 8 reads each must give 16 records.
    ToolFolder a("History File=" + db + "\n");
    ToolFolder b("History File=" + db + "\n");
    constexpr int kRuns = 8;
    auto runs = [](const ToolFolder& tool, std::vector<int>& statuses) {
        for (int i = 0; i < kRuns; ++i)
            statuses.push_back(tool.Run({"-r", tool.m_sim.File("dump.bin")}).status);
    };
    std::vector<int> statusA, statusB;
    std::thread first(runs, std::cref(a), std::ref(statusA));
    std::thread second(runs, std::cref(b), std::ref(statusB));
    first.join();
    second.join();
    EXPECT_EQ(statusA, std::vector<int>(kRuns, 0));
    EXPECT_EQ(statusB, std::vector<int>(kRuns, 0));
    EXPECT_EQ(a.Records(db).size(), 2u * kRuns);
}

// The dialogs' process keeps the history for its run, and its file dialog opens and closes the
// database's files between the records; command-line runs write beside it. Each record of both stays,
// and every serial check finds what was written.
TEST(HistoryCommandLine, AHistoryOpenBesideAFileDialogLosesNoRecord) {
    ToolFolder tool;
    const std::string db = tool.m_sim.File("history.db");
    const std::string ready = tool.m_sim.File("dialog-ready");
    const std::string stop = tool.m_sim.File("dialog-stop");
    // The dialog process gets the database, a ready marker, a stop marker and a serial, and prints
    // the number of records it wrote on stdout.
    RunResult dialog;
    std::thread dialogProcess([&] {
        dialog = testsupport::RunProgram(HISTORY_DIALOG_PROCESS, {db, ready, stop, "SN-D"});
    });
    // Its first record written, the dialog process has opened the files once; waits at most 60 s.
    for (int waited = 0; !std::filesystem::exists(ready) && waited < 6000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    constexpr int kRuns = 8;
    std::vector<int> statuses;
    for (int i = 0; i < kRuns; ++i)
        statuses.push_back(tool.Run({"-r", tool.m_sim.File("dump.bin")}).status);
    // Creating the stop file ends the dialog process's loop; it exits only after the command-line
    // runs, so its rounds overlap them.
    std::ofstream(stop).close();
    dialogProcess.join();
    EXPECT_EQ(statuses, std::vector<int>(kRuns, 0));
    ASSERT_EQ(dialog.status, 0) << dialog.err;
    const int rounds = std::stoi(dialog.out);
    std::vector<OperationRecord> records = tool.Records();
    int fromDialog = 0, fromCommandLine = 0;
    // Any record not written by the command-line tool is counted as the dialog process's.
    for (const OperationRecord& r : records)
        (r.tool == "cli" ? fromCommandLine : fromDialog)++;
    EXPECT_EQ(fromCommandLine, kRuns);
    EXPECT_EQ(fromDialog, rounds);
}

// The backup holds all that the write overwrites: the EEPROM's 511-byte block, not only the 128 bytes
// a dump holds; written back, it restores the memory.
TEST(HistoryCommandLine, BackupIsTheMemoryBeforeTheWrite) {
    // The backup folder is relative to the program folder, as the prefix check below shows; the
    // first read makes the first of the three records.
    ToolFolder tool("Backup Folder=backups\n");
    // A read takes no backup.
    ASSERT_EQ(tool.Run({"-r", tool.m_sim.File("dump.bin")}).status, 0);
    // The first 128 bytes stay, and 383 pattern bytes fill the rest of the 511-byte block, so a
    // backup holding only a dump's 128 bytes would not match.
    tool.m_sim.Write("filled.bin", tool.Memory().substr(0, 128) + Pattern(383, 5));
    tool.m_sim.MustSim("write 0 eeprom " + tool.m_sim.File("filled.bin"));
    const std::string before = tool.Memory().substr(0, 511);
    tool.m_sim.Write("image.bin", Pattern(128, 7));
    RunResult write = tool.Run({"-w", "image.bin"});
    ASSERT_EQ(write.status, 0) << write.err;
    // Without a change made by the write, restoring the backup below would prove nothing.
    ASSERT_NE(tool.Memory().substr(0, 511), before);

    std::vector<OperationRecord> records = tool.Records();
    ASSERT_EQ(records.size(), 3u);
    // Dropping the read leaves backup then write, in that order.
    records.erase(records.begin());
    EXPECT_EQ(records[0].operation, "backup");
    EXPECT_EQ(records[0].result, 0u);
    EXPECT_EQ(records[1].operation, "write");
    const std::string& backup = records[0].dumpPath;
    EXPECT_EQ(backup.rfind(tool.m_sim.File(testsupport::NativePath("backups/")), 0), 0u) << backup;
    // The IC name "Chip E" appears with its space made an underscore.
    EXPECT_TRUE(backup.ends_with("-Chip_E-EEPROM.bin")) << backup;
    EXPECT_EQ(testsupport::ReadFileBytes(backup), before);
    EXPECT_EQ(records[0].dumpSha256, Sha256Of(before));

    // Writing the backup file as an image must bring back all 511 bytes the write had overwritten.
    ASSERT_EQ(tool.Run({"-w", backup}).status, 0);
    EXPECT_EQ(tool.Memory().substr(0, 511), before);
}

TEST(HistoryCommandLine, FailingBackupLeavesTheMemoryUntouched) {
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{"-w", "image.bin"}}, {{"-e"}}, {{"-c"}}};
    for (const Case& c : cases) {
        // The backup folder lies under a regular file, so no backup can be written.
        ToolFolder tool("Backup Folder=file/backups\n");
        tool.m_sim.Write("file", "not a folder");
        tool.m_sim.Write("image.bin", Pattern(128, 9));
        const std::string before = tool.Memory();
        // With the journal on, the simulator logs calls; no QDWriteEeprom entry means no write
        // ever reached the reader.
        tool.m_sim.MustSim("journal on");
        RunResult run = tool.Run(c.args);
        EXPECT_EQ(run.status, ExitStatusFor(41, 41531)) << c.args[0] << ": " << run.err;
        EXPECT_EQ(tool.m_sim.JournalOf("QDWriteEeprom"), std::vector<std::string>{}) << c.args[0];
        EXPECT_EQ(tool.Memory(), before) << c.args[0];
        std::vector<OperationRecord> records = tool.Records();
        ASSERT_FALSE(records.empty()) << c.args[0];
        EXPECT_EQ(records[0].operation, "backup");
        // The first record is the failed backup, with the same code as the exit status and no file
        // named.
        EXPECT_EQ(records[0].result, 41531u);
        EXPECT_EQ(records[0].dumpPath, "") << c.args[0];
    }
}

TEST(HistoryCommandLine, HistoryToolListsWhatTheRunsRecorded) {
    ToolFolder tool;
    ASSERT_EQ(tool.Run({"-r", tool.m_sim.File("dump.bin")}).status, 0);
    // The history tool is copied beside the folder's history.db and run with no --db, and it must
    // count the one read recorded there.
    std::string history = testsupport::CopyInto(QUILLIX_HISTORY_BINARY, tool.m_sim.Path());
    RunResult count = testsupport::RunProgram(history, {"--count"});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_EQ(count.out, testsupport::PlatformText("1\n"));
}

} // namespace
