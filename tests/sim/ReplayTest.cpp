// The simulated library answering from a recording: each call gets the recorded answer when it is the
// next recorded call; the first that is not stops the replay, naming the call, and every later call
// fails. quillix-sim starts, checks, ends and shows replays.
#include "tests/sim/SimFixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace simtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Opens the reader, reads 4 EEPROM bytes, asks for a parent in the device tree, writes 2 bytes,
// closes: the calls of a small recording.
const char* const kRecording = R"(quillix-recording 1
# comment lines are skipped
session 2025-01-01 10:00:00 /vendor/libQdCRLib-vendor.so
call 1 QDOpenVrkUsbStor +0ms
  in 0 4
    00000000
  out 0 4
    00000000
  result 0x100
call 2 QDReadEeprom +3ms
  arg 0 0x100
  arg 1 0x4
  out 2 4
    DEADBEEF
  arg 3 0x4
  result 0x1
call 3 QdSimGetParentInst +0ms
  arg 0 0x10002
  out 1 4
    01000100
  result 0x1
call 4 QDWriteEeprom +1ms
  arg 0 0x100
  arg 1 0x2
  in 2 2
    1234
  arg 3 0x2
  result 0x1
call 5 QDClose +0ms
  arg 0 0x100
  result 0x1
)";

class ReplayTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        SimOk({"init", "none"});
    }

    void StartReplay(const std::string& text, const char* mode = nullptr) {
        std::ofstream(Scratch("recording.txt"), std::ios::binary) << text;
        if (mode)
            SimOk({"replay", mode, Scratch("recording.txt")});
        else
            SimOk({"replay", Scratch("recording.txt")});
    }

    // The recorded calls, made as recorded; `calls` of them.
    void CallAsRecorded(int calls, uint8_t second = 0x34) {
        std::array<uint8_t, 4> eeprom{};
        uint8_t written[2] = {0x12, second};
        uint32_t index = 0;
        if (calls >= 1)
            m_dev = Lib().QDOpenVrkUsbStor(&index);
        if (calls >= 2)
            m_read = Lib().QDReadEeprom(m_dev, 4, eeprom.data(), 4);
        m_eeprom = eeprom;
        if (calls >= 3)
            m_write = Lib().QDWriteEeprom(m_dev, 2, written, 2);
        if (calls >= 4)
            m_close = Lib().QDClose(m_dev);
    }

    RunResult Check() const { return Sim({"replay", "--check"}); }

    uint32_t m_dev = 0, m_read = 0, m_write = 0, m_close = 0;
    std::array<uint8_t, 4> m_eeprom{};
};

TEST_F(ReplayTest, EachCallGetsTheRecordedAnswerAndIsJournaledWithoutAReader) {
    StartReplay(kRecording);
    CallAsRecorded(4);
    EXPECT_EQ(m_dev, 0x100u);
    EXPECT_EQ(m_read, 1u);
    EXPECT_EQ(m_eeprom, (std::array<uint8_t, 4>{0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_EQ(m_write, 1u);
    EXPECT_EQ(m_close, 1u);
    EXPECT_THAT(JournalLines(),
                ElementsAre("QDOpenVrkUsbStor(&0x0) -> 0x100", "QDReadEeprom(0x4, buf[4], 0x4) -> 0x1",
                            "QDWriteEeprom(0x2, buf[2], 0x2) -> 0x1", "QDClose() -> 0x1"));
    RunResult check = Check();
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");
}

TEST_F(ReplayTest, DeviceTreeQuestionsAreAnsweredAtAnyTimeAndNeverStopTheReplay) {
    StartReplay(kRecording);
    uint32_t parent = 0;
    EXPECT_EQ(Lib().QdSimGetParentInst(0x10002, &parent), 1u); // before its place in the recording
    EXPECT_EQ(parent, 0x10001u);
    EXPECT_EQ(Lib().QdSimGetParentInst(0x30002, &parent), 0u); // never asked while recording
    CallAsRecorded(4);
    EXPECT_EQ(m_close, 1u);
    EXPECT_EQ(Lib().QdSimGetParentInst(0x10002, &parent), 1u);
    EXPECT_EQ(Check().status, 0);
    EXPECT_THAT(JournalLines(), testing::SizeIs(4));
}

struct MismatchCase {
    const char* name;
    int asRecorded; // recorded calls made first
    std::function<void()> wrongCall;
    const char* message;
};

TEST_F(ReplayTest, TheFirstCallThatDiffersStopsTheReplayAndEveryLaterCallFails) {
    std::array<uint8_t, 8> buffer{};
    const MismatchCase cases[] = {
        {"another entry", 0,
         [&] {
             uint8_t status[16];
             Lib().QDReadStatus(0x100, status, 16);
         },
         "replay stopped at call 1: the tool called QDReadStatus, the recording has QDOpenVrkUsbStor"},
        {"another number", 1, [&] { Lib().QDReadEeprom(0x100, 8, buffer.data(), 8); },
         "replay stopped at call 2: QDReadEeprom: argument 1 is 0x8, the recording has 0x4"},
        {"another byte written", 2,
         [&] {
             uint8_t written[2] = {0x12, 0x35};
             Lib().QDWriteEeprom(0x100, 2, written, 2);
         },
         "replay stopped at call 4: QDWriteEeprom: byte 0x1 of argument 2 is 0x35, the recording has 0x34"},
        {"a call after the last", 4, [&] { Lib().QDClose(0x100); },
         "replay stopped at call 6: the tool called QDClose after the last recorded call"},
    };
    for (const MismatchCase& c : cases) {
        StartReplay(kRecording);
        SimOk({"journal", "clear"});
        CallAsRecorded(c.asRecorded);
        c.wrongCall();
        // The next recorded call, made right, fails all the same.
        uint32_t index = 0;
        EXPECT_EQ(Lib().QDOpenVrkUsbStor(&index), 0u) << c.name;
        RunResult check = Check();
        EXPECT_EQ(check.status, 1) << c.name;
        EXPECT_THAT(check.out, HasSubstr(std::string(c.message) + "\n")) << c.name;
        EXPECT_THAT(JournalLines(), testing::Contains(c.message)) << c.name;
    }
}

TEST_F(ReplayTest, CheckListsTheRecordedCallsNotMade) {
    StartReplay(kRecording);
    CallAsRecorded(2);
    RunResult check = Check();
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "#4 QDWriteEeprom(0x2, buf[2], 0x2) -> 0x1\n#5 QDClose() -> 0x1\n");
    EXPECT_THAT(check.err, HasSubstr("2 recorded calls were not made"));
}

TEST_F(ReplayTest, LooseReplayTakesOtherInputsButNeverWritesBeyondABuffer) {
    StartReplay(kRecording, "--loose");
    CallAsRecorded(4, 0x99);
    EXPECT_EQ(m_write, 1u);
    EXPECT_EQ(m_close, 1u);
    EXPECT_EQ(Check().status, 0);

    StartReplay(kRecording, "--loose");
    CallAsRecorded(1);
    std::array<uint8_t, 2> small{};
    EXPECT_EQ(Lib().QDReadEeprom(m_dev, 2, small.data(), 2), 0u);
    EXPECT_EQ(small, (std::array<uint8_t, 2>{}));
    EXPECT_THAT(Check().out, HasSubstr("replay stopped at call 2: QDReadEeprom: argument 2 has room for 2 "
                                       "bytes, the recording wrote 4"));
}

TEST_F(ReplayTest, ReplayOffAnswersFromTheReadersAgain) {
    StartReplay(kRecording);
    SimOk({"replay", "off"});
    uint32_t index = 0;
    EXPECT_EQ(Lib().QDOpenVrkUsbStor(&index), 0u); // no reader in the state
    EXPECT_EQ(Check().status, 2);
}

// A new scene ends the replay: a write then reaches the new reader instead of being answered from the
// recording (which reported success and left the reader as it was). While a replay runs, show says so.
TEST_F(ReplayTest, InitEndsTheReplayAndShowTellsOfOne) {
    StartReplay(kRecording);
    EXPECT_THAT(Sim({"show"}).out, HasSubstr("replay: the library answers from the recording"));
    SimOk({"init", "eeprom-usb"});
    EXPECT_THAT(Sim({"show"}).out, ::testing::Not(HasSubstr("replay")));
    uint32_t index = 0;
    const uint32_t handle = Lib().QDOpenVrkUsbStor(&index);
    EXPECT_NE(handle, 0u) << "the new reader answers";
    EXPECT_EQ(Check().status, 2) << "no replay left to check";
}

TEST_F(ReplayTest, ShowPrintsARecordingInTheJournalsLayout) {
    std::ofstream(Scratch("recording.txt"), std::ios::binary) << kRecording;
    RunResult shown = Sim({"show", Scratch("recording.txt")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "session 2025-01-01 10:00:00 /vendor/libQdCRLib-vendor.so\n"
                         "#1 +0ms QDOpenVrkUsbStor(&0x0) -> 0x100\n"
                         "#2 +3ms QDReadEeprom(0x4, buf[4], 0x4) -> 0x1\n"
                         "#3 +0ms QdSimGetParentInst(0x10002, &0x10001) -> 0x1\n"
                         "#4 +1ms QDWriteEeprom(0x2, buf[2], 0x2) -> 0x1\n"
                         "#5 +0ms QDClose() -> 0x1\n");
}

TEST_F(ReplayTest, AMalformedRecordingIsRefusedWithItsLine) {
    const std::string call = "call 1 QDClose +0ms\n  arg 0 0x100\n";
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"quillix-recording 2\n", "line 1: not a recording of version 1"},
        {"quillix-recording 1\ncall 1 QDNoSuchEntry +0ms\n", "line 2: unknown entry QDNoSuchEntry"},
        {"quillix-recording 1\n" + call, "line 3: the call has no result line"},
        {"quillix-recording 1\ncall 1 QDClose +0ms\n  result 0x1\n",
         "line 3: argument 0 of QDClose is missing"},
        {"quillix-recording 1\ncall 1 QDReadLdo +0ms\n  arg 0 0x1\n  out 1 2\n    AB\n  arg 2 0x2\n",
         "line 5: 2 bytes expected, 1 found"},
        {"quillix-recording 1\n" + call + "  in 0 1\n", "line 4: argument 0 of QDClose cannot be \"in\""},
        {"quillix-recording 1\ncall 1 QDClose +0ms\n  arg\n",
         "line 3: \"arg\" without an argument number in a call of QDClose"},
        // What a recording that could not be written whole looks like: the disk filled in the middle of
        // a line, or calls were lost between two that were written.
        {"quillix-recording 1\n" + call + "  result 0x1",
         "the last line is cut off: the recording is incomplete"},
        {"quillix-recording 1\n" + call + "  result 0x1\ncall 5 QDClose +0ms\n  arg 0 0x100\n  result 0x1\n",
         "line 5: call 5 where call 2 was due: calls are missing"},
    };
    for (const Case& c : cases) {
        std::ofstream(Scratch("bad.txt"), std::ios::binary) << c.text;
        RunResult result = Sim({"replay", Scratch("bad.txt")});
        EXPECT_EQ(result.status, 2) << c.text;
        EXPECT_THAT(result.err, HasSubstr(c.error)) << c.text;
    }
    EXPECT_EQ(Check().status, 2); // nothing started
}

} // namespace
} // namespace simtest
