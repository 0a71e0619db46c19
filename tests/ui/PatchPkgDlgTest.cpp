/*
 * Drives the three firmware-update dialogs (single reader, config-table, multi-reader) through a
 * simulated card reader and checks what each one shows. Each fixture sets up the simulator and
 * config.ini, shows a dialog, and then pumps the event loop until the reader check settles; only
 * after that does it read labels, colours and the button state. Message boxes are recorded by the
 * fixture in m_boxes rather than shown, and an onShow hook lets a test capture the dialog at the
 * moment a box appears. Simulator commands inject faults, detach and attach readers, or change
 * what a reader reports, and the tests then follow the dialog's re-check after each change.
 */
#include "ui/update/PatchPkgDlg.h"
#include "core/Broadcast.h"
#include "core/HistoryNote.h"
#include "core/MessageIds.h"
#include "model/ConfigIni.h"
#include "model/Messages.h"
#include "tests/ui/UpdateDlgFixture.h"
#include "ui/update/PatchPkgDlg3.h"
#include "ui/update/PatchPkgDlg6.h"
#include "worker/ReaderLock.h"

#include <QLabel>
#include <QProgressBar>

using uitest::PumpUntil;

namespace {

// The sample reader's firmware: IC generation 0x01, firmware 0x20, sub-version 0x0001.
constexpr const char* kReaderFirmware = "0120";
// Joins the three values described above into one hex key; PatchPkgDlg6Test::Start writes it as
// the Rom FwVersion of its only section, so every simulated reader matches it until a test changes
// a reader's status.
constexpr const char* kFirmwareKey = "0x01200001";

// Fixture for CPatchPkgDlg, the dialog that handles one reader and takes its firmware file from
// the "Quillix Config" entries.
class PatchPkgDlgTest : public UpdateDlgFixture {
protected:
    using Dlg = CPatchPkgDlg;

    // Sets up the flash-usb reader with the given config text and shows the dialog through
    // g_pPatchPkgDlg; callers that need extra config entries or a firmware file call Prepare and
    // Show themselves instead.
    CPatchPkgDlg* Start(const std::string& config) {
        Prepare("flash-usb", 1, config);
        return Show<CPatchPkgDlg>(&g_pPatchPkgDlg);
    }
    // Waits until the reader check answered and no request runs.
    void WaitChecked(const std::string& expectedLine) {
        // The button reads "Update" rather than "Cancel" only when no request is running, so both
        // conditions together mean the check has finished. On failure, the reader line is streamed
        // into the assertion message.
        ASSERT_TRUE(PumpUntil([&] {
            return Text(Dlg::IDC_READER_INFO).find(expectedLine) != std::string::npos &&
                   Text(Dlg::IDC_UPDATE) == "Update";
        })) << Text(Dlg::IDC_READER_INFO);
        // Drains events still queued after the condition became true, so the expectations that
        // follow see the settled dialog and not a half-applied update.
        uitest::PumpPending();
    }
};

// With no Download File set, the reader check still succeeds, but there is no firmware to offer.
TEST_F(PatchPkgDlgTest, EmptyDownloadFileNeverEnablesUpdate) {
    Start("");
    // Matches only the firmware part; the exact full text, including the success message, is
    // compared on the next line.
    WaitChecked(std::string("Current Firmware : ") + kReaderFirmware);
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO),
              LoadMessage(IDS_CHECK_DEVICE_INFO_SUCCEED) + "\n\nCurrent Firmware : " + kReaderFirmware);
    // No Title entry is set, so the window keeps its built-in title; compare the Title override in
    // the next test.
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "ReaderFF 1.00 (Corvane USB Card Reader)");
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    EXPECT_TRUE(Text(Dlg::IDC_UPDATE_INFO).empty());
    // An empty file name is not an error: no box is raised for it.
    EXPECT_TRUE(m_boxes.shown.empty());
    Screenshot("update-one-reader-no-file");
}

TEST_F(PatchPkgDlgTest, UpdatesTheReaderAndShowsItsNewFirmware) {
    Prepare("flash-usb", 1);
    // Writes a firmware file that fits the simulated reader, so the dialog's file check passes.
    FirmwareFromReader("fw.bin");
    g_pConfigIni->SetEntry("Quillix Config", "Download File", "fw.bin");
    g_pConfigIni->SetEntry("Quillix Config", "FwInfo", "TRX9 firmware 1.21");
    g_pConfigIni->SetEntry("Quillix Config", "Title", "Line 3 Updater");
    Show<CPatchPkgDlg>(&g_pPatchPkgDlg);
    WaitChecked(std::string("Current Firmware : ") + kReaderFirmware);
    // Update becomes enabled only after the reader check has been answered, so this needs its own
    // wait after WaitChecked.
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_UPDATE); }));
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "Line 3 Updater");
    EXPECT_EQ(Text(Dlg::IDC_UPDATE_INFO), "Firmware Information : TRX9 firmware 1.21");
    Screenshot("update-one-reader-ready");

    // The new firmware reports version 0x21.
    Sim().MustSim("set 0 status.8 0x21");
    Click(Dlg::IDC_UPDATE);
    // Read straight after the click without pumping, so the button turns into Cancel
    // synchronously.
    EXPECT_EQ(Text(Dlg::IDC_UPDATE), "Cancel");
    Screenshot("update-one-reader-running");
    WaitForBoxes(1);
    // The box uses the Title entry as its caption and shows no icon on success.
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_FW_UPDATE_SUCCEED));
    EXPECT_EQ(m_boxes.shown[0].caption, "Line 3 Updater");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::None);
    // After the box the reader is checked again.
    WaitChecked("Current Firmware : 0121");
    // The progress bar is back at zero once the post-update check has finished.
    EXPECT_EQ(Control<QProgressBar>(Dlg::IDC_PROGRESS)->value(), 0);
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-one-reader-updated");
}

TEST_F(PatchPkgDlgTest, HistoryThatCannotBeWrittenIsNotedBelowTheProgressBar) {
    // A file where the history's folder should be: the reader check at the start cannot be recorded.
    Prepare("flash-usb", 1, "History File=plain/history.db\n");
    Sim().Write("plain", "x");
    Show<CPatchPkgDlg>(&g_pPatchPkgDlg);
    WaitChecked(std::string("Current Firmware : ") + kReaderFirmware);
    // The note label only exists after the failed write, so the test waits for the control to
    // appear instead of reading its text.
    ASSERT_TRUE(
        PumpUntil([&] { return FindControl<QLabel>(m_dlg.get(), Dlg::IDC_HISTORY_NOTE) != nullptr; }));
    // The label shows the same note the history code last recorded, and no message box is raised
    // for it.
    EXPECT_EQ(Text(Dlg::IDC_HISTORY_NOTE), LastHistoryNote());
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO),
              LoadMessage(IDS_CHECK_DEVICE_INFO_SUCCEED) + "\n\nCurrent Firmware : " + kReaderFirmware);
    EXPECT_TRUE(m_boxes.shown.empty());
    Screenshot("update-one-reader-history-note");
}

// A failed update stays on show, in red, beside the reader line until the next Update; the reader line
// says only what is true of the reader attached now, in the colour of what it says.
TEST_F(PatchPkgDlgTest, FailedUpdateStaysBesideTheReaderLineUntilTheNextUpdate) {
    // Same setup as the successful update, but without FwInfo or Title.
    Prepare("flash-usb", 1);
    FirmwareFromReader("fw.bin");
    g_pConfigIni->SetEntry("Quillix Config", "Download File", "fw.bin");
    Show<CPatchPkgDlg>(&g_pPatchPkgDlg);
    const std::string checked =
        LoadMessage(IDS_CHECK_DEVICE_INFO_SUCCEED) + "\n\nCurrent Firmware : " + kReaderFirmware;
    WaitChecked(checked);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_UPDATE); }));
    // Before any update there is no kept failure to show.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");

    // Makes the flash erase fail on reader 0; from then on every Update fails at the erase step
    // until the fault is cleared.
    Sim().MustSim("fault 0 fail QDEraseFlash2 1000");
    std::string lineAtBox, keptAtBox;
    QColor lineColourAtBox, keptColourAtBox;
    // Captures both labels and their colours while the error box is up, before the dialog checks
    // the reader again behind it.
    m_boxes.onShow = [&](const MessageBoxRequest&) {
        lineAtBox = Text(Dlg::IDC_READER_INFO);
        lineColourAtBox = TextColour(Dlg::IDC_READER_INFO);
        keptAtBox = ShownText(Dlg::IDC_KEPT_FAILURE);
        keptColourAtBox = TextColour(Dlg::IDC_KEPT_FAILURE);
    };
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(1);
    m_boxes.onShow = nullptr;
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_ERASE_FLASH_FAIL));
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    const std::string kept = "Last update: " + LoadMessage(IDS_ERASE_FLASH_FAIL);
    // Behind the box: the failure in red, the reader line in the colour of its own words.
    EXPECT_EQ(keptAtBox, kept);
    // While the box is up, the kept failure is red, but the reader line takes the tone its own
    // text implies, so it is not painted red just because the update failed.
    EXPECT_EQ(keptColourAtBox, ColourOfTone(StatusTone::Failed));
    EXPECT_EQ(lineColourAtBox, ColourOfTone(ToneOfStatus(lineAtBox, false))) << lineAtBox;

    // The reader is checked again after the box: it is there and passes.
    WaitChecked(checked);
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO), checked);
    // The line is coloured Finished for a passing check, while the kept failure stays red next to
    // it.
    EXPECT_EQ(TextColour(Dlg::IDC_READER_INFO), ColourOfTone(StatusTone::Finished));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);
    EXPECT_EQ(TextColour(Dlg::IDC_KEPT_FAILURE), ColourOfTone(StatusTone::Failed));
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-one-reader-failed");

    // No reader: the line says so, the failure stays beside it.
    Sim().MustSim("detach 0");
    // The kept failure survives the reader's removal; only the reader line changes.
    WaitChecked(LoadMessage(IDS_DETECT_DEVICE_FAIL));
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO),
              LoadMessage(IDS_DETECT_DEVICE_FAIL) + "\n\nCurrent Firmware : 0000");
    EXPECT_EQ(TextColour(Dlg::IDC_READER_INFO), ColourOfTone(StatusTone::Absent));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);
    Screenshot("update-one-reader-failed-then-removed");

    // Another reader, never updated: its own line, and the last update's failure still beside it.
    Sim().MustSim("add flash-usb");
    WaitChecked(checked);
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);

    // The next Update: the old failure goes at once, nothing red or old shows while it runs.
    Click(Dlg::IDC_UPDATE);
    // Checked straight after the click, with no pumping: the old failure is cleared before the
    // update does any work.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO), checked);
    // While the update runs, the reader keeps its text but is coloured Updating.
    EXPECT_EQ(TextColour(Dlg::IDC_READER_INFO), ColourOfTone(StatusTone::Updating));
    WaitForBoxes(2);
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_FW_UPDATE_SUCCEED));
    WaitChecked(checked);
    // A successful update leaves the kept-failure label empty.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
    EXPECT_EQ(TextColour(Dlg::IDC_READER_INFO), ColourOfTone(StatusTone::Finished));
}

// A firmware file that fails the chip check keeps Update disabled and says why.
TEST_F(PatchPkgDlgTest, FileThatFailsTheChipCheckSaysSo) {
    Prepare("flash-usb", 1);
    // The file's bytes are arbitrary filler, not a firmware image built for the reader.
    Sim().Write("fw.bin", std::string(4096, '\xA5'));
    g_pConfigIni->SetEntry("Quillix Config", "Download File", "fw.bin");
    Show<CPatchPkgDlg>(&g_pPatchPkgDlg);
    WaitChecked(std::string("Current Firmware : ") + kReaderFirmware);
    // The reason the file was rejected goes into the kept-failure label rather than a message box.
    ASSERT_TRUE(PumpUntil([&] { return ShownText(Dlg::IDC_KEPT_FAILURE) != ""; }));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), LoadMessage(IDS_FILE_VENDOR_INFO_INVALID));
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-one-reader-file-invalid");
}

TEST_F(PatchPkgDlgTest, ReaderRemovalAndArrivalAreCheckedAgain) {
    Start("");
    // A substring match: any reader line that contains the firmware string counts as checked.
    WaitChecked(kReaderFirmware);
    Sim().MustSim("detach 0");
    WaitChecked(LoadMessage(IDS_DETECT_DEVICE_FAIL));
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO),
              LoadMessage(IDS_DETECT_DEVICE_FAIL) + "\n\nCurrent Firmware : 0000");
    Screenshot("update-one-reader-removed");
    Sim().MustSim("attach 0");
    // Re-attaching the reader triggers a new check, which succeeds again.
    WaitChecked(LoadMessage(IDS_CHECK_DEVICE_INFO_SUCCEED));
}

TEST_F(PatchPkgDlgTest, UnusableLibraryLeavesOnlyClosing) {
    Start("");
    WaitChecked(kReaderFirmware);
    // Posts the fatal message straight to the dialog, as the library-loading code would, with the
    // text id as its parameter.
    m_dlg->PostMessage(UM_FATAL, IDS_LOAD_FUN_FAIL, 0);
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_LOAD_FUN_FAIL));
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderFF");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    // Update is disabled but still reads Cancel, so the only thing left to do is close the dialog.
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    EXPECT_EQ(Text(Dlg::IDC_UPDATE), "Cancel");
}

// The table dialog: the firmware comes from the config.ini section that matches the reader.
class PatchPkgDlg3Test : public UpdateDlgFixture {
protected:
    using Dlg = CPatchPkgDlg3;

    // Unlike WaitChecked, this needs the status text to match exactly, and it waits for the button
    // to read "Update" before draining pending events.
    void WaitIdleWithStatus(const std::string& status) {
        ASSERT_TRUE(PumpUntil([&] {
            return Text(Dlg::IDC_STATUS) == status && Text(Dlg::IDC_UPDATE) == "Update";
        })) << Text(Dlg::IDC_STATUS);
        uitest::PumpPending();
    }
};

// The only section asks for a VID and PID other than the 0x2C7A and 0x0401 that the sections in
// the passing tests use, so the reader matches no section.
TEST_F(PatchPkgDlg3Test, ReaderInNoSectionHasNoFirmware) {
    Prepare("flash-usb", 3,
            "[ReaderFF_FWInfo_00]\nFWFile=fw.bin\nFWInfo=Other reader\nCheck VID=0x1234\nCheck PID=0x5678\n"
            "Check IcVersion=0x0100\n");
    Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    WaitIdleWithStatus("Check Device Info Fail!");
    // The table dialog writes the firmware with a 0x prefix, unlike the single-reader dialog.
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_READER_INFO) == "Current Firmware : 0x0120"; }));
    EXPECT_EQ(Text(Dlg::IDC_UPDATE_INFO), "Firmware Information : N/A");
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    EXPECT_TRUE(m_boxes.shown.empty());
    Screenshot("update-table-unknown-reader");
}

TEST_F(PatchPkgDlg3Test, ChoosesTheSectionOfTheReaderAndUpdates) {
    // Section 00 asks for IcVersion 0x0200, while section 01 asks for 0x0100 and also for
    // FwVersion 0x0120, the reader's firmware, so section 01 is the one chosen.
    Prepare(
        "flash-usb", 3,
        "[ReaderFF_FWInfo_00]\nFWFile=other.bin\nFWInfo=Older generation\nCheck VID=0x2C7A\nCheck "
        "PID=0x0401\n"
        "Check IcVersion=0x0200\n"
        "[ReaderFF_FWInfo_01]\nFWFile=fw.bin\nFWInfo=TRX9 firmware 1.21\nCheck VID=0x2C7A\nCheck PID=0x0401\n"
        "Check IcVersion=0x0100\nCheck FwVersion=0x0120\n");
    FirmwareFromReader("fw.bin");
    auto* dlg = Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    WaitIdleWithStatus("Check Device Info Succeed.");
    // The chosen file is loaded last.
    ASSERT_TRUE(
        PumpUntil([&] { return Text(Dlg::IDC_UPDATE_INFO) == "Firmware Information : TRX9 firmware 1.21"; }));
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    // The path is taken from the chosen section's FWFile, not from the first section.
    EXPECT_EQ(dlg->m_strFwPath, "fw.bin");
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO), "Current Firmware : 0x0120");
    // No section uses Rom keys here, so the Rom flag stays zero.
    EXPECT_EQ(dlg->m_bHasRomVersions, 0u);
    Screenshot("update-table-ready");

    // Clicks only once Update is enabled, since the dialog may still be finishing its file check.
    ClickWhenEnabled(Dlg::IDC_UPDATE);
    Screenshot("update-table-running");
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_FW_UPDATE_SUCCEED));
    // With no Title in the table config, the caption falls back to the bare name.
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderFF");
    WaitIdleWithStatus("Check Device Info Succeed.");
    Screenshot("update-table-updated");

    // The same section is used again, this time with the erase forced to fail.
    Sim().MustSim("fault 0 fail QDEraseFlash2 1000");
    ClickWhenEnabled(Dlg::IDC_UPDATE);
    WaitForBoxes(2);
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_ERASE_FLASH_FAIL));
    EXPECT_EQ(m_boxes.shown[1].icon, MsgIcon::Error);
    // The reader is checked again; the failure stays beside its line.
    WaitIdleWithStatus("Check Device Info Succeed.");
    // The failure text gets the "Last update: " prefix when it is kept beside the status line.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "Last update: " + LoadMessage(IDS_ERASE_FLASH_FAIL));
    Screenshot("update-table-failed");
}

TEST_F(PatchPkgDlg3Test, FirmwareFileThatCannotBeLoadedKeepsUpdateDisabled) {
    Prepare("flash-usb", 3,
            "[ReaderFF_FWInfo_00]\nFWFile=gone.bin\nFWInfo=TRX9 firmware 1.21\nCheck VID=0x2C7A\n"
            "Check PID=0x0401\nCheck IcVersion=0x0100\n");
    Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    // gone.bin is never written, so loading the chosen file fails as soon as the dialog is shown.
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_LOAD_FILE_DATA_FAIL));
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_UPDATE) == "Update"; }));
    uitest::PumpPending();
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    // The reader line says what the check found; why Update stays disabled is said beside it.
    EXPECT_EQ(Text(Dlg::IDC_STATUS), "Check Device Info Succeed.");
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), LoadMessage(IDS_LOAD_FILE_DATA_FAIL));
    Screenshot("update-table-file-not-loaded");
}

TEST_F(PatchPkgDlg3Test, FailedUpdateStaysBesideTheStatusLineUntilTheNextUpdate) {
    Prepare("flash-usb", 3,
            "[ReaderFF_FWInfo_00]\nFWFile=fw.bin\nFWInfo=TRX9 firmware 1.21\nCheck VID=0x2C7A\n"
            "Check PID=0x0401\nCheck IcVersion=0x0100\n");
    FirmwareFromReader("fw.bin");
    Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    WaitIdleWithStatus("Check Device Info Succeed.");
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_UPDATE); }));
    Sim().MustSim("fault 0 fail QDEraseFlash2 1000");
    std::string statusAtBox, keptAtBox;
    QColor statusColourAtBox;
    // Records the status line and the kept failure while the error box is up, before the re-check.
    m_boxes.onShow = [&](const MessageBoxRequest&) {
        statusAtBox = Text(Dlg::IDC_STATUS);
        statusColourAtBox = TextColour(Dlg::IDC_STATUS);
        keptAtBox = ShownText(Dlg::IDC_KEPT_FAILURE);
    };
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(1);
    m_boxes.onShow = nullptr;
    const std::string kept = "Last update: " + LoadMessage(IDS_ERASE_FLASH_FAIL);
    EXPECT_EQ(keptAtBox, kept);
    // The status line's colour follows its own text, not the failed update.
    EXPECT_EQ(statusColourAtBox, ColourOfTone(ToneOfStatus(statusAtBox, false))) << statusAtBox;
    WaitIdleWithStatus("Check Device Info Succeed.");
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);
    EXPECT_EQ(TextColour(Dlg::IDC_KEPT_FAILURE), ColourOfTone(StatusTone::Failed));

    Sim().MustSim("detach 0");
    WaitIdleWithStatus(LoadMessage(IDS_DETECT_DEVICE_FAIL));
    EXPECT_EQ(TextColour(Dlg::IDC_STATUS), ColourOfTone(StatusTone::Absent));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);
    Screenshot("update-table-failed-then-removed");
    // The fault is cleared before re-attaching, so the next Update can succeed.
    Sim().MustSim("fault 0 off");
    Sim().MustSim("attach 0");
    WaitIdleWithStatus("Check Device Info Succeed.");
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_UPDATE); }));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);

    Click(Dlg::IDC_UPDATE);
    // Read without pumping, right after the click: the kept failure is cleared at once.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
    EXPECT_EQ(Text(Dlg::IDC_STATUS), "Check Device Info Succeed.");
    WaitForBoxes(2);
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_FW_UPDATE_SUCCEED));
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
}

TEST_F(PatchPkgDlg3Test, RomVersionsChooseByTheRomRule) {
    Prepare(
        "flash-usb", 3,
        "[ReaderFF_FWInfo_00]\nFWFile=check.bin\nFWInfo=By check rule\nCheck VID=0x2C7A\nCheck PID=0x0401\n"
        "Check IcVersion=0x0100\n"
        "[ReaderFF_FWInfo_01]\nFWFile=fw.bin\nFWInfo=By ROM rule\nRom VID=0x2C7A\nRom PID=0x0401\n"
        "Rom IcVersion=0x0100\nRom SubVersion=0x0001\n");
    FirmwareFromReader("fw.bin");
    auto* dlg = Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    WaitIdleWithStatus("Check Device Info Succeed.");
    ASSERT_TRUE(
        PumpUntil([&] { return Text(Dlg::IDC_UPDATE_INFO) == "Firmware Information : By ROM rule"; }));
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    // A section with Rom keys sets the flag to 1.
    EXPECT_EQ(dlg->m_bHasRomVersions, 1u);
    EXPECT_EQ(dlg->m_strFwPath, "fw.bin");
}

TEST_F(PatchPkgDlg3Test, ReaderLeavingAndComingBackIsLookedAtAgain) {
    Prepare(
        "flash-usb", 3,
        "[ReaderFF_FWInfo_00]\nFWFile=fw.bin\nFWInfo=TRX9 firmware 1.21\nCheck VID=0x2C7A\nCheck PID=0x0401\n"
        "Check IcVersion=0x0100\n");
    FirmwareFromReader("fw.bin");
    Show<CPatchPkgDlg3>(&g_pPatchPkgDlg3);
    WaitIdleWithStatus("Check Device Info Succeed.");
    Sim().MustSim("detach 0");
    WaitIdleWithStatus(LoadMessage(IDS_DETECT_DEVICE_FAIL));
    EXPECT_EQ(Text(Dlg::IDC_UPDATE_INFO), "Firmware Information : N/A");
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-table-no-reader");
    // Forgets the sleeps recorded so far, so only sleeps after the attach are examined.
    m_clock.ClearSleeps();
    Sim().MustSim("attach 0");
    WaitIdleWithStatus("Check Device Info Succeed.");
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_UPDATE); }));
    // A reader that arrives gets a short pause before it is looked at. Waits for the readers' lock are
    // left out: the simulator's control tool started by this test may still hold it for a moment.
    std::vector<uint32_t> sleeps = m_clock.Sleeps();
    std::erase(sleeps, kReaderLockPollMs);
    ASSERT_FALSE(sleeps.empty());
    // Once lock polls are removed, the first sleep left must be the arrival pause.
    EXPECT_EQ(sleeps.front(), CPatchPkgDlg3::kArrivalPauseMs);
}

// The multi-reader dialog: every reader is checked, then updated in turn.
class PatchPkgDlg6Test : public UpdateDlgFixture {
protected:
    using Dlg = CPatchPkgDlg6;

    // Prepare creates one reader; the loop adds readers minus one more, so Start(3) gives readers
    // 0, 1 and 2, all matching the single section.
    CPatchPkgDlg6* Start(int readers) {
        Prepare(
            "flash-usb", 6,
            std::string("[ReaderFF_FWInfo_00]\nFWFile=fw.bin\nFWInfo=TRX9 firmware 1.21\nRom FwVersion=") +
                kFirmwareKey + "\n");
        for (int extra = 1; extra < readers; ++extra)
            Sim().MustSim("add flash-usb");
        FirmwareFromReader("fw.bin");
        return Show<CPatchPkgDlg6>(&g_pPatchPkgDlg6);
    }
    void WaitReady(CPatchPkgDlg6* dlg) {
        // Waits until no scan is pending and Update is enabled, which is what ready means for this
        // dialog.
        ASSERT_TRUE(PumpUntil([&] { return !dlg->ScanPending() && Enabled(Dlg::IDC_UPDATE); }))
            << Text(Dlg::IDC_STATUS);
        uitest::PumpPending();
    }
};

TEST_F(PatchPkgDlg6Test, ChecksEveryReaderBeforeTheUpdate) {
    auto* dlg = Start(3);
    WaitReady(dlg);
    EXPECT_EQ(Text(Dlg::IDC_STATUS), "Check Device Info Succeed.");
    EXPECT_EQ(Text(Dlg::IDC_READER_INFO), "Current Firmware : 0120");
    EXPECT_EQ(Text(Dlg::IDC_UPDATE_INFO), "Firmware Information : TRX9 firmware 1.21");
    EXPECT_TRUE(m_boxes.shown.empty());
    Screenshot("update-all-readers-ready");
}

TEST_F(PatchPkgDlg6Test, ReaderWithoutFirmwareNamesItsPort) {
    auto* dlg = Start(2);
    // The second reader runs a firmware the table does not know.
    Sim().MustSim("set 1 status.8 0x33");
    // The location value becomes the port number shown in the status line.
    Sim().MustSim("set 1 location-a 5");
    // Waits for the status line to start with "Port", which only a per-reader failure message
    // does.
    ASSERT_TRUE(PumpUntil([&] { return !dlg->ScanPending() && Text(Dlg::IDC_STATUS).find("Port") == 0; }))
        << Text(Dlg::IDC_STATUS);
    EXPECT_EQ(Text(Dlg::IDC_STATUS), "Port 5 Check Device Info Fail!");
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-all-readers-unknown-firmware");
}

TEST_F(PatchPkgDlg6Test, NoReaderLeavesUpdateDisabled) {
    Start(1);
    // Detaches the only reader, leaving none at all.
    Sim().MustSim("detach 0");
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_STATUS) == LoadMessage(IDS_DETECT_DEVICE_FAIL); }))
        << Text(Dlg::IDC_STATUS);
    uitest::PumpPending();
    EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
    Screenshot("update-all-readers-no-reader");
}

TEST_F(PatchPkgDlg6Test, SecondReaderFailingShowsOneErrorBoxAtTheEnd) {
    auto* dlg = Start(3);
    WaitReady(dlg);
    // The second reader's flash cannot be erased.
    Sim().MustSim("fault 1 fail QDEraseFlash2 1000");
    Click(Dlg::IDC_UPDATE);
    // Read right after the click, while the update is still running.
    EXPECT_EQ(Text(Dlg::IDC_UPDATE), "Cancel");
    Screenshot("update-all-readers-running");
    WaitForBoxes(1);
    // The box comes before the dialog goes back to idle, so the test waits for both the button and
    // the scan before counting boxes.
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_UPDATE) == "Update" && !dlg->ScanPending(); }));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderFF");
    // Only reader 0 counts as updated: the error message is followed by a count of 1 out of the 3
    // readers attached.
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_ERASE_FLASH_FAIL) + "\n1 of 3 readers updated.");
    Screenshot("update-all-readers-second-failed");
}

// After the box, the readers are checked again: their line says what the check found, and the failure
// of the update stays beside it in red until the operator's next Update.
TEST_F(PatchPkgDlg6Test, FailedUpdateStaysInRedUntilTheNextUpdate) {
    auto* dlg = Start(3);
    WaitReady(dlg);
    Sim().MustSim("fault 1 fail QDEraseFlash2 1000");
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(1);
    // Waits for the re-check after the box to finish before reading the labels.
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_UPDATE) == "Update" && !dlg->ScanPending(); }));
    uitest::PumpPending();
    const std::string kept =
        "Last update: " + LoadMessage(IDS_ERASE_FLASH_FAIL) + "\n1 of 3 readers updated.";
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), kept);
    EXPECT_EQ(TextColour(Dlg::IDC_KEPT_FAILURE), ColourOfTone(StatusTone::Failed));
    // The status line takes the tone of its own text, even though the update failed.
    EXPECT_EQ(TextColour(Dlg::IDC_STATUS), ColourOfTone(ToneOfStatus(Text(Dlg::IDC_STATUS), false)));
    Screenshot("update-all-readers-failed-after-check");

    // With the fault gone, all three readers can be updated.
    Sim().MustSim("fault 1 off");
    Click(Dlg::IDC_UPDATE);
    // As in the other dialogs, the kept failure is cleared synchronously on the click.
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
    WaitForBoxes(2);
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_UPDATE) == "Update" && !dlg->ScanPending(); }));
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_FW_UPDATE_SUCCEED) + "\n3 of 3 readers updated.");
    EXPECT_EQ(ShownText(Dlg::IDC_KEPT_FAILURE), "");
}

TEST_F(PatchPkgDlg6Test, EveryReaderUpdatedIsCountedInTheBox) {
    auto* dlg = Start(3);
    WaitReady(dlg);
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(1);
    ASSERT_TRUE(PumpUntil([&] { return Text(Dlg::IDC_UPDATE) == "Update" && !dlg->ScanPending(); }));
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    // A run with no failures shows no error icon.
    EXPECT_NE(m_boxes.shown[0].icon, MsgIcon::Error);
    // All three readers are counted in the success box.
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_FW_UPDATE_SUCCEED) + "\n3 of 3 readers updated.");
    Screenshot("update-all-readers-all-updated");
}

} // namespace
