/*
 * Drives the main dialog end to end under GoogleTest. Each test builds a program folder with a
 * simulated reader (or with none), an IC INI file and config.ini, loads the project, installs a
 * recording fake for the detail editor and creates the dialog, whose worker then starts. Tests
 * click and type into controls found by their dialog IDs. They pump the event loop until the
 * worker's answer shows up as a message box, a control state or a message to the fake editor. They
 * compare the result with the upload image in g_pDevTypeInfo or with the simulated reader's
 * journal and memory. Message boxes, file dialogs and the clock are replaced by recorders the
 * fixture owns, so answers and elapsed times are scripted.
 */
#include "ui/main/QuillixDlg.h"
#include "app/QuillixApp.h"
#include "core/Broadcast.h"
#include "core/ForceCheck.h"
#include "core/HistoryNote.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/FileTimes.h"
#include "tests/support/SimReader.h"
#include "tests/support/YieldingFakeClock.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DetailDlgLink.h"
#include "worker/VrkThread.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

using testsupport::SimReader;
using uitest::PumpUntil;

namespace {

using Dlg = CQuillixDlg;

// The vendor-information editor as a recorder of what the main dialog tells it.
class FakeDetailDialog : public IDetailDialog {
public:
    // One posted message as the dialog sent it; the defaulted equality lets a test compare an
    // entry with an expected id, wParam and lParam in a single EXPECT_EQ.
    struct Message {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };

    // Registers the instance as the current editor, so tests reach the object the dialog obtained
    // through Create; the destructor clears it again, so Detail() is null while no fake is alive.
    FakeDetailDialog() { s_pCurrent = this; }
    ~FakeDetailDialog() override { s_pCurrent = nullptr; }
    // Records instead of delivering: messages pile up in send order until a test clears the
    // vector.
    void PostMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override {
        messages.push_back({id, wParam, lParam});
    }
    // Counted so a test can see how often the dialog asked the editor to reload; after start-up
    // the count is 1.
    void ReloadSettings() override { ++reloads; }
    // Keeps only the last pair; the initial {9, 9} stays until the dialog calls this, so an
    // untouched fake fails the tests' comparisons with {0, 0}.
    void EnableControls(uint32_t devBusy, uint32_t downBusy) override { enabled = {devBusy, downBusy}; }
    void ShowAt(const QPoint& topLeft) override { shownAt = topLeft; }
    // Number of recorded messages with this id; ReadAndWait compares it before and after a Read to
    // detect a new UM_IMAGE_CHANGED.
    size_t Count(uint32_t id) const {
        return static_cast<size_t>(
            std::count_if(messages.begin(), messages.end(), [id](const Message& m) { return m.id == id; }));
    }

    // Factory installed into g_pfnCreateDetailDlg; it ignores the parent widget and hands
    // ownership of the new fake to the caller.
    static std::unique_ptr<IDetailDialog> Create(QWidget*) { return std::make_unique<FakeDetailDialog>(); }
    // Only the most recently constructed instance is tracked, and it is null after that instance
    // is destroyed.
    static FakeDetailDialog* s_pCurrent;

    std::vector<Message> messages;
    int reloads = 0;
    // 9 matches neither busy value the tests expect, so it marks that EnableControls was never
    // called.
    std::pair<uint32_t, uint32_t> enabled{9, 9};
    std::optional<QPoint> shownAt;
};

FakeDetailDialog* FakeDetailDialog::s_pCurrent = nullptr;

// A program folder with the simulated reader (or, with an empty preset, without a reader library), one
// IC INI file and config.ini; the process-wide objects as start-up creates them; the main dialog on top,
// driven without a modal loop. Sleeps go to the fake clock.
class MainDlgTest : public testing::Test {
protected:
    // Builds the environment in a fixed order: application and version first, then the folder, the
    // two INI files and the loaded project, and only then the fake factory, g_pMainDlg and the
    // dialog, so both globals are set before Create runs. The optional config text is appended to
    // the same [Quillix Config] section, which is how tests add keys such as Force Check or Backup
    // Folder.
    void Start(const std::string& preset, const std::string& icIniText, const std::string& config = "") {
        uitest::EnsureApplication();
        ReadShortVersion("1.00.0.0");
        // An empty preset means no simulated reader and therefore no reader library in the folder;
        // MissingLibraryDisablesEveryOperation relies on this.
        if (preset.empty()) {
            m_plainFolder = std::make_unique<testsupport::TempProgramFolder>();
        } else {
            m_sim = std::make_unique<SimReader>(preset);
        }
        Folder().Write("chip.ini", icIniText);
        // Extra keys land in the same section, for example a config of "Force Check=1\n" gives
        // "[Quillix Config]\nIni Name=chip.ini\nForce Check=1\n".
        Folder().Write("config.ini", "[Quillix Config]\nIni Name=chip.ini\n" + config);
        uitest::LoadProject(Folder().File("config.ini"));

        // Installed before the dialog exists, so the editor the dialog creates is the recording
        // fake.
        g_pfnCreateDetailDlg = &FakeDetailDialog::Create;
        m_dlg = std::make_unique<Dlg>();
        // Published before Create and cleared in TearDown only after the dialog has ended.
        g_pMainDlg = m_dlg.get();
        m_dlg->Create();
    }

    // Waits for the answer of the worker's start: the library is ready (the title is set) or a box says
    // why not.
    void WaitUntilReady() {
        // Succeeds on either outcome, so a test that expects a failure must check m_boxes itself;
        // each chip configured here gets a title starting with "Reader" (ReaderEE, ReaderEfuse,
        // ReaderFF).
        ASSERT_TRUE(
            PumpUntil([&] { return m_dlg->windowTitle().startsWith("Reader") || !m_boxes.shown.empty(); }));
        // Handles the events the answer queued, such as enabling and filling controls, before the
        // test inspects them.
        uitest::PumpPending();
    }

    // The dialog is closed through reject and then pumped until HasEnded, because it ends only
    // after its worker has ended; the worker object is deleted before the global pointer and the
    // dialog go, and the project is unloaded last.
    void TearDown() override {
        // Without a dialog only the factory pointer and the project are cleared, so a test that
        // closed the dialog itself still tears down.
        if (m_dlg) {
            m_dlg->reject();
            EXPECT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
            DeleteVrkThread();
            g_pMainDlg = nullptr;
            m_dlg.reset();
        }
        g_pfnCreateDetailDlg = nullptr;
        uitest::UnloadProject();
    }

    testsupport::TempDir& Folder() {
        // The simulated reader doubles as the program folder; without one the plain folder is
        // used, and after Start exactly one of the two is set.
        return m_sim ? static_cast<testsupport::TempDir&>(*m_sim) : *m_plainFolder;
    }

    // Looks a control up by its dialog ID; when it is missing, a non-fatal failure naming the ID
    // is recorded and null is returned.
    template <class W> W* Control(int id) {
        W* control = FindControl<W>(m_dlg.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Reads the generic Qt "text" property, so it serves labels, line edits and buttons alike; a
    // widget without that property yields an empty string.
    std::string Text(int id) { return Control<QWidget>(id)->property("text").toString().toStdString(); }
    bool Enabled(int id) { return Control<QWidget>(id)->isEnabled(); }
    bool Visible(int id) { return Control<QWidget>(id)->isVisible(); }
    // QAbstractButton::click emits clicked synchronously, so the dialog's handler has run when
    // this returns, while the worker's answer still needs pumping; on a disabled button it does
    // nothing.
    void Click(int id) { Control<QPushButton>(id)->click(); }
    // Waits until `count` boxes were shown and the events they caused are handled.
    void WaitForBoxes(size_t count) {
        // Waits for at least `count` boxes, not exactly that many, so tests that care check the
        // total themselves.
        ASSERT_TRUE(PumpUntil([&] { return m_boxes.shown.size() >= count; })) << m_boxes.shown.size();
        uitest::PumpPending();
    }
    // Null before the dialog has created its editor and after the fake was destroyed.
    FakeDetailDialog* Detail() { return FakeDetailDialog::s_pCurrent; }
    // Clicks Read and waits for its result box and for the changed image it reports afterwards.
    void ReadAndWait(size_t boxes) {
        // The baseline is taken before the click, so an image change left by an earlier read does
        // not satisfy the wait; with no editor yet the baseline is 0.
        const size_t changes = Detail() ? Detail()->Count(UM_IMAGE_CHANGED) : 0;
        Click(Dlg::IDC_READ);
        WaitForBoxes(boxes);
        // The result box and the image change the editor hears of are awaited one after the other,
        // so the test reads fields only after both have arrived.
        ASSERT_TRUE(PumpUntil([&] { return Detail() && Detail()->Count(UM_IMAGE_CHANGED) > changes; }));
        WaitIdle();
    }
    void WaitIdle() {
        // Idle means Read is enabled again and the Update button no longer carries the "Cancel"
        // caption it has while an operation runs.
        ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_READ) && Text(Dlg::IDC_UPDATE) == "Update"; }));
    }
    // Fills an edit as a user would: setText alone does not emit textEdited, which Qt emits only
    // for user edits, so the signal is emitted by hand; the dialog's handlers run before Type
    // returns, as DeviceFieldEditsWriteTheUploadImage shows.
    void Type(int id, const std::string& text) {
        QLineEdit* edit = Control<QLineEdit>(id);
        edit->setText(QString::fromStdString(text));
        emit edit->textEdited(edit->text());
    }
    // Moves a file prepared elsewhere over `path` with a later write time: one change, seen once.
    void ReplaceFile(const std::string& path, const std::string& prepared) {
        // The write time is set a minute ahead, so it differs from the time recorded for the old
        // file even when both writes fall in the same second.
        ASSERT_TRUE(testsupport::SetWriteTime(prepared, time(nullptr) + 60)) << prepared;
        // Moving the prepared file over the path replaces it in a single step, so the dialog sees
        // one change rather than a partly written file.
        ASSERT_TRUE(testsupport::MoveOver(prepared, path));
    }
    // Writes the upload image (the default image after start-up) into a file of the program folder.
    std::string SaveUploadImage(const std::string& name) {
        // Creates the parent folder first, so names such as "staging/image.bin" work.
        platform::CreateDirectories(platform::FolderOf(Folder().File(name)));
        // Writes GetDataUpSize raw bytes of the current upload image, so a change made through
        // UploadFields before this call ends up in the file.
        Folder().Write(name, std::string(reinterpret_cast<const char*>(g_pDevTypeInfo->GetDataUp()),
                                         g_pDevTypeInfo->GetDataUpSize()));
        return Folder().File(name);
    }

    // Members are destroyed in reverse order of declaration, so m_dlg goes first and the clock,
    // box and file-dialog recorders outlive the dialog.
    testsupport::YieldingFakeClock m_clock;
    // Records each box's text, caption, icon, buttons and the tick it was shown at; queued answers
    // are used in order, and without one a box takes its default button, which is No for a Yes/No
    // question and leads to the reload for OK/Cancel.
    uitest::RecordingMessageBoxes m_boxes;
    // Paths queued here are handed out in order by Browse, and each request records its default
    // extension and filter.
    uitest::ScriptedFileDialogs m_files;
    std::unique_ptr<SimReader> m_sim;
    std::unique_ptr<testsupport::TempProgramFolder> m_plainFolder;
    std::unique_ptr<Dlg> m_dlg;
};

// Start-up with a reader shows no box, titles the dialog and both panels, fills the device panel
// from the default upload image and leaves the file side empty.
TEST_F(MainDlgTest, StartsWithTheDefaultImageOfTheChip) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "ReaderEE 1.00 (Corvane USB Card Reader)");
    EXPECT_EQ(Control<QGroupBox>(Dlg::IDC_DEVICE_GROUP)->title().toStdString(),
              "EEPROM From Corvane Card Reader");
    EXPECT_EQ(Control<QGroupBox>(Dlg::IDC_FILE_GROUP)->title().toStdString(), "EEPROM From Binary File");
    // Expected values come from the image itself rather than constants; the non-empty check below
    // keeps the comparison from passing on two empty strings.
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID), FormatId(fields.GetVID()));
    EXPECT_EQ(Text(Dlg::IDC_DEV_PID), FormatId(fields.GetPID()));
    EXPECT_EQ(Text(Dlg::IDC_DEV_MANUFACTURER), fields.GetManufacturer());
    EXPECT_FALSE(Text(Dlg::IDC_DEV_VID).empty());
    // A valid upload image can be written back; without a download file there is nothing to download.
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    EXPECT_TRUE(Enabled(Dlg::IDC_READ));
    EXPECT_TRUE(Enabled(Dlg::IDC_BROWSE));
    EXPECT_FALSE(Enabled(Dlg::IDC_DOWNLOAD));
    EXPECT_FALSE(Enabled(Dlg::IDC_FILE_VID));
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-eeprom-usb-start");
}

// One chip configuration and the layout it should produce: whether the string rows show, the
// vendor-ID label, the erase button's caption and whether the version fields show.
struct LayoutCase {
    const char* name;
    const char* preset;
    const char* ini;
    const char* title;
    bool stringRows;
    const char* vidLabel;
    const char* eraseText;
    bool versions;
};

class MainDlgLayout : public MainDlgTest, public testing::WithParamInterface<LayoutCase> {};

// Each chip configuration must lay out its own controls: string rows, ID labels, erase caption,
// tooltip and version fields.
TEST_P(MainDlgLayout, FitsTheConfiguredChip) {
    const LayoutCase& c = GetParam();
    Start(c.preset, uitest::SourceText(c.ini));
    WaitUntilReady();
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), c.title);
    for (int id : {Dlg::IDC_DEV_MANUFACTURER, Dlg::IDC_DEV_SERIAL, Dlg::IDC_FILE_PRODUCT,
                   Dlg::IDC_FILE_MANUFACTURER_LABEL})
        EXPECT_EQ(Visible(id), c.stringRows) << id;
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID_LABEL), c.vidLabel);
    EXPECT_EQ(Text(Dlg::IDC_FILE_VID_LABEL), c.vidLabel);
    EXPECT_EQ(Text(Dlg::IDC_ERASE), c.eraseText);
    // Only the eFuse configurations name the button "Check"; they must carry the eFuse tooltip and
    // every other configuration none.
    const bool efuse = std::string(c.eraseText) == "Check";
    EXPECT_EQ(Control<QWidget>(Dlg::IDC_ERASE)->toolTip().toStdString(),
              efuse ? LoadMessage(IDS_TIP_EFUSE_CHECK) : std::string());
    EXPECT_EQ(Visible(Dlg::IDC_DEV_VERSION), c.versions);
    EXPECT_EQ(Visible(Dlg::IDC_FILE_VERSION), c.versions);
    uitest::SaveScreenshot(m_dlg.get(), std::string("main-dialog-layout-") + c.name);
}

// The last lambda turns each case's name into the test-name suffix, so a failure names the
// configuration.
INSTANTIATE_TEST_SUITE_P(
    MainDialog, MainDlgLayout,
    testing::Values(LayoutCase{"efuse_usb", "efuse-usb", "examples/efuse-usb.ini",
                               "ReaderEfuse 1.00 (Corvane USB Card Reader)", false, "VID", "Check", false},
                    LayoutCase{"efuse_pcie", "efuse-pcie", "examples/efuse-pcie.ini",
                               "ReaderEfuse 1.00 (Corvane PCIE Card Reader)", false, "SSVID", "Check", false},
                    LayoutCase{"eeprom_usb", "eeprom-usb", "examples/eeprom-usb.ini",
                               "ReaderEE 1.00 (Corvane USB Card Reader)", true, "VID", "Erase", false},
                    LayoutCase{"eeprom_pcie", "eeprom-pcie", "examples/eeprom-pcie.ini",
                               "ReaderEE 1.00 (Corvane PCIE Card Reader)", false, "SSVID", "Erase", false},
                    LayoutCase{"flash_usb", "flash-usb", "examples/flash-usb.ini",
                               "ReaderFF 1.00 (Corvane USB Card Reader)", true, "VID", "Erase", true}),
    [](const auto& info) { return std::string(info.param.name); });

// One chip configuration with the success message its Read must show and the caption that precedes
// the elapsed time.
struct ReadCase {
    const char* name;
    const char* preset;
    const char* ini;
    ResultCode success;
    const char* caption;
};

class MainDlgRead : public MainDlgTest, public testing::WithParamInterface<ReadCase> {};

// A Read on the simulated reader of every memory kind: the success box with the elapsed time, the
// fields of the image read and Update enabled.
TEST_P(MainDlgRead, ShowsTheReaderImage) {
    const ReadCase& c = GetParam();
    Start(c.preset, uitest::SourceText(c.ini));
    WaitUntilReady();
    // The tick before the click; the caption's time is the box's tick minus this, so with posted =
    // 1000 and the box shown at 1450 the caption reads "ReaderEE - 450 ms".
    const uint32_t posted = m_clock.TickCount();
    ReadAndWait(1);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(c.success));
    EXPECT_EQ(m_boxes.shown[0].caption,
              std::string(c.caption) + " - " + std::to_string(m_boxes.ticks[0] - posted) + " ms");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::None);
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID), FormatId(fields.GetVID()));
    EXPECT_EQ(Text(Dlg::IDC_DEV_PID), FormatId(fields.GetPID()));
    // The product row is compared only where the layout shows it, as the layout cases hide string
    // rows for some chips.
    if (Visible(Dlg::IDC_DEV_PRODUCT)) {
        EXPECT_EQ(Text(Dlg::IDC_DEV_PRODUCT), fields.GetProduct());
    }
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    // After the operation the progress bar is back at 0.
    EXPECT_EQ(Control<QProgressBar>(Dlg::IDC_PROGRESS)->value(), 0);
    uitest::SaveScreenshot(m_dlg.get(), std::string("main-dialog-read-") + c.name);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, MainDlgRead,
                         testing::Values(ReadCase{"efuse_usb", "efuse-usb", "examples/efuse-usb.ini",
                                                  IDS_READ_EFUSE_SUCCEED, "ReaderEfuse"},
                                         ReadCase{"efuse_pcie", "efuse-pcie", "examples/efuse-pcie.ini",
                                                  IDS_READ_EFUSE_SUCCEED, "ReaderEfuse"},
                                         ReadCase{"eeprom_usb", "eeprom-usb", "examples/eeprom-usb.ini",
                                                  IDS_READ_EEPROM_SUCCEED, "ReaderEE"},
                                         ReadCase{"eeprom_pcie", "eeprom-pcie", "examples/eeprom-pcie.ini",
                                                  IDS_READ_EEPROM_SUCCEED, "ReaderEE"},
                                         ReadCase{"flash_usb", "flash-usb", "examples/flash-usb.ini",
                                                  IDS_READ_FLASH_SUCCEED, "ReaderFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Force Check=1 in config.ini must reach both the dialog member and the process-wide request, and
// closing the dialog must withdraw the request.
TEST_F(MainDlgTest, ForceCheckSettingReachesTheEfuseFlows) {
    Start("efuse-usb", uitest::SourceText("examples/efuse-usb.ini"), "Force Check=1\n");
    WaitUntilReady();
    EXPECT_EQ(m_dlg->m_bForceCheck, 1u);
    EXPECT_TRUE(IsForceCheckRequested());
    // Closed here rather than in TearDown so the request can be checked after the end; TearDown's
    // own close then finds an ended dialog.
    m_dlg->reject();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
    EXPECT_FALSE(IsForceCheckRequested());
}

TEST_F(MainDlgTest, DownloadOnlyFormShowsTheFilePanelOnly) {
    std::string ini = uitest::SourceText("examples/eeprom-usb.ini");
    // Overwrites the 14 characters of "Customize UI=0" with the form value 2; if the example INI
    // lacked that text, find would return npos and replace would throw std::out_of_range.
    ini.replace(ini.find("Customize UI=0"), 14, "Customize UI=2");
    Start("eeprom-usb", ini);
    WaitUntilReady();
    // In the download-only form the whole device side is hidden, labels included, while the file
    // side stays visible.
    for (int id :
         {Dlg::IDC_DEVICE_GROUP, Dlg::IDC_READ, Dlg::IDC_ERASE, Dlg::IDC_UPDATE, Dlg::IDC_DETAIL,
          Dlg::IDC_DEV_MANUFACTURER, Dlg::IDC_DEV_PRODUCT, Dlg::IDC_DEV_SERIAL, Dlg::IDC_DEV_VID,
          Dlg::IDC_DEV_PID, Dlg::IDC_DEV_MANUFACTURER_LABEL, Dlg::IDC_DEV_VID_LABEL, Dlg::IDC_DEV_PID_LABEL})
        EXPECT_FALSE(Visible(id)) << id;
    for (int id : {Dlg::IDC_FILE_GROUP, Dlg::IDC_BROWSE, Dlg::IDC_DOWNLOAD_PATH, Dlg::IDC_FILE_VID,
                   Dlg::IDC_FILE_PID, Dlg::IDC_FILE_MANUFACTURER, Dlg::IDC_DOWNLOAD, Dlg::IDC_PROGRESS})
        EXPECT_TRUE(Visible(id)) << id;
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-download-only");
}

TEST_F(MainDlgTest, MissingLibraryDisablesEveryOperation) {
    // With no reader library, start-up ends with the load-failure box instead of a title, so the
    // test waits for the box rather than calling WaitUntilReady.
    Start("", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitForBoxes(1);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_LOAD_LIB_FAIL));
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderEE");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    // Every operation control and both VID fields stay disabled, and so does the detail button.
    for (int id : {Dlg::IDC_READ, Dlg::IDC_ERASE, Dlg::IDC_UPDATE, Dlg::IDC_DOWNLOAD, Dlg::IDC_BROWSE,
                   Dlg::IDC_DEV_VID, Dlg::IDC_FILE_VID, Dlg::IDC_DETAIL})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Control<QProgressBar>(Dlg::IDC_PROGRESS)->value(), 0);
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-library-missing");
}

TEST_F(MainDlgTest, UpdateTurnsIntoCancelWhileAReadRuns) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    // The click switches the dialog to its busy state at once, before any pumping.
    Click(Dlg::IDC_READ);
    // Until the worker answers, the only live operation control is Cancel.
    EXPECT_EQ(Text(Dlg::IDC_UPDATE), "Cancel");
    EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
    EXPECT_FALSE(Enabled(Dlg::IDC_READ));
    EXPECT_FALSE(Enabled(Dlg::IDC_BROWSE));
    EXPECT_FALSE(Enabled(Dlg::IDC_DEV_VID));
    // The cancel flag reads 0 while the read runs and 1 after the Cancel click.
    EXPECT_EQ(m_dlg->GetCancelFlag(), 0u);
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-read-running");
    Click(Dlg::IDC_UPDATE);
    EXPECT_EQ(m_dlg->GetCancelFlag(), 1u);
    // Cancel posts nothing: the read's own answer brings the dialog back to idle.
    WaitIdle();
    EXPECT_EQ(Text(Dlg::IDC_UPDATE), "Update");
}

TEST_F(MainDlgTest, FailedReadShowsTheErrorAndTheDefaultImage) {
    // The "none" preset gives a reader setup in which the read fails with the device-detection
    // message.
    Start("none", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    // The typed VID changes the upload image before the read, so the check below shows the failed
    // read restored the default image instead of keeping the edit.
    Type(Dlg::IDC_DEV_VID, "ABCD");
    ReadAndWait(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_DETECT_DEVICE_FAIL));
    EXPECT_EQ(m_boxes.shown[0].caption, "ReaderEE");
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    // The upload image is the default image again, and the panel shows it.
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    EXPECT_NE(fields.GetVID(), 0xABCD);
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID), FormatId(fields.GetVID()));
    EXPECT_EQ(Control<QProgressBar>(Dlg::IDC_PROGRESS)->value(), 0);
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-read-no-reader");
}

// A UM_SUCCEED posted by hand after advancing the clock by 1234 ms must report the time since the
// read was posted, so a read that took 40 ms gives "ReaderEE - 1274 ms".
TEST_F(MainDlgTest, SuccessCaptionCarriesTheElapsedTime) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    const uint32_t posted = m_clock.TickCount();
    ReadAndWait(1);
    m_clock.Advance(1234);
    const uint32_t elapsed = m_clock.TickCount() - posted;
    m_dlg->PostMessage(UM_SUCCEED, IDS_READ_EEPROM_SUCCEED, 0);
    WaitForBoxes(2);
    EXPECT_EQ(m_boxes.shown[1].text, "Read EEPROM Code Succeed.");
    EXPECT_EQ(m_boxes.shown[1].caption, "ReaderEE - " + std::to_string(elapsed) + " ms");
    EXPECT_EQ(m_boxes.shown[1].icon, MsgIcon::None);
}

// Each edit goes into the upload image at once and raises no box; the lower-case "12ab" is parsed
// as hexadecimal 0x12AB.
TEST_F(MainDlgTest, DeviceFieldEditsWriteTheUploadImage) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    Type(Dlg::IDC_DEV_VID, "12ab");
    Type(Dlg::IDC_DEV_PID, "0C0D");
    Type(Dlg::IDC_DEV_PRODUCT, "Line Reader");
    ImageFields fields = g_pDevTypeInfo->UploadFields();
    EXPECT_EQ(fields.GetVID(), 0x12AB);
    EXPECT_EQ(fields.GetPID(), 0x0C0D);
    EXPECT_EQ(fields.GetProduct(), "Line Reader");
    EXPECT_TRUE(m_boxes.shown.empty());
}

// The backup before a write cannot be made (a file stands where its folder goes): the update stops,
// and the box says which backup and why instead of only "Save File Data Fail!".
TEST_F(MainDlgTest, ABackupThatCannotBeMadeStopsTheUpdateAndTheBoxSaysWhy) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"), "Backup Folder=backups\n");
    // The backup key names "backups", but a plain file now stands at that path, so the folder
    // cannot be created when the update needs it.
    Folder().Write("backups", "not a folder");
    WaitUntilReady();
    ReadAndWait(1);
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(2);
    WaitIdle();
    const std::string text = m_boxes.shown[1].text;
    // rfind with position 0 is a starts-with test: the generic failure text must be followed by
    // the note on the backup and then its cause.
    EXPECT_EQ(text.rfind(LoadMessage(IDS_SAVE_FILE_DATA_FAIL) + "\n\nbackup before the write: ", 0), 0u)
        << text;
    EXPECT_NE(text.find("backups: the folder cannot be created"), std::string::npos) << text;
    EXPECT_EQ(m_boxes.shown[1].icon, MsgIcon::Error);
}

// An edit followed by Update must reach the reader, and a later Read must bring the written values
// back.
TEST_F(MainDlgTest, UpdateWritesTheEditedImageBackToTheReader) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    ReadAndWait(1);
    Type(Dlg::IDC_DEV_VID, "1A2B");
    Type(Dlg::IDC_DEV_SERIAL, "LINE-3");
    Click(Dlg::IDC_UPDATE);
    WaitForBoxes(2);
    WaitIdle();
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_UPDATE_EEPROM_SUCCEED));
    // The VID is set to 0000 before the second read, so seeing 1A2B afterwards proves the value
    // came from the reader and not from the earlier edit.
    Type(Dlg::IDC_DEV_VID, "0000");
    // Three boxes: the first read, the update and this read.
    ReadAndWait(3);
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID), "1A2B");
    EXPECT_EQ(Text(Dlg::IDC_DEV_SERIAL), "LINE-3");
}

TEST_F(MainDlgTest, DetailDialogFollowsTheMainDialog) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Detail()->reloads, 1);
    EXPECT_TRUE(Visible(Dlg::IDC_DETAIL));
    // Both busy values are 0 after start-up, when no operation runs.
    EXPECT_EQ(Detail()->enabled, std::make_pair(0u, 0u));

    Click(Dlg::IDC_DETAIL);
    ASSERT_TRUE(Detail()->shownAt.has_value());
    // The editor opens against the dialog's outer right edge, one pixel right of
    // frameGeometry().right() and at the same top.
    EXPECT_EQ(Detail()->shownAt->x(), m_dlg->frameGeometry().right() + 1);
    EXPECT_EQ(Detail()->shownAt->y(), m_dlg->frameGeometry().top());
    EXPECT_TRUE(Control<QPushButton>(Dlg::IDC_DETAIL)->isChecked());
    // While the editor is open the file side is locked.
    EXPECT_FALSE(Enabled(Dlg::IDC_BROWSE));
    EXPECT_TRUE(Enabled(Dlg::IDC_READ));

    // A product edit: refresh, scroll and highlight the new product string.
    Detail()->messages.clear();
    // Reset before the edit and checked again afterwards: the product edit must leave it at 0.
    g_pIcTypeIni->m_byLastWritePos = 0;
    Type(Dlg::IDC_DEV_PRODUCT, "Line 7");
    // A product edit sends exactly three messages in this order: a refresh with wParam 1, a scroll
    // to the string's position and a highlight of that position with lParam 8.
    ASSERT_EQ(Detail()->messages.size(), 3u);
    // The position is taken from the message rather than computed, so the test checks only that
    // scroll and highlight agree.
    const uint32_t position = Detail()->messages[1].wParam;
    EXPECT_EQ(Detail()->messages[0], (FakeDetailDialog::Message{UM_DETAIL_REFRESH, 1, 0}));
    EXPECT_EQ(Detail()->messages[1], (FakeDetailDialog::Message{UM_DETAIL_SCROLL_TO, position, 0}));
    EXPECT_EQ(Detail()->messages[2], (FakeDetailDialog::Message{UM_DETAIL_HIGHLIGHT, position, 8}));
    EXPECT_EQ(g_pIcTypeIni->m_byLastWritePos, 0);

    // The second click hides the editor with UM_DETAIL_SHOW and wParam 0, unchecks the button and
    // unlocks the file side.
    Click(Dlg::IDC_DETAIL);
    EXPECT_EQ(Detail()->messages.back(), (FakeDetailDialog::Message{UM_DETAIL_SHOW, 0, 0}));
    EXPECT_FALSE(Control<QPushButton>(Dlg::IDC_DETAIL)->isChecked());
    EXPECT_TRUE(Enabled(Dlg::IDC_BROWSE));

    // A read is forwarded with its check result, and the editor follows the busy state.
    ReadAndWait(1);
    // The last message after the read is the image change with wParam 1, the check result the read
    // image got.
    EXPECT_EQ(Detail()->messages.back(), (FakeDetailDialog::Message{UM_IMAGE_CHANGED, 1, 0}));
    EXPECT_EQ(Detail()->enabled, std::make_pair(0u, 0u));
}

// Text too long for the image, or with characters an image cannot hold (it keeps Latin-1 only), is
// refused: the old text comes back and the image is unchanged, never stored as "???".
TEST_F(MainDlgTest, StringsThatDoNotFitAreRefusedAndTheOldTextComesBack) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    const std::string before = Text(Dlg::IDC_DEV_MANUFACTURER);
    // A byte copy of the whole upload image, compared after each refusal to show nothing was
    // written.
    const std::vector<uint8_t> image(g_pDevTypeInfo->GetDataUp(),
                                     g_pDevTypeInfo->GetDataUp() + g_pDevTypeInfo->GetDataUpSize());
    // The first text is 60 characters, too long for the field; the second is multi-byte UTF-8 text
    // of the kind the image cannot hold.
    const std::string refused[] = {std::string(60, 'M'), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    for (size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(refused[i]);
        Type(Dlg::IDC_DEV_MANUFACTURER, refused[i]);
        // Each refusal adds one box, so the i-th text waits for i + 1 boxes.
        WaitForBoxes(i + 1);
        EXPECT_EQ(m_boxes.shown[i].text, LoadMessage(IDS_TOO_MANY_CHARACTERS));
        EXPECT_EQ(Text(Dlg::IDC_DEV_MANUFACTURER), before);
        EXPECT_EQ(std::vector<uint8_t>(g_pDevTypeInfo->GetDataUp(),
                                       g_pDevTypeInfo->GetDataUp() + g_pDevTypeInfo->GetDataUpSize()),
                  image);
    }
}

TEST_F(MainDlgTest, BrowsedFileFillsTheFilePanel) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string path = SaveUploadImage("image.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    ASSERT_EQ(m_files.requests.size(), 1u);
    // The request asks for .bin by default with a filter of description and pattern pairs
    // separated by '|' and closed by "||".
    EXPECT_EQ(m_files.requests[0].defaultExtension, "bin");
    EXPECT_EQ(m_files.requests[0].filter, "Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    // The file fields are enabled once the file has loaded, so waiting on that avoids reading the
    // panel too early.
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD_PATH), path);
    // The file was saved from the current upload image, so its fields match the device panel's.
    EXPECT_EQ(Text(Dlg::IDC_FILE_VID), Text(Dlg::IDC_DEV_VID));
    EXPECT_EQ(Text(Dlg::IDC_FILE_MANUFACTURER), Text(Dlg::IDC_DEV_MANUFACTURER));
    EXPECT_TRUE(Enabled(Dlg::IDC_DOWNLOAD));
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD), "Download");
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-file-loaded");
}

TEST_F(MainDlgTest, MissingConfiguredFileEmptiesThePathAndSaysSo) {
    // A configured download file that does not exist: start-up says so with a box and clears the
    // path, so Download stays disabled.
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"), "Download File=gone.bin\n");
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_LOAD_FILE_DATA_FAIL));
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD_PATH), "");
    EXPECT_FALSE(Enabled(Dlg::IDC_DOWNLOAD));
}

TEST_F(MainDlgTest, FileModifiedOnDiskIsReloadedAndDownloadedWithOneClick) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string path = SaveUploadImage("image.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));

    // Another program replaces the file by one with a new VID.
    g_pDevTypeInfo->UploadFields().SetVID(0x4321);
    ReplaceFile(path, SaveUploadImage("staging/image.bin"));
    // The dialog notices the replacement by itself; FileModified turns 1 without any click.
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->FileModified() == 1; }));

    Click(Dlg::IDC_DOWNLOAD);
    // The reload question is shown during the click; no answer is queued, so it takes OK and the
    // reload goes ahead.
    ASSERT_GE(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, path + "\n has been modified outside. Do you want to reload it?");
    EXPECT_EQ(m_boxes.shown[0].buttons, MsgButtons::OkCancel);
    // The reloaded file is shown and its download follows without a second click.
    WaitForBoxes(2);
    EXPECT_EQ(Text(Dlg::IDC_FILE_VID), "4321");
    EXPECT_EQ(m_boxes.shown[1].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
    EXPECT_EQ(m_boxes.shown[1].caption.rfind("ReaderEE - ", 0), 0u) << m_boxes.shown[1].caption;
    // Reloading clears the modified flag.
    EXPECT_EQ(m_dlg->FileModified(), 0u);
    WaitIdle();
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-file-reloaded");
    // The reader holds the reloaded image.
    ReadAndWait(3);
    EXPECT_EQ(m_boxes.shown[2].text, LoadMessage(IDS_READ_EEPROM_SUCCEED));
    EXPECT_EQ(Text(Dlg::IDC_DEV_VID), "4321");
}

TEST_F(MainDlgTest, DeclinedReloadDownloadsTheDataLoadedBeforeAndAsksAgainNextTime) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string path = SaveUploadImage("image.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    const std::string vid = Text(Dlg::IDC_FILE_VID);
    g_pDevTypeInfo->UploadFields().SetVID(0x4321);
    ReplaceFile(path, SaveUploadImage("staging/image.bin"));
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->FileModified() == 1; }));

    // Cancel to the reload question: the download uses the data loaded before, the file panel
    // keeps its old VID and the flag stays 1, so the next Download asks again.
    m_boxes.answers.push_back(MsgAnswer::Cancel);
    Click(Dlg::IDC_DOWNLOAD);
    // Two boxes: the question and the download's result.
    WaitForBoxes(2);
    WaitIdle();
    EXPECT_EQ(Text(Dlg::IDC_FILE_VID), vid);
    EXPECT_EQ(m_dlg->FileModified(), 1u);
    Click(Dlg::IDC_DOWNLOAD);
    ASSERT_GE(m_boxes.shown.size(), 3u);
    EXPECT_EQ(m_boxes.shown[2].buttons, MsgButtons::OkCancel);
}

TEST_F(MainDlgTest, RemovedFileIsReportedAtDownload) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string path = SaveUploadImage("image.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // The file is removed behind the dialog's back; the dialog notices it by itself and
    // FileMissing turns 1.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->FileMissing() == 1; }));
    Click(Dlg::IDC_DOWNLOAD);
    // Exactly one box, shown during the click, and the Download caption stays, so no request went
    // to the worker.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, path + "\n can not be found.");
    // Nothing was requested: the dialog stays idle.
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD), "Download");
}

TEST_F(MainDlgTest, FileFailingTheChipCheckIsDownloadedOnlyAfterAnExplicitYes) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    // Dumps the reader's EEPROM through the simulator into memory.bin and returns its bytes,
    // bypassing the dialog.
    auto memory = [&] {
        m_sim->MustSim("read 0 eeprom " + Folder().File("memory.bin"));
        return Folder().Read("memory.bin");
    };
    const std::string before = memory();
    // An all-zero image of the right size loads but fails the vendor-information check, so Browse
    // shows an error box and still leaves Download enabled.
    Folder().Write("zero.bin", std::string(g_pDevTypeInfo->GetDataUpSize(), '\0'));
    const std::string path = Folder().File("zero.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_FILE_VENDOR_INFO_INVALID));
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Error);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_DOWNLOAD); }));

    // Unanswered, the question takes its default button: No. Nothing is written.
    Click(Dlg::IDC_DOWNLOAD);
    ASSERT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_boxes.shown[1].buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_boxes.shown[1].icon, MsgIcon::Warning);
    EXPECT_EQ(m_boxes.shown[1].text.rfind(path + "\n", 0), 0u) << m_boxes.shown[1].text;
    // Pumped to show that nothing follows a No: no further box, the dialog idle and the reader
    // memory unchanged.
    uitest::PumpPending();
    EXPECT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD), "Download");
    EXPECT_EQ(memory(), before);

    // With Yes queued the download runs: box 3 is the question again and box 4 the success.
    m_boxes.answers.push_back(MsgAnswer::Yes);
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(4);
    EXPECT_EQ(m_boxes.shown[2].buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_boxes.shown[3].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
    EXPECT_NE(memory(), before);
}

// A serial number typed into the file panel is looked up in the history before Download writes it.
struct SerialReuseCase {
    const char* name;
    const char* typed; // nullptr: the file's own serial number stays
    // When false, "Serial Reuse Question=0" is written into config.ini.
    bool bQuestionOn;
    // Whether the reuse question must be shown.
    bool bAsked;
    MsgAnswer answer; // to the question, when asked
    // Whether QDWriteEeprom must show up in the simulator's journal.
    bool bWritten;
};

class MainDlgSerialReuse : public MainDlgTest, public testing::WithParamInterface<SerialReuseCase> {};

// Download asks only when the serial number was changed to one the history says was written
// before, and writes only without a question or after Yes.
TEST_P(MainDlgSerialReuse, AsksOnlyForAChangedSerialWrittenBefore) {
    const SerialReuseCase& c = GetParam();
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"),
          c.bQuestionOn ? "" : "Serial Reuse Question=0\n");
    WaitUntilReady();
    m_files.paths.push_back(SaveUploadImage("image.bin"));
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // Another unit got both the file's serial number and USED1 before.
    const std::string fileSerial = Text(Dlg::IDC_FILE_SERIAL);
    // Both the file's own serial and USED1 are recorded as earlier writes, so only the typed value
    // decides whether a question comes.
    for (const std::string& serial : {fileSerial, std::string("USED1")})
        uitest::RecordEarlierWrite(serial, "0BADF00D", "2026-12-01T08:00:00.000Z");
    if (c.typed)
        Type(Dlg::IDC_FILE_SERIAL, c.typed);
    // Journaling starts only now, so the write check sees only this download's calls.
    m_sim->MustSim("journal on");
    if (c.bAsked)
        m_boxes.answers.push_back(c.answer);

    Click(Dlg::IDC_DOWNLOAD);
    if (c.bAsked) {
        // The question comes once the worker has found the reader the download goes to.
        WaitForBoxes(1);
        uitest::ExpectSerialReuseQuestion(m_boxes.shown[0], "USED1, first written 2026-12-01 08:00:00 UTC");
    }
    // Boxes before the result: 1 when the question was asked, else 0.
    const size_t questions = c.bAsked ? 1 : 0;
    if (c.bWritten) {
        WaitForBoxes(questions + 1);
        EXPECT_EQ(m_boxes.shown.back().text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
        EXPECT_FALSE(m_sim->JournalOf("QDWriteEeprom").empty());
    } else {
        // Refused: after pumping, no box beyond the question, Download idle and enabled, and no
        // write in the journal.
        uitest::PumpPending();
        EXPECT_EQ(m_boxes.shown.size(), questions);
        EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD), "Download");
        EXPECT_TRUE(Enabled(Dlg::IDC_DOWNLOAD));
        EXPECT_EQ(m_sim->JournalOf("QDWriteEeprom"), std::vector<std::string>());
    }
}

// QuestionTurnedOff types USED1 as well, but the setting suppresses the question and the write
// goes ahead.
INSTANTIATE_TEST_SUITE_P(
    MainDialog, MainDlgSerialReuse,
    testing::Values(SerialReuseCase{"ChangedToOneWrittenBefore", "USED1", true, true, MsgAnswer::No, false},
                    SerialReuseCase{"WrittenAgainOnYes", "USED1", true, true, MsgAnswer::Yes, true},
                    SerialReuseCase{"FilesOwnSerialNotAsked", nullptr, true, false, MsgAnswer::No, true},
                    SerialReuseCase{"NewSerialNotAsked", "FRESH1", true, false, MsgAnswer::No, true},
                    SerialReuseCase{"QuestionTurnedOff", "USED1", false, false, MsgAnswer::No, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The question is about the reader the download goes to: the one attached when Download is pressed,
// not the one the last operation found.
TEST_F(MainDlgTest, SerialReuseAskedOnASecondDownloadToAnotherReader) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    m_files.paths.push_back(SaveUploadImage("image.bin"));
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // The first download records SN1000 for the reader that is attached now.
    Type(Dlg::IDC_FILE_SERIAL, "SN1000");
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(1);
    ASSERT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
    WaitIdle();

    // The operator swaps the reader for another one and downloads again.
    m_sim->MustSim("detach 0");
    m_sim->MustSim("add eeprom-usb");
    m_sim->MustSim("journal on");
    // No to the question keeps the write from happening on the new reader.
    m_boxes.answers.push_back(MsgAnswer::No);
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(2);
    const std::string question =
        "This serial number was already written to another reader:\n    SN1000, first written ";
    EXPECT_EQ(m_boxes.shown[1].text.rfind(question, 0), 0u) << m_boxes.shown[1].text;
    EXPECT_EQ(m_boxes.shown[1].buttons, MsgButtons::YesNo);
    uitest::PumpPending();
    EXPECT_EQ(m_boxes.shown.size(), 2u);
    EXPECT_EQ(m_sim->JournalOf("QDWriteEeprom"), std::vector<std::string>());
    EXPECT_EQ(Text(Dlg::IDC_DOWNLOAD), "Download");
    EXPECT_TRUE(Enabled(Dlg::IDC_DOWNLOAD));

    // The first reader again: the same unit gets its own serial number again without a question.
    m_sim->MustSim("detach 1");
    m_sim->MustSim("attach 0");
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(3);
    EXPECT_EQ(m_boxes.shown[2].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
    EXPECT_FALSE(m_sim->JournalOf("QDWriteEeprom").empty());
}

TEST_F(MainDlgTest, HistoryThatCannotBeReadAsksNothingAndSaysSo) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"), "History File=not-a-history.db\n");
    // The history file exists but holds plain text, so opening it as a database fails at download
    // time.
    Folder().Write("not-a-history.db", "plain text, not a database");
    WaitUntilReady();
    m_files.paths.push_back(SaveUploadImage("image.bin"));
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    Type(Dlg::IDC_FILE_SERIAL, "USED1");

    // GoogleTest's stderr capture collects what the dialog prints during the download; the note
    // about unchecked serial numbers goes there rather than into a box.
    testing::internal::CaptureStderr();
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(1);
    const std::string errors = testing::internal::GetCapturedStderr();
    // No question: the download ran, and the note says the serial number was not checked.
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED));
    EXPECT_NE(
        errors.find("quillix: The operation history could not be read (file is not a database); the serial "
                    "numbers were not checked.\n"),
        std::string::npos)
        << errors;
}

TEST_F(MainDlgTest, HistoryThatCannotBeWrittenIsNotedOnceBelowTheControls) {
    // A file where the history's folder should be.
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"), "History File=plain/history.db\n");
    // A plain file named "plain" stands where the history's folder goes, so recording fails.
    Folder().Write("plain", "x");
    WaitUntilReady();
    // The note label is looked up by name each time, because it appears only after the first
    // failing record.
    auto note = [&] { return m_dlg->findChildren<QLabel*>(ControlName(Dlg::IDC_HISTORY_NOTE)); };
    EXPECT_TRUE(note().empty());
    // The height before the note, to show the dialog grows to fit it.
    const int height = m_dlg->height();

    ReadAndWait(1);
    ASSERT_TRUE(PumpUntil([&] { return !note().empty(); }));
    // The read's own result stands; the note says why nothing was recorded.
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_READ_EEPROM_SUCCEED));
    EXPECT_EQ(note()[0]->text().toStdString(), LastHistoryNote());
    EXPECT_EQ(LastHistoryNote().rfind("The operation history could not be written (", 0), 0u)
        << LastHistoryNote();
    const int grown = m_dlg->height();
    EXPECT_GT(grown, height);
    uitest::SaveScreenshot(m_dlg.get(), "main-dialog-history-note");

    // The next failing record leaves one note line and the dialog's size as they are.
    ReadAndWait(2);
    uitest::PumpPending();
    EXPECT_EQ(note().size(), 1u);
    EXPECT_EQ(m_dlg->height(), grown);
    EXPECT_EQ(m_boxes.shown.size(), 2u);
}

TEST_F(MainDlgTest, BrowsingAnotherFileForgetsTheChangeSeenOnThePreviousOne) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string first = SaveUploadImage("first.bin");
    std::string second = SaveUploadImage("second.bin");
    m_files.paths.push_back(first);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    ReplaceFile(first, SaveUploadImage("staging/first.bin"));
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->FileModified() == 1; }));

    m_files.paths.push_back(second);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // Loading another file clears the flag the first file's change set, so Download asks nothing.
    EXPECT_EQ(m_dlg->FileModified(), 0u);
    Click(Dlg::IDC_DOWNLOAD);
    WaitForBoxes(1);
    EXPECT_EQ(m_boxes.shown[0].text, LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED)) << "no reload question";
}

TEST_F(MainDlgTest, VersionFieldsFollowTheIcTypeInUse) {
    Start("flash-usb", uitest::SourceText("examples/flash-usb.ini"));
    WaitUntilReady();
    EXPECT_TRUE(Visible(Dlg::IDC_DEV_VERSION));
    EXPECT_TRUE(Visible(Dlg::IDC_FILE_VERSION));
    // The editor switched to an EEPROM IC INI file; the worker reports the new device type ready.
    g_ProjectType = EEPROM;
    m_dlg->PostMessage(UM_LIB_READY, 0, 0);
    uitest::PumpPending();
    EXPECT_FALSE(Visible(Dlg::IDC_DEV_VERSION));
    EXPECT_FALSE(Visible(Dlg::IDC_FILE_VERSION));
}

TEST_F(MainDlgTest, ClosingStopsTheWorkerAndSavesTheDownloadFile) {
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    std::string path = SaveUploadImage("image.bin");
    m_files.paths.push_back(path);
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // Earlier sleeps are cleared so the last one recorded belongs to the shutdown.
    m_clock.ClearSleeps();
    m_dlg->reject();
    // The dialog ends only after the worker did.
    EXPECT_FALSE(m_dlg->HasEnded());
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
    // The last sleep of the shutdown is 128 ms on the fake clock.
    EXPECT_EQ(m_clock.Sleeps().back(), 128u);
    // Closing stores the loaded file's path in config.ini as Download File.
    EXPECT_EQ(g_pConfigIni->GetString("Quillix Config", "Download File", ""), path);
}

} // namespace

// Endurance of the main dialog: many Read, Download and Update cycles in a row on one reader. Nothing
// piles up in the worker's queue, every reader handle that is opened is closed again, each operation
// succeeds and the reader holds what the dialog wrote; LeakSanitizer (the ASan build of the suite)
// checks the exit. The suite runs a few cycles; the long run (500, with LeakSanitizer preloaded into the
// normal build, README) sets QUILLIX_ENDURANCE_CYCLES and prints one table.
TEST_F(MainDlgTest, EnduranceOfReadDownloadUpdate) {
    // Unset or empty gives 5 cycles; atoi returns 0 for text that is not a number, and then no
    // cycle runs.
    const char* count = std::getenv("QUILLIX_ENDURANCE_CYCLES");
    const int cycles = count && *count ? std::atoi(count) : 5;
    Start("eeprom-usb", uitest::SourceText("examples/eeprom-usb.ini"));
    WaitUntilReady();
    m_files.paths.push_back(SaveUploadImage("image.bin"));
    Click(Dlg::IDC_BROWSE);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(Dlg::IDC_FILE_VID); }));
    // Journaling starts after the file load, so the counts below cover the cycles only.
    m_sim->MustSim("journal on");

    const std::string expected[] = {LoadMessage(IDS_READ_EEPROM_SUCCEED),
                                    LoadMessage(IDS_DOWNLOAD_EEPROM_SUCCEED),
                                    LoadMessage(IDS_UPDATE_EEPROM_SUCCEED)};
    int failedOperations = 0;
    int wrongReads = 0;
    size_t queueAfterFirst = 0;
    size_t largestQueue = 0;
    std::string typedVid;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Box count at the start of the cycle; each cycle adds three, for read, download and
        // update, at positions boxes, boxes + 1 and boxes + 2.
        const size_t boxes = m_boxes.shown.size();
        ReadAndWait(boxes + 1);
        // From the second cycle on, the read must return the VID the previous cycle's Update
        // wrote, since the Download in between comes after the read.
        if (!typedVid.empty() && Text(Dlg::IDC_DEV_VID) != typedVid) {
            ++wrongReads;
            ADD_FAILURE() << "cycle " << cycle << ": read VID " << Text(Dlg::IDC_DEV_VID) << ", updated "
                          << typedVid;
        }
        Click(Dlg::IDC_DOWNLOAD);
        WaitForBoxes(boxes + 2);
        WaitIdle();
        // Distinct VID per cycle in four hex digits: cycle 0 gives "1000" and cycle 10 gives
        // "100A", so a stale read is noticed.
        typedVid = platform::StrPrintf("%04X", 0x1000 + cycle);
        Type(Dlg::IDC_DEV_VID, typedVid);
        Click(Dlg::IDC_UPDATE);
        WaitForBoxes(boxes + 3);
        WaitIdle();
        // Each of the three boxes is compared with the success message of its operation in the
        // cycle's order.
        for (size_t i = 0; i < 3; ++i) {
            if (m_boxes.shown[boxes + i].text != expected[i]) {
                ++failedOperations;
                ADD_FAILURE() << "cycle " << cycle << ": " << m_boxes.shown[boxes + i].text;
            }
        }
        // The queue size after cycle 0 is the baseline; a later cycle that leaves more requests
        // queued stops the test.
        const size_t queued = g_pVrkThread->QueuedRequests();
        largestQueue = std::max(largestQueue, queued);
        if (cycle == 0)
            queueAfterFirst = queued;
        ASSERT_LE(queued, queueAfterFirst) << "cycle " << cycle << ": the worker's queue grows";
    }

    size_t opens = 0;
    size_t closes = 0;
    for (const std::string& line : m_sim->Journal()) {
        // Both calls that hand out a handle count as opens, but only when the journal shows a
        // non-null result.
        const bool open =
            line.find("QDOpenVrk") != std::string::npos || line.find("QDGetInstHandle") != std::string::npos;
        if (open && line.find("-> 0x0") == std::string::npos)
            ++opens;
        // A handle a reset killed is closed all the same (the close of a dead handle answers 0).
        if (line.find("QDClose(") != std::string::npos)
            ++closes;
    }
    // Prints one table row to stdout with the counts gathered above.
    std::printf("main dialog endurance, %d Read/Download/Update cycles on one eeprom-usb reader:\n", cycles);
    std::printf(
        "| Cycles | Operations failed | Wrong reads | Worker queue after the first / largest | Opens | "
        "Closes |\n|---|---|---|---|---|---|\n");
    std::printf("| %d | %d | %d | %zu / %zu | %zu | %zu |\n", cycles, failedOperations, wrongReads,
                queueAfterFirst, largestQueue, opens, closes);
    EXPECT_GT(opens, 0u);
    // Equal counts mean each handle that was opened was closed again.
    EXPECT_EQ(closes, opens) << "every handle opened is closed";
}
