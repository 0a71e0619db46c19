/*
 * Tests of the dialog layer: dialog-unit scaling, which dialog each Customize UI value selects,
 * status-tone contrast, window titles, file-filter conversion, the missing-module error and the
 * About box. Tests that build widgets first call uitest::EnsureApplication so a QApplication
 * exists, while the pure functions are tested without one. The module and About tests change
 * process-wide state and put it back, through testsupport::ProcessGlobals or by calling
 * ReadShortVersion again.
 */
#include "app/DialogModule.h"
#include "app/QuillixApp.h"
#include "core/Broadcast.h"
#include "tests/support/Process.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/DialogChoice.h"
#include "ui/DialogUnits.h"
#include "ui/FileDialogs.h"
#include "ui/ResultDialog.h"
#include "ui/WindowTitles.h"
#include "ui/update/ToneColour.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// Horizontal units are a quarter of cx and vertical ones an eighth of cy. With 7 and 16, x 7 gives
// 12.25, rounded to 12; y 7 gives 14; width 250 gives 437.5, rounded to 438; height 123 gives 246.
TEST(DialogUnits, ScaleByQuarterWidthAndEighthHeight) {
    DialogBaseUnits units{7, 16};
    EXPECT_EQ(DluToPixels({7, 7, 250, 123}, units), QRect(12, 14, 438, 246));
    // Rounded to the nearest pixel.
    EXPECT_EQ(DluToPixelsX(1, units), 2);
    EXPECT_EQ(DluToPixelsY(3, units), 6);
    EXPECT_EQ(DluToPixelsX(0, units), 0);
}

// Only relations are checked, not exact sizes, because the values depend on the installed font.
TEST(DialogUnits, BaseUnitsComeFromTheFont) {
    uitest::EnsureApplication();
    DialogBaseUnits units = BaseUnitsOf(QApplication::font());
    EXPECT_GT(units.cx, 2);
    EXPECT_GT(units.cy, units.cx);
}

struct ChoiceCase {
    uint32_t customizeUI;
    DialogKind kind;
    IResultDialog** pointer;
};

class DialogChoiceTable : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DialogChoiceTable, CustomizeUISelectsTheDialog) {
    DialogChoice choice = ChooseDialog(GetParam().customizeUI);
    EXPECT_EQ(choice.kind, GetParam().kind);
    EXPECT_EQ(choice.globalPointer, GetParam().pointer);
}

// Values 0, 2, 7 and 0xFFFFFFFF fall back to the main dialog and g_pMainDlg. Value 1 and values 3
// to 6 each pick their own dialog kind and global pointer.
INSTANTIATE_TEST_SUITE_P(Runner, DialogChoiceTable,
                         testing::Values(ChoiceCase{0, DialogKind::Main, &g_pMainDlg},
                                         ChoiceCase{1, DialogKind::PatchPkg, &g_pPatchPkgDlg},
                                         ChoiceCase{2, DialogKind::Main, &g_pMainDlg},
                                         ChoiceCase{3, DialogKind::PatchPkg3, &g_pPatchPkgDlg3},
                                         ChoiceCase{4, DialogKind::PatchPkg4, &g_pPatchPkgDlg4},
                                         ChoiceCase{5, DialogKind::PatchPkg5, &g_pPatchPkgDlg5},
                                         ChoiceCase{6, DialogKind::PatchPkg6, &g_pPatchPkgDlg6},
                                         ChoiceCase{7, DialogKind::Main, &g_pMainDlg},
                                         ChoiceCase{0xFFFFFFFF, DialogKind::Main, &g_pMainDlg}),
                         [](const auto& info) {
                             // Names each case after its value, e.g. CustomizeUI4294967295 for
                             // 0xFFFFFFFF.
                             return "CustomizeUI" + std::to_string(info.param.customizeUI);
                         });

// Every tone a state text can take keeps its contrast on the background the dialogs are drawn on.
TEST(StatusTones, ReadableOnTheDialogBackground) {
    uitest::EnsureApplication();
    QDialog dialog;
    // The label is a child of the dialog, so the dialog owns and deletes it. Its text is only a
    // sample state text.
    auto* label = new QLabel(QStringLiteral("Not detect"), &dialog);
    for (StatusTone tone : {StatusTone::Plain, StatusTone::Finished, StatusTone::Failed, StatusTone::Updating,
                            StatusTone::Absent}) {
        ShowTone(label, tone);
        const QColor text = label->palette().color(QPalette::WindowText);
        // Compared with the text colour that ShowTone left on the label for this tone.
        const QColor background = dialog.palette().color(QPalette::Window);
        const double ratio =
            ContrastRatio({static_cast<uint8_t>(text.red()), static_cast<uint8_t>(text.green()),
                           static_cast<uint8_t>(text.blue())},
                          {static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                           static_cast<uint8_t>(background.blue())});
        // The tone number and both colour names are streamed so that a failure shows which pair
        // missed the minimum.
        EXPECT_GE(ratio, kMinimumTextContrast) << static_cast<int>(tone) << ": " << text.name().toStdString()
                                               << " on " << background.name().toStdString();
    }
}

TEST(WindowTitles, ReaderTitle) {
    EXPECT_EQ(ReaderWindowTitle(EFUSE, "2.43", USB), "ReaderEfuse 2.43 (Corvane USB Card Reader)");
    // An empty version leaves two spaces before the parenthesis.
    EXPECT_EQ(ReaderWindowTitle(EEPROM, "", PCIE), "ReaderEE  (Corvane PCIE Card Reader)");
}

TEST(WindowTitles, UpdateDialogTitles) {
    // Only value 1 uses the given title as it is. Values 3 and 5 build the same ReaderFF title and
    // 4 builds a Reader Check one, ignoring the given title.
    EXPECT_EQ(UpdateDialogTitle(1, "Line 3 Updater", FLASH, "1.00", USB), "Line 3 Updater");
    EXPECT_EQ(UpdateDialogTitle(3, "", FLASH, "1.00", USB), "ReaderFF 1.00 (Corvane USB Card Reader)");
    EXPECT_EQ(UpdateDialogTitle(4, "ignored", FLASH, "1.00", PCIE),
              "Reader Check 1.00 (Corvane PCIE Card Reader)");
    EXPECT_EQ(UpdateDialogTitle(5, "ignored", FLASH, "1.00", USB), "ReaderFF 1.00 (Corvane USB Card Reader)");
}

TEST(FileDialogs, WindowsFilterBecomesQtFilter) {
    // Windows filters alternate description and pattern, separated by '|' and ended by '||'. Each
    // pair becomes one Qt filter, the pairs are joined with ';;', and '*.*' turns into '*'.
    EXPECT_EQ(QtNameFilter("Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||").toStdString(),
              "Binary Files (*.bin);;All Files (*)");
    // A description without a pattern in parentheses gets the patterns appended, with the ';'
    // between them becoming a space.
    EXPECT_EQ(QtNameFilter("Images|*.bin;*.img||").toStdString(), "Images (*.bin *.img)");
    EXPECT_EQ(QtNameFilter("").toStdString(), "");
}

TEST(DialogModule, MissingModuleIsReportedAsNotSupported) {
    // ProcessGlobals and the temporary program folder put the process-wide state back when the
    // test ends.
    testsupport::ProcessGlobals globals;
    testsupport::TempProgramFolder folder;
    // A platform without a display passes the display check of Linux; Windows asks the window station.
#ifndef _WIN32
    testsupport::SetEnvVar("QT_QPA_PLATFORM", "offscreen");
#endif
    // Stderr is captured around the call because the report must name kDialogModuleName.
    testing::internal::CaptureStderr();
    RunDialogModule();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_dwErrorCode, 41500u);
    EXPECT_NE(err.find(kDialogModuleName), std::string::npos) << err;
}

TEST(AboutBox, ShowsTheVersionAndNotice) {
    uitest::EnsureApplication();
    // Sets the version so that the label shows its first two parts, 2.43.
    ReadShortVersion("2.43.0.0");
    CAboutDlg about;
    about.show();
    EXPECT_EQ(about.windowTitle().toStdString(), "About Quillix");
    auto* version = FindControl<QLabel>(&about, CAboutDlg::IDC_VERSION);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(), "Quillix Version 2.43");
    auto* notice = FindControl<QPlainTextEdit>(&about, CAboutDlg::IDC_NOTICE);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isReadOnly());
    EXPECT_FALSE(notice->toPlainText().isEmpty());
    // Taken after the checks; SaveScreenshot also checks that each text fits its control.
    uitest::SaveScreenshot(&about, "about-box");
    // Called without a version afterwards so that later tests do not see the one set above.
    ReadShortVersion();
}

} // namespace
