/*
 * Drives the three-socket station dialog on the simulator. Start sets Flash HoldInfo to 0 and the
 * retry count to 1 in the INI, and writes each socket's firmware file from the image its reader
 * holds. It stores each socket's path and serial number in the configuration, runs scene commands
 * and shows the dialog once its message has left N/A. StationFileDialogs answers the open and save
 * dialogs while the fixture lives. Tests press buttons, post detections and inject simulator
 * faults, then check the message, the three statuses, the enabled controls, the serial numbers
 * read back from each reader and the files saved and loaded.
 */
#include "ui/update/PatchPkgDlg5.h"
#include "core/Broadcast.h"
#include "core/HistoryNote.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "history/OperationRecord.h"
#include "model/ConfigIni.h"
#include "model/Messages.h"
#include "tests/ui/UpdateDlgFixture.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>

using uitest::PumpUntil;

namespace {

using Dlg = CPatchPkgDlg5;

constexpr const char* kReadyMessage = "Device is detect and ready to start update firmware.";
constexpr const char* kNotFullReady = "3 card reader devices not full ready, please check.";

// Answers open and save dialogs with queued paths and records what they were asked.
class StationFileDialogs : public IFileDialogs {
public:
    // Installs itself as the file-dialog provider and keeps the provider it replaced, which the
    // destructor puts back, so the fake is active exactly while the fixture lives.
    StationFileDialogs() { m_previous = SetFileDialogs(this); }
    ~StationFileDialogs() override { SetFileDialogs(m_previous); }
    std::optional<std::string> GetOpenFileName(QWidget*, const OpenFileRequest& request) override {
        return Next(request);
    }
    std::optional<std::string> GetSaveFileName(QWidget*, const OpenFileRequest& request) override {
        return Next(request);
    }
    std::deque<std::string> paths;
    std::vector<OpenFileRequest> requests;

private:
    // Every request is recorded even when no path is queued. With an empty queue the call returns
    // no path, and queued paths are handed out in the order they were pushed.
    std::optional<std::string> Next(const OpenFileRequest& request) {
        requests.push_back(request);
        if (paths.empty())
            return std::nullopt;
        std::string path = paths.front();
        paths.pop_front();
        return path;
    }
    IFileDialogs* m_previous;
};

// The station with the simulator's three sockets; each socket's firmware is the image its reader holds.
class PatchPkgDlg5Test : public UpdateDlgFixture {
protected:
    // `scene` runs before the dialog starts; `cfFile` replaces the CF socket's firmware file name.
    void Start(const std::vector<std::string>& scene = {}, const std::string& cfFile = "cf.bin") {
        // The station writes each socket's serial number: the reader's own must not be held, and one
        // attempt per socket keeps a failure at its socket.
        Prepare("station", 5, "", [](std::string& ini) {
            // The lengths 16 and 18 are those of the searched entries, so only the digit after the
            // equals sign changes.
            ini.replace(ini.find("Flash HoldInfo=1"), 16, "Flash HoldInfo=0");
            ini.replace(ini.find("Flash RetryCount=2"), 18, "Flash RetryCount=1");
        });
        const std::array<std::string, 3> files = {"sd1.bin", cfFile, "sd2.bin"};
        const char* sections[] = {"SD1", "CF", "SD2"};
        for (int socket = 0; socket < 3; ++socket) {
            m_paths[socket] = Sim().File(files[socket]);
            // missing.bin gets a path but no file, which sets up a socket whose firmware is not
            // available.
            if (files[socket] != "missing.bin")
                FirmwareFromReader(files[socket], socket);
            g_pConfigIni->SetEntry(sections[socket], "FW Path", m_paths[socket]);
            g_pConfigIni->SetEntry(sections[socket], "SN", "SN" + std::to_string(socket + 1));
        }
        // Scene commands run before the dialog is shown, so its first detection already sees the
        // changed sockets.
        for (const std::string& command : scene)
            Sim().MustSim(command);
        Show<CPatchPkgDlg5>(&g_pPatchPkgDlg5);
        // Waits until the message is no longer N/A before any test reads the statuses.
        ASSERT_TRUE(PumpUntil([&] { return Message() != "N/A"; }));
        uitest::PumpPending();
    }
    std::string Message() { return Text(Dlg::IDC_MESSAGE); }
    std::array<std::string, 3> Statuses() {
        // Status controls have consecutive ids, one per socket, while the serial, path and browse
        // controls of neighbouring sockets are three ids apart.
        return {Text(Dlg::IDC_STATUS), Text(Dlg::IDC_STATUS + 1), Text(Dlg::IDC_STATUS + 2)};
    }
    void WaitForMessage(const std::string& prefix) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        ASSERT_TRUE(PumpUntil([&] { return Message().rfind(prefix, 0) == 0; })) << Message();
        uitest::PumpPending();
    }
    // Waits until the update that Start began has ended: a detection after it may already have
    // replaced the final message and statuses.
    void WaitForUpdateEnd() {
        ASSERT_TRUE(PumpUntil([&] { return static_cast<Dlg*>(m_dlg.get())->m_bBusy == 0; }));
        uitest::PumpPending();
    }
    void TypeSerial(int socket, const std::string& text) {
        auto* edit = Control<QLineEdit>(Dlg::IDC_SERIAL + 3 * socket);
        edit->setText(QString::fromStdString(text));
        // setText does not emit textEdited, so the signal is sent by hand to reach the dialog as
        // typing would.
        emit edit->textEdited(edit->text());
    }
    // Reads the reader's flash into after.bin and parses it as a download image; this replaces
    // whatever download image the device information held before.
    std::string SerialOnReader(int reader) {
        FirmwareFromReader("after.bin", reader);
        std::string image = Sim().Read("after.bin");
        std::vector<uint8_t> bytes(image.begin(), image.end());
        g_pDevTypeInfo->SetDownloadImage(bytes);
        EXPECT_TRUE(g_pDevTypeInfo->CheckDownloadImage());
        return g_pDevTypeInfo->DownloadFields().GetSerialNumber();
    }

    StationFileDialogs m_dialogs;
    std::array<std::string, 3> m_paths;
};

TEST_F(PatchPkgDlg5Test, ThreeReadersWithTheirFilesAreReady) {
    Start();
    EXPECT_EQ(Message(), kReadyMessage);
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Ready", "Ready", "Ready"}));
    // With every socket ready, the station's actions and each socket's controls are enabled;
    // IDC_BROWSE + 6 is the third socket's button.
    for (int id :
         {Dlg::IDC_START, Dlg::IDC_LOAD, Dlg::IDC_SAVE, Dlg::IDC_SERIAL, Dlg::IDC_BROWSE + 6, Dlg::IDC_EXIT})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Text(Dlg::IDC_FW_PATH + 3), m_paths[1]);
    EXPECT_EQ(Text(Dlg::IDC_SERIAL + 6), "SN3");
    Screenshot("station-ready");
}

struct SceneCase {
    const char* name;
    std::vector<std::string> scene;
    std::array<const char*, 3> statuses;
    const char* message;
};

class StationScene : public PatchPkgDlg5Test, public testing::WithParamInterface<SceneCase> {};

TEST_P(StationScene, ShowsWhichSocketsHoldAReader) {
    Start(GetParam().scene);
    const auto& expected = GetParam().statuses;
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{expected[0], expected[1], expected[2]}));
    EXPECT_EQ(Message(), GetParam().message);
    // When fewer than three sockets are ready, starting, loading, saving and the socket controls
    // are disabled; only Exit stays available.
    for (int id : {Dlg::IDC_START, Dlg::IDC_LOAD, Dlg::IDC_SAVE, Dlg::IDC_SERIAL + 3, Dlg::IDC_BROWSE})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(Dlg::IDC_EXIT));
    Screenshot(std::string("station-") + GetParam().name);
}

// Names like cf-only become cf_only, since parameter names may not contain hyphens.
INSTANTIATE_TEST_SUITE_P(
    Station, StationScene,
    testing::Values(
        SceneCase{"cf-only", {"detach 0", "detach 2"}, {"Not detect", "Ready", "Not detect"}, kNotFullReady},
        SceneCase{"no-reader",
                  {"detach 0", "detach 1", "detach 2"},
                  {"Not detect", "Not detect", "Not detect"},
                  "Please connect device to start."},
        // A hub that cannot run at high speed is not a station hub: SD2 hangs on it.
        SceneCase{"low-speed-hub", {"hub 2 high-speed 0"}, {"Ready", "Ready", "Not detect"}, kNotFullReady}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(PatchPkgDlg5Test, MissingCfFirmwareIsNamed) {
    Start({}, "missing.bin");
    // Every reader is detected, but the message names the CF socket's file and Start stays off.
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Ready", "Ready", "Ready"}));
    EXPECT_EQ(Message(), "The firmware file missing.bin is not available to update, please check.");
    EXPECT_FALSE(Enabled(Dlg::IDC_START));
    Screenshot("station-cf-firmware-missing");

    // The operator mends the path from the tool itself.
    for (int id : {Dlg::IDC_LOAD, Dlg::IDC_SAVE, Dlg::IDC_BROWSE + 3, Dlg::IDC_SERIAL + 3})
        EXPECT_TRUE(Enabled(id)) << id;
    FirmwareFromReader("mended.bin", 1);
    // The queued path answers the browse dialog of the CF socket, whose button is IDC_BROWSE + 3.
    m_dialogs.paths.push_back(Sim().File("mended.bin"));
    Click(Dlg::IDC_BROWSE + 3);
    EXPECT_EQ(Text(Dlg::IDC_FW_PATH + 3), Sim().File("mended.bin"));
    // The station is ready again straight after the browse, with no detection posted.
    EXPECT_EQ(Message(), kReadyMessage);
    EXPECT_TRUE(Enabled(Dlg::IDC_START));
}

struct SerialCase {
    const char* typed;
    const char* kept;
};

class StationSerial : public PatchPkgDlg5Test, public testing::WithParamInterface<SerialCase> {};

TEST_P(StationSerial, KeepsDigitsAndCapitalsUpToTheFirstOther) {
    Start();
    // Socket 1 is the CF socket. Going by the cases, ab12 gives an empty text because its first
    // letter is lower case, and AB-12 stops at the hyphen, giving AB.
    TypeSerial(1, GetParam().typed);
    auto* edit = Control<QLineEdit>(Dlg::IDC_SERIAL + 3);
    EXPECT_EQ(edit->text().toStdString(), GetParam().kept);
    // The filtered text is set back with the cursor at its end.
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_EQ(static_cast<Dlg*>(m_dlg.get())->m_strSerial[1], GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Station, StationSerial,
                         testing::Values(SerialCase{"ab12", ""}, SerialCase{"AB12", "AB12"},
                                         SerialCase{"AB-12", "AB"}, SerialCase{"9Z x", "9Z"}));

TEST_F(PatchPkgDlg5Test, UpdatesAllThreeSocketsWithTheirSerialNumbers) {
    Start();
    // Only the CF serial is typed; SD1 and SD2 keep SN1 and SN3 from the configuration.
    TypeSerial(1, "LINE3CF");
    Click(Dlg::IDC_START);
    EXPECT_FALSE(Enabled(Dlg::IDC_START));
    // IDC_SERIAL, the first socket's serial field, is locked as soon as the run starts.
    EXPECT_FALSE(Enabled(Dlg::IDC_SERIAL));
    EXPECT_EQ(Message(), "Firmware Updating, please do not disconnect or power off host.");
    WaitForMessage("Firmware Update Finished");
    EXPECT_EQ(Message(), "Firmware Update Finished, please disconnect device and change next one to start.");
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Firmware Update Finished", "Firmware Update Finished",
                                                      "Firmware Update Finished"}));
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(Enabled(Dlg::IDC_START));
    Screenshot("station-finished");
    // Each reader is read back after the run to show that its own serial number reached its flash.
    EXPECT_EQ(SerialOnReader(0), "SN1");
    EXPECT_EQ(SerialOnReader(1), "LINE3CF");
    EXPECT_EQ(SerialOnReader(2), "SN3");
}

// The readers disconnect and come back after their update: the detections that follow keep the result
// on screen until a reader that was not updated is detected.
TEST_F(PatchPkgDlg5Test, ResultStaysWhileTheUpdatedReadersComeAndGo) {
    Start();
    Click(Dlg::IDC_START);
    WaitForUpdateEnd();
    const std::string finished =
        "Firmware Update Finished, please disconnect device and change next one to start.";
    const std::array<std::string, 3> allFinished = {"Firmware Update Finished", "Firmware Update Finished",
                                                    "Firmware Update Finished"};
    auto detect = [&] {
        // Posting UM_DETECT and pumping runs one detection at once instead of waiting for the
        // dialog's own.
        m_dlg->PostMessage(Dlg::UM_DETECT, 0, 0);
        uitest::PumpPending();
    };
    detect();
    EXPECT_EQ(Message(), finished);
    EXPECT_EQ(Statuses(), allFinished);
    // The CF reader is away for a moment, then back: its socket keeps its result meanwhile.
    Sim().MustSim("detach 1");
    detect();
    // With the CF reader away, the not-ready line is added below the kept result, while the
    // statuses still show the finished run.
    EXPECT_EQ(Message(), finished + "\r\n" + kNotFullReady);
    EXPECT_EQ(Statuses(), allFinished);
    Sim().MustSim("attach 1");
    detect();
    EXPECT_EQ(Message(), finished);
    EXPECT_EQ(Statuses(), allFinished);
    Screenshot("station-finished-after-reconnect");
}

// Before the station starts, the serial numbers of the sockets are looked up in the history.
enum class EarlierReader { Another, TheSame, None };

struct StationReuseCase {
    const char* name;
    EarlierReader earlier; // which reader got SN2 (the CF socket's serial number) before
    bool bQuestionOn;
    bool bAsked;
    MsgAnswer answer;
};

class StationSerialReuse : public PatchPkgDlg5Test, public testing::WithParamInterface<StationReuseCase> {};

TEST_P(StationSerialReuse, AsksForASerialWrittenToAnotherReader) {
    const StationReuseCase& c = GetParam();
    Start();
    const auto* dlg = static_cast<Dlg*>(m_dlg.get());
    // The CF reader is found by socket 1, so its instance can give the history location of that
    // same reader.
    const auto cf = std::find_if(dlg->m_Readers.begin(), dlg->m_Readers.end(),
                                 [](const StationReader& reader) { return reader.nSocket == 1; });
    ASSERT_NE(cf, dlg->m_Readers.end());
    // The earlier write of SN2 is recorded either at another location or at the CF reader's own;
    // None records nothing.
    if (c.earlier != EarlierReader::None)
        uitest::RecordEarlierWrite(
            "SN2", c.earlier == EarlierReader::Another ? "0BADF00D" : HistoryLocation(cf->dwInstance),
            "2026-12-02T09:30:15.250Z");
    // Setting Serial Reuse Question to 0 turns the question off, so no box appears even for
    // another reader.
    if (!c.bQuestionOn)
        g_pConfigIni->SetEntry("Quillix Config", "Serial Reuse Question", "0");
    // The answer is queued before Start is pressed, because the box is already checked right after
    // the click.
    if (c.bAsked)
        m_boxes.answers.push_back(c.answer);
    // Journaling lets the test see afterwards whether any QDWriteFlash2 call was made.
    Sim().MustSim("journal on");

    Click(Dlg::IDC_START);
    if (c.bAsked) {
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        // The question shows the serial number, the socket's name and the recorded time to the
        // second, without its fraction.
        uitest::ExpectSerialReuseQuestion(m_boxes.shown[0],
                                          "SN2 (CF Card), first written 2026-12-02 09:30:15 UTC");
    } else {
        EXPECT_TRUE(m_boxes.shown.empty());
    }
    if (c.bAsked && c.answer == MsgAnswer::No) {
        // The station stays ready and no reader is written.
        uitest::PumpPending();
        EXPECT_EQ(Message(), kReadyMessage);
        EXPECT_TRUE(Enabled(Dlg::IDC_START));
        EXPECT_TRUE(Enabled(Dlg::IDC_SERIAL + 3));
        // No flash write at all: declining stops the whole station, not only the CF socket.
        EXPECT_EQ(Sim().JournalOf("QDWriteFlash2"), std::vector<std::string>());
        Screenshot("station-serial-reuse-declined");
        return;
    }
    WaitForUpdateEnd();
    EXPECT_FALSE(Sim().JournalOf("QDWriteFlash2").empty());
    EXPECT_EQ(SerialOnReader(1), "SN2");
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationSerialReuse,
    testing::Values(
        StationReuseCase{"AnotherReaderDeclined", EarlierReader::Another, true, true, MsgAnswer::No},
        StationReuseCase{"AnotherReaderConfirmed", EarlierReader::Another, true, true, MsgAnswer::Yes},
        StationReuseCase{"SameReaderAgain", EarlierReader::TheSame, true, false, MsgAnswer::No},
        StationReuseCase{"NewSerials", EarlierReader::None, true, false, MsgAnswer::No},
        StationReuseCase{"QuestionTurnedOff", EarlierReader::Another, false, false, MsgAnswer::No}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchPkgDlg5Test, HistoryThatCannotBeWrittenIsNotedBelowTheMessage) {
    Start();
    // plain is a file, so plain/history.db cannot be created and writing the history fails.
    Sim().Write("plain", "x");
    g_pConfigIni->SetEntry("Quillix Config", "History File", "plain/history.db");
    Click(Dlg::IDC_START);
    WaitForUpdateEnd();
    ASSERT_TRUE(
        PumpUntil([&] { return FindControl<QLabel>(m_dlg.get(), Dlg::IDC_HISTORY_NOTE) != nullptr; }));
    EXPECT_EQ(Text(Dlg::IDC_HISTORY_NOTE), LastHistoryNote());
    // Every socket was updated all the same.
    for (int reader = 0; reader < 3; ++reader)
        EXPECT_EQ(SerialOnReader(reader), "SN" + std::to_string(reader + 1));
    // Only one note label may exist: the note is not added a second time.
    EXPECT_EQ(m_dlg->findChildren<QLabel*>(ControlName(Dlg::IDC_HISTORY_NOTE)).size(), 1u);
    Screenshot("station-history-note");
}

TEST_F(PatchPkgDlg5Test, StartedStationSaysItIsUpdating) {
    Start();
    Click(Dlg::IDC_START);
    EXPECT_EQ(Message(), "Firmware Updating, please do not disconnect or power off host.");
    Screenshot("station-running");
    // The test waits until Start is enabled again before it returns.
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_START); }));
}

TEST_F(PatchPkgDlg5Test, SecondSocketFailingStopsTheStation) {
    Start();
    // Socket 1's erase fails; with RetryCount set to 1 in Start, that single attempt fails the
    // socket.
    Sim().MustSim("fault 1 fail QDEraseFlash2 1000");
    Sim().MustSim("journal on");
    Click(Dlg::IDC_START);
    WaitForMessage("Firmware Update Fail!");
    EXPECT_EQ(Message(), "Firmware Update Fail!\r\n" + LoadMessage(IDS_ERASE_FLASH_FAIL));
    // Socket 0 finished before the failure, and socket 2 is left Ready, untouched.
    EXPECT_EQ(Statuses(),
              (std::array<std::string, 3>{"Firmware Update Finished", "Firmware Update Fail", "Ready"}));
    EXPECT_TRUE(m_boxes.shown.empty());
    // The third reader was never written.
    for (const std::string& line : Sim().JournalOf("QDWriteFlash2"))
        EXPECT_NE(line.rfind("[2]", 0), 0u) << line;
    Screenshot("station-second-socket-failed");
}

// A socket whose reader disconnects during its update: the failure and the rest of the run's result stay
// on screen until the next Start, whatever the detections after it find.
TEST_F(PatchPkgDlg5Test, FailedSocketWhoseReaderLeftStaysFailedUntilTheNextStart) {
    Start();
    // The third reader detaches partway through its flash writes.
    Sim().MustSim("fault 2 detach-after QDWriteFlash2 3");
    Click(Dlg::IDC_START);
    WaitForUpdateEnd();
    auto detect = [&] {
        m_dlg->PostMessage(Dlg::UM_DETECT, 0, 0);
        uitest::PumpPending();
    };
    detect();
    // The expected message is built from the dialog's recorded last error, which must not be
    // empty.
    const std::string failed = "Firmware Update Fail!\r\n" + static_cast<Dlg*>(m_dlg.get())->m_strLastError;
    EXPECT_NE(static_cast<Dlg*>(m_dlg.get())->m_strLastError, "");
    EXPECT_EQ(Message(), failed + "\r\n" + kNotFullReady);
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Firmware Update Finished", "Firmware Update Finished",
                                                      "Firmware Update Fail"}));
    EXPECT_EQ(TextColour(Dlg::IDC_STATUS + 2), ColourOfTone(StatusTone::Failed));
    EXPECT_EQ(TextColour(Dlg::IDC_MESSAGE), ColourOfTone(StatusTone::Failed));
    // Start stays off because only two sockets are detected.
    EXPECT_FALSE(Enabled(Dlg::IDC_START));
    Screenshot("station-failed-reader-left");

    // The reader comes back: still the one that failed.
    Sim().MustSim("fault 2 off");
    Sim().MustSim("attach 2");
    detect();
    // With the reader back, the not-ready line goes, but the failure remains.
    EXPECT_EQ(Message(), failed);
    EXPECT_EQ(Statuses()[2], "Firmware Update Fail");
    // Choosing a file again does not take the result away either.
    m_dialogs.paths.push_back(m_paths[1]);
    // Browsing the CF file again with its unchanged path does not reset the result.
    Click(Dlg::IDC_BROWSE + 3);
    EXPECT_EQ(Message(), failed);
    EXPECT_EQ(Statuses()[2], "Firmware Update Fail");

    // The next Start replaces it.
    Click(Dlg::IDC_START);
    EXPECT_EQ(Message(), "Firmware Updating, please do not disconnect or power off host.");
    WaitForUpdateEnd();
    EXPECT_EQ(Message(), "Firmware Update Finished, please disconnect device and change next one to start.");
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Firmware Update Finished", "Firmware Update Finished",
                                                      "Firmware Update Finished"}));
}

// The longest result: a reader that could not be opened for its update, with the advice of that message,
// and the detection after it.
TEST_F(PatchPkgDlg5Test, UnreachableReaderKeepsItsFailureAndTheAdvice) {
    Start();
    // The third reader cannot be opened, so its failure message is the detect-device advice.
    Sim().MustSim("fault 2 fail QDOpenVrkUsbDisk 1000");
    Click(Dlg::IDC_START);
    WaitForUpdateEnd();
    m_dlg->PostMessage(Dlg::UM_DETECT, 0, 0);
    uitest::PumpPending();
    EXPECT_EQ(Message(),
              "Firmware Update Fail!\r\n" + LoadMessage(IDS_DETECT_DEVICE_FAIL) + "\r\n" + kNotFullReady);
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Firmware Update Finished", "Firmware Update Finished",
                                                      "Firmware Update Fail"}));
    Screenshot("station-failed-reader-unreachable");
}

TEST_F(PatchPkgDlg5Test, ReaderLeavingIsSeen) {
    Start();
    // No detection is posted here: the dialog notices the leaving reader by itself.
    Sim().MustSim("detach 2");
    WaitForMessage(kNotFullReady);
    EXPECT_EQ(Statuses(), (std::array<std::string, 3>{"Ready", "Ready", "Not detect"}));
}

TEST_F(PatchPkgDlg5Test, LoadReadsWhatSaveWrote) {
    Start();
    TypeSerial(0, "A1");
    m_dialogs.paths.push_back(Sim().File("station.ini"));
    // Save writes sections SD1, CF and SD2 with CRLF line ends, each holding FW Path and SN and
    // followed by a blank line.
    Click(Dlg::IDC_SAVE);
    ASSERT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_dialogs.requests[0].defaultExtension, "ini");
    EXPECT_EQ(m_dialogs.requests[0].filter, "Ini Files (*.ini)|*.ini|All Files (*.*)|*.*||");
    EXPECT_EQ(Sim().Read("station.ini"),
              "[SD1]\r\nFW Path=" + m_paths[0] + "\r\nSN=A1\r\n\r\n[CF]\r\nFW Path=" + m_paths[1] +
                  "\r\nSN=SN2\r\n\r\n[SD2]\r\nFW Path=" + m_paths[2] + "\r\nSN=SN3\r\n\r\n");

    // Another socket file, then the saved station again.
    m_dialogs.paths.push_back(Sim().File("sd2.bin"));
    // Browse for socket 0 points its path at sd2.bin, so the later Load must restore the saved
    // path.
    Click(Dlg::IDC_BROWSE);
    EXPECT_EQ(Text(Dlg::IDC_FW_PATH), Sim().File("sd2.bin"));
    EXPECT_EQ(m_dialogs.requests[1].filter, "Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    m_dialogs.paths.push_back(Sim().File("station.ini"));
    Click(Dlg::IDC_LOAD);
    EXPECT_EQ(Text(Dlg::IDC_FW_PATH), m_paths[0]);
    EXPECT_EQ(Text(Dlg::IDC_SERIAL), "A1");
    EXPECT_EQ(Message(), kReadyMessage);
}

TEST_F(PatchPkgDlg5Test, SaveThatCannotWriteSaysSo) {
    Start();
    Sim().Write("plain-file", "x");
    // plain-file is a file, so no station.ini can be written beneath it.
    m_dialogs.paths.push_back(Sim().File("plain-file/station.ini"));
    Click(Dlg::IDC_SAVE);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // The box names the file and why.
    EXPECT_EQ(m_boxes.shown[0].text,
              LoadMessage(IDS_SAVE_FILE_DATA_FAIL) + "\n\n" + Sim().File("plain-file/station.ini") +
                  ": its folder is missing or is not a folder, or a folder has its name");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
}

TEST_F(PatchPkgDlg5Test, SettingsGoBackIntoConfigIni) {
    Start();
    TypeSerial(2, "Z9");
    // Closing the dialog writes the socket settings back, including the typed SD2 serial.
    m_dlg->reject();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
    EXPECT_EQ(g_pConfigIni->GetString("SD2", "SN", ""), "Z9");
    EXPECT_EQ(g_pConfigIni->GetString("CF", "FW Path", ""), m_paths[1]);
}

} // namespace
