/*
 * Tests the editor's detail dialog over the sample EEPROM IC INI file, with its "UI Type"
 * rewritten per test: which tabs appear, the IC type combo, saving and loading the image, hiding
 * on escape, the hex view, LUN page ticks and strings, and advanced property edits. Each test
 * starts the editor through the fixture (Start, or StartEditor with its own files), drives
 * controls found by their ids, pumps pending events, and then checks the image bytes through
 * Image() and the messages the main dialog was posted through MainPosted(). Paths for the file
 * dialogs are queued in m_files before the button is clicked. Several tests also save screenshots
 * of what they show.
 */
#include "core/Broadcast.h"
#include "core/FailureDetail.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/ui/EditorFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ResultDialog.h"
#include "ui/editor/BinaryEditCtrl.h"
#include "ui/editor/DetailDlg.h"
#include "ui/editor/DetailPage1.h"
#include "ui/editor/DetailPageLunAndStr.h"
#include "ui/editor/DetailSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The sample EEPROM IC INI file with the given "UI Type".
std::string SampleIni(const std::string& uiType) {
    // The example must contain "UI Type=3", and only its first occurrence is replaced; if the key
    // is absent, find returns npos and replace throws std::out_of_range.
    std::string ini = uitest::SourceText("examples/eeprom-usb.ini");
    const std::string key = "UI Type=3";
    ini.replace(ini.find(key), key.size(), "UI Type=" + uiType);
    return ini;
}

// The position of the advanced page's property of that name; past the end when it has none.
size_t PropertyIndex(const CDetailPage_1& page, const std::string& name) {
    // This is a linear search by exact name. The size of the list stands for "not found", so
    // callers check the index with ASSERT_LT before they use it.
    for (size_t i = 0; i < page.m_Properties.size(); ++i)
        if (page.m_Properties[i].strName == name)
            return i;
    return page.m_Properties.size();
}

// The detail dialog over the sample IC INI file as chip.ini (and optionally a second one, other.ini).
class DetailDlgTest : public uitest::EditorFixture {
protected:
    // iniName picks the file in use and may name one that is not among the files, as in the
    // stale-name test. secondIni adds other.ini with UI type 0, which is what makes the IC type
    // combo show.
    void Start(const std::string& uiType, const std::string& iniName = "chip.ini", bool secondIni = false) {
        std::vector<std::pair<std::string, std::string>> files = {{"chip.ini", SampleIni(uiType)}};
        if (secondIni)
            files.emplace_back("other.ini", SampleIni("0"));
        StartEditor(files, iniName);
    }
};

struct PageSetCase {
    const char* uiType;
    std::vector<std::string> tabs;
};

// Uses the editor fixture and takes a PageSetCase parameter, so every UI type runs the same test
// body.
class DetailPageSetTest : public DetailDlgTest, public testing::WithParamInterface<PageSetCase> {};

// Every page of the set is shown in turn, each as its own screenshot.
TEST_P(DetailPageSetTest, TabsFollowUiType) {
    Start(GetParam().uiType);
    EXPECT_EQ(Tabs(), GetParam().tabs);
    // Goes through the tabs as the sheet counts them, not as the expected list does. The tab
    // caption is lower-cased and its blanks become dashes, so tab 2 of UI type 3 is saved as
    // "detail-uitype3-tab2-lun-and-string".
    for (int tab = 0; tab < m_dlg->Sheet()->count(); ++tab) {
        m_dlg->Sheet()->setCurrentIndex(tab);
        uitest::PumpPending();
        std::string caption = m_dlg->Sheet()->tabText(tab).toLower().replace(' ', '-').toStdString();
        uitest::SaveScreenshot(m_dlg.get(), std::string("detail-uitype") + GetParam().uiType + "-tab" +
                                                std::to_string(tab + 1) + "-" + caption);
    }
}

// Each case lists the tab captions in order. A caption can repeat, as "Lun and String" does three
// times for UI type 31.
INSTANTIATE_TEST_SUITE_P(
    UiTypes, DetailPageSetTest,
    testing::Values(PageSetCase{"0", {"Advanced Property"}},
                    PageSetCase{"3", {"Advanced Property", "Lun and String", "Socket and String"}},
                    PageSetCase{"9", {"Advanced Property", "Lun and String", "Vendor File"}},
                    PageSetCase{"31",
                                {"Advanced Property", "Lun and String", "Socket and String", "Lun and String",
                                 "Vendor File", "Lun and String"}}),
    // Named by the UI type: the default name prints the case's bytes, pointers included, which differ
    // between the listing and the run.
    [](const testing::TestParamInfo<PageSetCase>& info) {
        return std::string("UiType") + info.param.uiType;
    });

// Starts with UI type 31's six pages, then rewrites chip.ini as type 9 and reloads it. Only type
// 9's three pages may remain, so the old pages must be dropped rather than kept in front of the
// new ones.
TEST_F(DetailDlgTest, ReloadTwiceKeepsOnlyTheSecondPageSet) {
    Start("31");
    m_folder.Write("chip.ini", SampleIni("9"));
    g_pIcTypeIni->LoadIcIni();
    g_pIcTypeIni->Parse_ProjectType();
    m_dlg->ReloadSettings();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Advanced Property", "Lun and String", "Vendor File"}));
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "Detail Config - Sample EEPROM USB 7464");
}

// With a single IC INI file there is nothing to choose from, so both the combo and its label stay
// hidden.
TEST_F(DetailDlgTest, IcTypeComboHiddenWithOneFile) {
    Start("0");
    EXPECT_FALSE(FindControl<QComboBox>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE)->isVisible());
    EXPECT_FALSE(FindControl<QLabel>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE_LABEL)->isVisible());
}

TEST_F(DetailDlgTest, IcTypeComboSelectsTheFileInUse) {
    Start("0", "other.ini", true);
    auto* combo = FindControl<QComboBox>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentText().toStdString(), "other.ini");
    EXPECT_EQ(combo->toolTip().toStdString(), LoadMessage(IDS_TIP_IC_TYPE));
    uitest::SaveScreenshot(m_dlg.get(), "detail-ictype-two-files");
}

// A name that matches no file falls back to the first entry of the combo. The global IC INI name
// is set to that entry as well, so the dialog and the model agree.
TEST_F(DetailDlgTest, IcTypeComboStaleNameTakesTheFirstFile) {
    Start("0", "gone.ini", true);
    auto* combo = FindControl<QComboBox>(m_dlg.get(), CDetailDlg::IDC_IC_TYPE);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(g_pIcTypeIni->m_strIniName, combo->itemText(0).toStdString());
}

// Byte 0x20 is set to 0x5A so the saved file differs from a freshly filled image. Each click takes
// the path queued before it: savePaths for Save, paths for Load.
TEST_F(DetailDlgTest, SaveThenLoadRoundTrip) {
    Start("1");
    Image()[0x20] = 0x5A;
    const std::vector<uint8_t> saved(Image(), Image() + g_pDevTypeInfo->GetDataUpSize());
    const std::string path = m_folder.File("image.bin");
    m_files.savePaths.push_back(path);
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_SAVE)->click();
    EXPECT_EQ(platform::ReadWholeFile(path), saved);

    // Refills the image with 0xFF, so only a working load can bring back the saved bytes.
    g_pDevTypeInfo->AllocUploadImage(saved.size(), 0xFF);
    m_files.paths.push_back(path);
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_LOAD)->click();
    EXPECT_EQ(std::vector<uint8_t>(Image(), Image() + g_pDevTypeInfo->GetDataUpSize()), saved);
    ASSERT_FALSE(MainPosted().empty());
    EXPECT_EQ(MainPosted().back(), std::make_pair(UM_IMAGE_CHANGED, uintptr_t{1}));

    // A load from a file that does not exist must end in UM_FAIL with IDS_LOAD_FILE_DATA_FAIL.
    m_files.paths.push_back(m_folder.File("missing.bin"));
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_LOAD)->click();
    EXPECT_EQ(MainPosted().back(), std::make_pair(UM_FAIL, uintptr_t{IDS_LOAD_FILE_DATA_FAIL}));

    // An empty file releases the image: the main dialog hears of it, so its device fields empty too.
    m_folder.Write("empty.bin", "");
    m_files.paths.push_back(m_folder.File("empty.bin"));
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_LOAD)->click();
    ASSERT_GE(MainPosted().size(), 2u);
    // The release notice (UM_IMAGE_CHANGED with 0) must come just before the failure, so these are
    // the last two messages.
    EXPECT_EQ(MainPosted()[MainPosted().size() - 2], std::make_pair(UM_IMAGE_CHANGED, uintptr_t{0}));
    EXPECT_EQ(MainPosted().back(), std::make_pair(UM_FAIL, uintptr_t{IDS_LOAD_FILE_DATA_FAIL}));
}

// A plain file named "file" takes the place of the folder, so the save path under it cannot be
// created.
TEST_F(DetailDlgTest, SaveFailureIsReported) {
    Start("0");
    m_folder.Write("file", "x");
    m_files.savePaths.push_back(m_folder.File("file") + "/image.bin");
    FindControl<QPushButton>(m_dlg.get(), CDetailDlg::IDC_SAVE)->click();
    ASSERT_FALSE(MainPosted().empty());
    EXPECT_EQ(MainPosted().back(), std::make_pair(UM_FAIL, uintptr_t{IDS_SAVE_FILE_DATA_FAIL}));
    // The main dialog's box names the file and why.
    EXPECT_EQ(FailureDetailFor(IDS_SAVE_FILE_DATA_FAIL),
              m_folder.File("file") +
                  "/image.bin: its folder is missing or is not a folder, or a folder has its name");
}

// reject only hides the dialog. ShowAt brings it back on the same page object and with the same
// two tabs that UI type 1 gives.
TEST_F(DetailDlgTest, EscapeHidesAndKeepsThePages) {
    Start("1");
    auto* page = ShowPage<CDetailPage_2>(2);
    m_dlg->reject();
    uitest::PumpPending();
    EXPECT_FALSE(m_dlg->isVisible());
    m_dlg->ShowAt(QPoint(10, 10));
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->Sheet()->currentWidget(), page);
    EXPECT_EQ(Tabs().size(), 2u);
}

// The first line of the hex view states the image size, 128 bytes for this sample.
TEST_F(DetailDlgTest, HexViewShowsTheImage) {
    Start("0");
    const std::string text = m_dlg->HexView()->toPlainText().toStdString();
    EXPECT_EQ(text.substr(0, text.find('\n')), "---- :  BINARY DATA (128 BYTES)");
}

// The box's state is read first, so the test holds whichever way the box starts. A click must flip
// bit 0 of the image byte at LUN 1's address and the page's bCard[0][1] together.
TEST_F(DetailDlgTest, LunPageTickWritesTheImageAndHighlights) {
    Start("1");
    auto* page = ShowPage<CDetailPage_2>(2);
    uitest::SaveScreenshot(m_dlg.get(), "detail-lun-page2");
    const uint8_t lun1 = g_pDevTypeInfo->UploadFields().GetLunAddr(1);
    auto* box = FindControl<QCheckBox>(page, CDetailPage_LunAndStr::CardBoxId(1, 1));
    ASSERT_NE(box, nullptr);
    const bool before = box->isChecked();
    box->click();
    uitest::PumpPending();
    EXPECT_EQ((Image()[lun1] & 0x01) != 0, !before);
    EXPECT_EQ(page->m_Cards.bCard[0][1], !before);
    uitest::SaveScreenshot(m_dlg.get(), "detail-lun-page2-ticked");
}

// setText alone does not emit textEdited, so the signal is emitted by hand to stand for typing.
// The refusal may come at any of the five edits, so every posted message is searched for it.
TEST_F(DetailDlgTest, LunStringThatDoesNotFitIsRefused) {
    Start("1");
    auto* page = ShowPage<CDetailPage_2>(2);
    std::vector<uint8_t> before(Image(), Image() + g_pDevTypeInfo->GetDataUpSize());
    const std::string previous = page->m_strLun[0];
    // Long strings on every LUN overflow the 128-byte image's string area.
    for (int n = 0; n < 5; ++n) {
        auto* edit = FindControl<QLineEdit>(page, CDetailPage_LunAndStr::IDC_LUN_STR + n);
        edit->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
        emit edit->textEdited(edit->text());
    }
    bool refused = false;
    for (const auto& [id, code] : MainPosted())
        refused = refused || (id == UM_FAIL && code == IDS_TOO_MANY_CHARACTERS);
    EXPECT_TRUE(refused);
}

// Clearing bit 0x02 of byte 0x6B and then refreshing makes the entry show "Depends on FW".
// Choosing "On" must then set bit 0x02 both there and in byte 7.
TEST_F(DetailDlgTest, AdvancedEntryWithModeElevenSetsItsEnableBit) {
    Start("0");
    auto* page = static_cast<CDetailPage_1*>(m_dlg->Page(1));
    const size_t wakeUp = PropertyIndex(*page, "Remote wake-up");
    ASSERT_LT(wakeUp, page->m_Properties.size());
    Image()[0x6B] &= static_cast<uint8_t>(~0x02);
    m_dlg->PostMessage(UM_DETAIL_REFRESH, 1, 0);
    uitest::PumpPending();
    auto* tree = FindControl<QTreeWidget>(page, CDetailPage_1::IDC_GRID);
    auto* combo =
        qobject_cast<QComboBox*>(tree->itemWidget(page->Entry(wakeUp), CDetailPage_1::kValueColumn));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText().toStdString(), "Depends on FW");
    uitest::SaveScreenshot(m_dlg.get(), "detail-advanced-depends-on-fw");

    page->EditValue(wakeUp, "On");
    uitest::PumpPending();
    EXPECT_EQ(Image()[0x6B] & 0x02, 0x02);
    EXPECT_EQ(Image()[7] & 0x02, 0x02);
    EXPECT_EQ(combo->currentText().toStdString(), "On");
    uitest::SaveScreenshot(m_dlg.get(), "detail-advanced-after-edit");
}

// A number the field cannot hold whole is refused: the image keeps its byte, and the grid shows again
// what the image holds rather than the number typed.
TEST_F(DetailDlgTest, NumberTheFieldCannotHoldIsRefusedAndTheEntryShowsTheImage) {
    // The added property covers the low four bits (mask 0x0F) of byte 9. With 0xA3 the field holds
    // 3. The value 16 needs a fifth bit, so it is refused: the byte stays 0xA3 and the entry shows
    // what it showed before. The value 5 then gives 0xA5, with the high nibble kept.
    std::string ini = SampleIni("0");
    ini += "\n[ReaderEE_USB_03]\nGroupName=Power\nPropName=Power level\nPropAddrMode=100\nPropAddr=9\n"
           "PropMask=0x0F\nDataMode=10\n";
    StartEditor({{"chip.ini", ini}}, "chip.ini");
    auto* page = static_cast<CDetailPage_1*>(m_dlg->Page(1));
    const size_t level = PropertyIndex(*page, "Power level");
    ASSERT_LT(level, page->m_Properties.size());
    Image()[9] = 0xA3;
    m_dlg->PostMessage(UM_DETAIL_REFRESH, 1, 0);
    uitest::PumpPending();
    const std::string shown = page->Entry(level)->text(CDetailPage_1::kValueColumn).toStdString();

    page->EditValue(level, "16");
    uitest::PumpPending();
    EXPECT_EQ(Image()[9], 0xA3);
    EXPECT_EQ(page->Entry(level)->text(CDetailPage_1::kValueColumn).toStdString(), shown);

    page->EditValue(level, "5");
    uitest::PumpPending();
    EXPECT_EQ(Image()[9], 0xA5);
}

// The write's target lies outside the image, so the image must come out byte for byte as it was
// before the call.
TEST_F(DetailDlgTest, FunEnableOutsideTheImageIsSkipped) {
    Start("0");
    std::vector<uint8_t> before(Image(), Image() + g_pDevTypeInfo->GetDataUpSize());
    g_pDevTypeInfo->UploadFields().WritePropertyFunEnable(11, 0xF0, 0x01);
    EXPECT_EQ(std::vector<uint8_t>(Image(), Image() + g_pDevTypeInfo->GetDataUpSize()), before);
}

} // namespace
