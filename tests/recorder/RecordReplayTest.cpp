// Record a run, replay it: each write flow runs once with the recording library in front of the
// simulated reader, then again over a fresh simulator that answers from the recording. Both runs
// return the same, tell their dialog the same and leave the same journal (the replay reaches no
// reader, so its lines name none). The tool on the command line gives the same exit statuses and the
// same dump; a recording edited to answer otherwise is caught as the simulator's own fault is.
#include "core/Broadcast.h"
#include "device/VrkLibExternalUse.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "platform/FakeClock.h"
#include "recorder/Recorder.h"
#include "tests/recorder/RecorderFixture.h"
#include "tests/support/NativePath.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/RecordingDialog.h"
#include "tests/support/WriteFlows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using recordertest::EepromImage;
using recordertest::PutEepromTool;
using recordertest::RecordingFolder;
using testsupport::SimReader;
using testsupport::WriteFlow;

namespace {

// Journal lines without the reader they reached: a replay reaches none.
std::vector<std::string> WithoutReaders(const std::vector<std::string>& journal) {
    std::vector<std::string> lines;
    for (const std::string& line : journal)
        lines.push_back(line.rfind('[', 0) == 0 ? line.substr(line.find("] ") + 2) : line);
    return lines;
}

// A folder whose simulator answers from `recording`, with nothing else in its state.
class ReplayFolder : public SimReader {
public:
    explicit ReplayFolder(const std::string& recording) : SimReader("none") {
        MustSim("replay " + recording);
    }
    int Check() const { return Sim("replay --check"); }
};

struct FlowRun {
    uint32_t returned = 0;
    std::vector<std::string> messages;
    std::vector<std::string> journal;
};

class RecordReplay : public testing::TestWithParam<WriteFlow> {
protected:
    // Runs the flow on the reader library of `folder`, as the worker would.
    FlowRun Run(SimReader& folder) {
        const WriteFlow& flow = GetParam();
        testsupport::ResetProcessGlobals();
        CIniFile config;
        flow.files(folder, config);
        g_pConfigIni = &config;
        g_pIcTypeIni = new CIcTypeIni();
        g_pIcTypeIni->ListIniFiles();
        g_pIcTypeIni->LoadIcIni();
        g_BusType = flow.bus;
        g_ProjectType = flow.kind;
        g_dwCustomizeUI = std::string(flow.preset) == "station" ? 5 : 0;
        testsupport::RecordingDialog dialog;
        g_pMainDlg = &dialog;
        folder.MustSim("journal on");
        FlowRun run;
        std::unique_ptr<CDevTypeInfo> dev = flow.create();
        EXPECT_EQ(dev->LoadLib(), 1u);
        EXPECT_EQ(dev->LoadFun(), 1u);
        if (dev->IsBound()) {
            flow.prepare(*dev);
            run.returned = flow.run(*dev);
            dev->CloseSession();
        }
        dev.reset();
        run.messages = dialog.Texts();
        run.journal = WithoutReaders(folder.Journal());
        testsupport::ResetProcessGlobals();
        return run;
    }

    testsupport::ProcessGlobals m_globals;
    platform::FakeClock m_clock;
};

TEST_P(RecordReplay, TheReplayReturnsTellsAndJournalsTheSame) {
    RecordingFolder record(GetParam().preset);
    const FlowRun recorded = Run(record);
    ASSERT_EQ(recorded.returned, 1u) << "the recorded run succeeds";
    ASSERT_FALSE(recorded.journal.empty());

    ReplayFolder replay(record.RecordingPath());
    const FlowRun replayed = Run(replay);
    EXPECT_EQ(replayed.returned, recorded.returned);
    EXPECT_EQ(replayed.messages, recorded.messages);
    EXPECT_EQ(replayed.journal, recorded.journal);
    EXPECT_EQ(replay.Check(), 0) << replay.MustSim("journal show");
}

INSTANTIATE_TEST_SUITE_P(EveryWriteFlow, RecordReplay, testing::ValuesIn(testsupport::WriteFlows()),
                         [](const testing::TestParamInfo<WriteFlow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A write, then a dump: their exit statuses, the dump, and the journal.
struct ToolRuns {
    std::vector<int> statuses;
    std::string dump;
    std::vector<std::string> journal;
};

ToolRuns WriteAndDump(const SimReader& folder) {
    const std::string tool = PutEepromTool(folder);
    folder.MustSim("journal on");
    ToolRuns runs;
    runs.statuses.push_back(testsupport::RunProgram(tool, {"-w", "image.bin"}).status);
    runs.statuses.push_back(
        testsupport::RunProgram(tool, {"-r", testsupport::NativePath(folder.File("dump.bin"))}).status);
    runs.dump = folder.Read("dump.bin");
    runs.journal = WithoutReaders(folder.Journal());
    return runs;
}

TEST(RecordReplayCommandLine, TheReplayedRunsExitTheSameAndDumpTheSame) {
    RecordingFolder record("eeprom-usb");
    const ToolRuns recorded = WriteAndDump(record);
    ASSERT_EQ(recorded.statuses, (std::vector<int>{0, 0}));
    ASSERT_EQ(recorded.dump, EepromImage());

    ReplayFolder replay(record.RecordingPath());
    const ToolRuns replayed = WriteAndDump(replay);
    EXPECT_EQ(replayed.statuses, recorded.statuses);
    EXPECT_EQ(replayed.dump, recorded.dump);
    EXPECT_EQ(replayed.journal, recorded.journal);
    EXPECT_EQ(replay.Check(), 0);
}

// The lines of a recording, and the line where the n-th call (from 0) of `entry` starts.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t CallLine(const std::vector<std::string>& lines, const std::string& entry, size_t n) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("call ", 0) == 0 && lines[i].find(" " + entry + " ") != std::string::npos &&
            n-- == 0)
            return i;
    ADD_FAILURE() << "no such call of " << entry;
    return lines.size();
}

size_t CallsOf(const std::vector<std::string>& lines, const std::string& entry) {
    size_t calls = 0;
    for (const std::string& line : lines)
        calls += line.rfind("call ", 0) == 0 && line.find(" " + entry + " ") != std::string::npos;
    return calls;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The first write answers 0.
std::string FailFirstWrite(std::vector<std::string> lines) {
    for (size_t i = CallLine(lines, "QDWriteEeprom", 0); i < lines.size(); ++i)
        if (lines[i] == "  result 0x1") {
            lines[i] = "  result 0x0";
            break;
        }
    return Joined(lines);
}

// The last read of the write (its verification) comes back with bit 0 of its middle byte flipped, as
// the simulator's flip fault does it.
std::string FlipLastRead(std::vector<std::string> lines) {
    size_t i = CallLine(lines, "QDReadEeprom", CallsOf(lines, "QDReadEeprom") - 1);
    while (i < lines.size() && lines[i].rfind("  out ", 0) != 0)
        ++i;
    const size_t size = std::stoul(lines[i].substr(lines[i].rfind(' ') + 1));
    std::string& hex = lines[i + 1 + size / 2 / 32];
    char& digit = hex[4 + (size / 2 % 32) * 2 + 1];
    const int value = std::stoi(std::string(1, digit), nullptr, 16) ^ 1;
    digit = "0123456789ABCDEF"[value];
    return Joined(lines);
}

TEST(RecordReplayCommandLine, AnEditedAnswerIsCaughtAsTheSimulatorsOwnFault) {
    RecordingFolder record("eeprom-usb");
    const std::string tool = PutEepromTool(record);
    ASSERT_EQ(testsupport::RunProgram(tool, {"-w", "image.bin"}).status, 0);
    const std::vector<std::string> recording = Lines(record.Recording());
    const size_t reads = CallsOf(recording, "QDReadEeprom");

    struct Case {
        const char* name;
        std::string edited;
        std::string fault; // the same answer from the simulator itself
    } cases[] = {
        {"a failed write", FailFirstWrite(recording), "fault 0 fail QDWriteEeprom 1000"},
        {"a flipped read", FlipLastRead(recording),
         "fault 0 flip QDReadEeprom 1000 " + std::to_string(reads - 1)},
    };
    for (const Case& c : cases) {
        int replayed = 0, simulated = 0;
        {
            record.Write("edited.txt", c.edited);
            ReplayFolder replay(record.File("edited.txt"));
            replayed = testsupport::RunProgram(PutEepromTool(replay), {"-w", "image.bin"}).status;
        }
        {
            SimReader live("eeprom-usb");
            const std::string liveTool = PutEepromTool(live);
            live.MustSim(c.fault);
            simulated = testsupport::RunProgram(liveTool, {"-w", "image.bin"}).status;
        }
        EXPECT_NE(simulated, 0) << c.name;
        EXPECT_EQ(replayed, simulated) << c.name;
    }
}

// Each run of the tool takes the next recorded session: a run whose vendor's library was missing ended
// with 41501 and replays so, and the run after it still gets its own calls.
TEST(RecordReplayCommandLine, ARunThatCouldNotLoadTheVendorsLibraryReplaysAsSuch) {
    RecordingFolder record("eeprom-usb", "-");
    const std::string tool = PutEepromTool(record);
    const std::string dump = testsupport::NativePath(record.File("d.bin"));
    std::vector<int> recorded = {testsupport::RunProgram(tool, {"-r", dump}).status};
    ASSERT_TRUE(testsupport::LinkOrCopy(SimReader::DistDir() + CVrkLibExternalUse::kLibraryFileName,
                                        record.File(recorder::kVendorLibraryName)));
    recorded.push_back(testsupport::RunProgram(tool, {"-r", dump}).status);
    ASSERT_EQ(recorded, (std::vector<int>{testsupport::ExitStatusFor(11, 41501), 0}));
    EXPECT_THAT(record.MustSim("show " + record.RecordingPath()), testing::HasSubstr("(every entry fails)"));

    ReplayFolder replay(record.RecordingPath());
    const std::string replayTool = PutEepromTool(replay);
    const std::string replayDump = testsupport::NativePath(replay.File("d.bin"));
    std::vector<int> replayed;
    for (size_t run = 0; run < recorded.size(); ++run)
        replayed.push_back(testsupport::RunProgram(replayTool, {"-r", replayDump}).status);
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(replay.Check(), 0);
}

// A run that leaves the recording only at the calls whose result the tool does not look at (the closing
// QDClose of a recording cut before it) still ends as the tool sees it, but says on standard error
// where the replay stopped, and --check fails.
TEST(RecordReplayCommandLine, ARunThatLeavesTheRecordingSaysSo) {
    RecordingFolder record("eeprom-usb");
    const std::string tool = PutEepromTool(record);
    ASSERT_EQ(testsupport::RunProgram(tool, {"-r", testsupport::NativePath(record.File("d.bin"))}).status, 0);
    std::vector<std::string> lines = Lines(record.Recording());
    const size_t close = CallLine(lines, "QDClose", CallsOf(lines, "QDClose") - 1);
    const std::string number = lines[close].substr(5, lines[close].find(' ', 5) - 5);
    lines.resize(close);
    record.Write("cut.txt", Joined(lines));

    ReplayFolder replay(record.File("cut.txt"));
    const testsupport::RunResult run =
        testsupport::RunProgram(PutEepromTool(replay), {"-r", testsupport::NativePath(replay.File("d.bin"))});
    EXPECT_THAT(run.err, testing::HasSubstr("quillix-sim replay stopped at call " + number +
                                            ": the tool called QDClose after the last recorded call"));
    EXPECT_EQ(replay.Check(), 1);
}

} // namespace
