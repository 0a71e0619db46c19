// The interruption sweep: every write flow is first run once without faults to record its sequence of
// library calls; then, for every call of that sequence, it runs again from the same start state with
// that call failing, lying (writes), returning a flipped bit (reads) or with the reader gone after it.
// Each run must end in a success that left exactly the memory of the clean run, or in a failure with a
// result code; an EFUSE run never burns a fuse that the clean run did not burn.
#include "core/Broadcast.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "platform/FakeClock.h"
#include "platform/Text.h"
#include "sim/Entries.h"
#include "sim/Faults.h"
#include "sim/MemoryChip.h"
#include "sim/SimState.h"
#include "sim/StateFolder.h"
#include "tests/support/SimReader.h"
#include "tests/support/WriteFlows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Flow = testsupport::WriteFlow;

// What one run told its dialog.
class Outcome : public IResultDialog {
public:
    void PostMessage(uint32_t id, uintptr_t wParam, intptr_t) override {
        if (id == UM_FAIL && wParam != 0 && failure == 0)
            failure = static_cast<uint32_t>(wParam);
        if (id == UM_SUCCEED)
            succeeded = true;
    }
    uint32_t failure = 0;
    bool succeeded = false;
};

// One call of the recorded sequence: the reader it reached and the entry.
struct Call {
    size_t reader;
    std::string entry;
};

// One interruption: the kind of fault and where it strikes.
struct Point {
    const char* kind;
    size_t reader;
    std::string entry;
    uint32_t occurrence; // calls of `entry` on that reader before the one struck
    size_t index;        // position in the recorded sequence
};

struct Row {
    std::string flow;
    size_t calls = 0;
    size_t points = 0;
    size_t successes = 0;
    size_t failures = 0;
    size_t uncoded = 0;
    size_t corrupted = 0;
};

// The calls of the journal that reached a reader: "[N] NAME(...)". A call that reached none
// ("NAME(...)", a count or an open that found nothing) has no reader to fault.
std::vector<Call> JournalCalls(const std::string& folder, size_t& total) {
    std::vector<Call> calls;
    total = 0;
    std::ifstream journal(sim::JournalPath(folder));
    for (std::string line; std::getline(journal, line);) {
        ++total;
        if (line.rfind('[', 0) != 0)
            continue;
        size_t close = line.find(']');
        size_t open = line.find('(', close);
        if (close == std::string::npos || open == std::string::npos)
            continue;
        calls.push_back({std::stoul(line.substr(1, close - 1)), line.substr(close + 2, open - close - 2)});
    }
    return calls;
}

// Every point of the sequence: fail for every call, lie for writes, flip for reads, gone after every
// call.
std::vector<Point> PointsOf(const std::vector<Call>& sequence) {
    std::vector<Point> points;
    std::map<std::pair<size_t, std::string>, uint32_t> seen;
    for (size_t index = 0; index < sequence.size(); ++index) {
        const Call& call = sequence[index];
        const uint32_t occurrence = seen[{call.reader, call.entry}]++;
        const sim::EntryInfo* info = sim::FindEntry(call.entry);
        const unsigned flags = info ? info->flags : 0;
        points.push_back({"fail", call.reader, call.entry, occurrence, index});
        if (flags & kEntryWrites)
            points.push_back({"lie", call.reader, call.entry, occurrence, index});
        if (flags & kEntryReads)
            points.push_back({"flip", call.reader, call.entry, occurrence, index});
        points.push_back({"detach-after", call.reader, call.entry, occurrence, index});
    }
    return points;
}

sim::Fault FaultAt(const Point& point) {
    sim::Fault fault;
    fault.kind = point.kind;
    fault.entry = point.entry;
    if (std::string(point.kind) == "detach-after") {
        fault.count = point.occurrence + 1;
    } else {
        fault.count = 1;
        fault.after = point.occurrence;
    }
    return fault;
}

std::string Describe(const Point& point) {
    return platform::StrPrintf("%s [%zu] %s #%u (call %zu)", point.kind, point.reader, point.entry.c_str(),
                               point.occurrence + 1, point.index + 1);
}

// One flow on its own simulated reader: the start state is saved once and put back before every run.
class FlowRunner {
public:
    explicit FlowRunner(const Flow& flow) : m_flow(flow), m_sim(flow.preset) {
        flow.files(m_sim, m_config);
        g_pConfigIni = &m_config;
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_BusType = flow.bus;
        g_ProjectType = flow.kind;
        g_dwCustomizeUI = std::string(flow.preset) == "station" ? 5 : 0;
        m_folder = m_sim.StateDir() + "/";
        m_saved = m_sim.File("start-state/");
        fs::copy(m_folder, m_saved, fs::copy_options::recursive);
    }
    ~FlowRunner() {
        g_pMainDlg = nullptr;
        g_pConfigIni = nullptr;
        delete g_pIcTypeIni;
        g_pIcTypeIni = nullptr;
        g_BusType = USB;
        g_ProjectType = FLASH;
        g_dwCustomizeUI = 0;
        g_dwErrorCode = 0;
    }

    // Runs the flow from the start state with `fault` (none when null), the journal on when asked.
    // Returns what the dialog was told, the result and the memory afterwards.
    struct Result {
        uint32_t returned = 0;
        uint32_t failure = 0; // the first failure code the dialog was told
        bool succeeded = false;
        std::vector<uint8_t> memory;
    };
    Result Run(const Point* point, bool journal) {
        Restore();
        Result result;
        Outcome outcome;
        g_pMainDlg = &outcome;
        g_dwErrorCode = 0;
        std::unique_ptr<CDevTypeInfo> dev = m_flow.create();
        if (dev->LoadLib() && dev->LoadFun()) {
            m_flow.prepare(*dev);
            Configure(point, journal);
            result.returned = m_flow.run(*dev);
            dev->CloseSession();
        }
        dev.reset();
        g_pMainDlg = nullptr;
        result.failure = outcome.failure;
        result.succeeded = outcome.succeeded;
        result.memory = Memory();
        return result;
    }

    std::vector<uint8_t> StartMemory() {
        Restore();
        return Memory();
    }
    const std::string& Folder() const { return m_folder; }

private:
    void Restore() {
        fs::remove_all(m_folder);
        fs::copy(m_saved, m_folder, fs::copy_options::recursive);
    }
    void Configure(const Point* point, bool journal) {
        sim::SimState state(m_folder);
        ASSERT_TRUE(state.Ready()) << state.Error();
        state.Data().journal = journal;
        if (point)
            sim::SetFault(state.ReaderAt(point->reader), FaultAt(*point));
        state.Touch();
        ASSERT_TRUE(state.Commit());
    }
    // The memory of the flow's kind of every reader, one after the other, so that a write that went
    // to another reader shows too.
    std::vector<uint8_t> Memory() {
        sim::SimState state(m_folder);
        std::vector<uint8_t> all;
        for (size_t reader = 0; reader < state.Data().readers.size(); ++reader) {
            std::unique_ptr<sim::MemoryChip> chip = state.Chip(reader, m_flow.memory);
            std::vector<uint8_t> bytes(chip ? chip->Size() : 0);
            if (chip && !chip->Read(0, bytes.data(), static_cast<uint32_t>(bytes.size())))
                std::fill(bytes.begin(), bytes.end(), uint8_t{0xEE});
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }

    const Flow& m_flow;
    testsupport::SimReader m_sim;
    CIniFile m_config;
    std::string m_folder;
    std::string m_saved;
};

// Bits that changed from `start` in `now` but not in `allowed` (EFUSE bits change one way only).
bool BurnsMoreThan(const std::vector<uint8_t>& start, const std::vector<uint8_t>& now,
                   const std::vector<uint8_t>& allowed) {
    if (now.size() != start.size() || allowed.size() != start.size())
        return true;
    for (size_t i = 0; i < start.size(); ++i)
        if (((now[i] ^ start[i]) & ~(allowed[i] ^ start[i])) != 0)
            return true;
    return false;
}

// Where a run's memory first differs from the clean run's: " (byte N: X, clean Y)".
std::string FirstDifference(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& now) {
    if (clean.size() != now.size())
        return platform::StrPrintf(" (%zu bytes, clean %zu)", now.size(), clean.size());
    for (size_t i = 0; i < clean.size(); ++i)
        if (clean[i] != now[i])
            return platform::StrPrintf(" (byte %zu: %02X, clean %02X)", i, now[i], clean[i]);
    return {};
}

// Sweeps one flow: its row of the table, and a test failure naming the first findings.
void SweepFlow(const Flow& flow, std::vector<Row>& rows) {
    FlowRunner runner(flow);
    const std::vector<uint8_t> start = runner.StartMemory();

    FlowRunner::Result clean = runner.Run(nullptr, true);
    ASSERT_EQ(clean.returned, 1u) << flow.name << ": the clean run must succeed";
    ASSERT_TRUE(clean.succeeded) << flow.name;
    ASSERT_EQ(clean.failure, 0u) << flow.name;
    ASSERT_NE(clean.memory, start) << flow.name << ": the clean run must change the memory";
    Row row;
    const std::vector<Call> sequence = JournalCalls(runner.Folder(), row.calls);
    ASSERT_FALSE(sequence.empty());

    row.flow = flow.name;
    std::vector<std::string> findings;
    for (const Point& point : PointsOf(sequence)) {
        FlowRunner::Result run = runner.Run(&point, false);
        ++row.points;
        const bool success = run.returned == 1 && run.succeeded && run.failure == 0;
        const bool coded = run.returned != 1 && run.failure != 0 && !run.succeeded;
        // A fuse burnt that the image does not ask for is lost for good, whatever the run reported.
        const bool wrongFuse = flow.kind == EFUSE && BurnsMoreThan(start, run.memory, clean.memory);
        if ((success && run.memory != clean.memory) || wrongFuse) {
            ++row.corrupted;
            findings.push_back(
                (wrongFuse ? "fuse burnt that the image does not ask for at " : "silent corruption at ") +
                Describe(point) + FirstDifference(clean.memory, run.memory));
        } else if (success) {
            ++row.successes;
        } else if (coded) {
            ++row.failures;
        } else {
            ++row.uncoded;
            findings.push_back(platform::StrPrintf("no code at %s (returned %u, failure %u, success %d)",
                                                   Describe(point).c_str(), run.returned, run.failure,
                                                   run.succeeded ? 1 : 0));
        }
    }
    rows.push_back(row);
    std::string shown;
    for (size_t i = 0; i < findings.size() && i < 20; ++i)
        shown += "\n  " + findings[i];
    EXPECT_TRUE(findings.empty()) << flow.name << ": " << findings.size() << " findings" << shown;
}

// The table of the sweep, in Markdown, as bench/RESULTS.md keeps it.
void PrintTable(const std::vector<Row>& rows) {
    std::printf("\nInterruption sweep:\n| Flow | Calls | Points tried | Successes | Failures with a code | "
                "Failures without a code | Silent corruptions |\n|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu |\n", row.flow.c_str(), row.calls, row.points,
                    row.successes, row.failures, row.uncoded, row.corrupted);
}

// Each flow runs hundreds of times from a copied state folder, and the simulated library keeps its
// state in files: in memory, where the system has a memory file system, that takes seconds instead of
// minutes.
void UseMemoryTempFolder() {
#ifndef _WIN32
    if (fs::is_directory("/dev/shm"))
        setenv("TMPDIR", "/dev/shm", 1);
#endif
}

TEST(InterruptionSweep, EveryInterruptionEndsInTheImageOrACode) {
#ifdef _WIN32
    // The flows are the same code on both systems; under Wine, without a memory file system, the
    // sweep's thousands of state-folder copies would take many minutes.
    GTEST_SKIP() << "the interruption sweep runs in the Linux suite";
#endif
    UseMemoryTempFolder();
    platform::FakeClock clock;
    std::vector<Row> rows;
    for (const Flow& flow : testsupport::WriteFlows()) {
        SCOPED_TRACE(flow.name);
        SweepFlow(flow, rows);
    }
    PrintTable(rows);
}

} // namespace
