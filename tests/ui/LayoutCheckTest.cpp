/*
 * Exercises CheckLayout on two offences built by hand: a label whose text colour may be too faint
 * on a light grey dialog, and a hex view whose height cuts a row in half. Each dialog is sized and
 * its controls placed in dialog units of the dialog font, so pixel sizes follow the font the check
 * measures with. The contrast cases vary the colour and the enabled state. The row cases show the
 * view either two and a half rows high or after FitWholeRows, then scroll it.
 */
#include "tests/ui/LayoutCheck.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogFont.h"
#include "ui/DialogUnits.h"
#include "ui/editor/BinaryEditCtrl.h"

#include <QDialog>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A dialog with one label of a given text colour, placed as a template places it.
struct LabelCase {
    const char* name;
    QColor colour;
    bool enabled;
    // Whether CheckLayout must report at least one offence for this label.
    bool offends;
};

class LayoutContrast : public testing::TestWithParam<LabelCase> {};

TEST_P(LayoutContrast, FaintStateTextsAreFound) {
    uitest::EnsureApplication();
    QDialog dialog;
    dialog.setFont(DialogFont());
    const DialogBaseUnits units = BaseUnitsOf(DialogFont());
    // The 200 by 40 dialog units become pixels through the dialog font's base units, the same
    // units PlaceControl uses below.
    dialog.resize(DluToPixels({0, 0, 200, 40}, units).size());
    QPalette background = dialog.palette();
    // The palette is set before the label is made, so the label takes this grey window colour and
    // keeps it when its own palette is copied below.
    background.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    dialog.setPalette(background);
    auto* label = new QLabel(QStringLiteral("Not detect"), &dialog);
    PlaceControl(label, {7, 7, 100, 10}, units);
    QPalette text = label->palette();
    text.setColor(QPalette::WindowText, GetParam().colour);
    label->setPalette(text);
    // Only the enabled state differs between LightGrey and DisabledGrey, so that pair shows that a
    // disabled label's faint text is not reported.
    label->setEnabled(GetParam().enabled);
    const std::vector<uitest::LayoutOffence> offences = uitest::CheckLayout(&dialog);
    EXPECT_EQ(!offences.empty(), GetParam().offends) << uitest::DescribeOffences("contrast", offences);
}

// DarkRed is the same 204,0,0 red the firmware check shows its FAIL verdict in, and it must pass.
INSTANTIATE_TEST_SUITE_P(LayoutCheck, LayoutContrast,
                         testing::Values(LabelCase{"Black", QColor(0, 0, 0), true, false},
                                         // The grey the update tools once showed "Not detect" in: 3.2:1.
                                         LabelCase{"LightGrey", QColor(0x83, 0x83, 0x83), true, true},
                                         LabelCase{"PureRed", QColor(255, 0, 0), true, true},
                                         LabelCase{"DarkRed", QColor(204, 0, 0), true, false},
                                         // A disabled control's faint text is not a state text.
                                         LabelCase{"DisabledGrey", QColor(0x83, 0x83, 0x83), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A hex view of a 64-byte image (header and eight rows) in a dialog, `rows` rows and a half high, or fitted
// to whole rows.
class LayoutRows : public testing::Test {
protected:
    void Show(bool fitted) {
        uitest::EnsureApplication();
        m_dialog = std::make_unique<QDialog>();
        m_dialog->setFont(DialogFont());
        m_dialog->resize(600, 300);
        m_view = new CBinaryEditCtrl(m_dialog.get());
        PlaceControl(m_view, {0, 0, 300, 30}, BaseUnitsOf(DialogFont()));
        m_view->InitUI();
        const int chrome = 2 * m_view->frameWidth();
        // Two and a half row heights, plus the frame above and below, leave rows 0 and 1 whole and
        // half of row 2 visible.
        m_view->resize(m_view->width(), static_cast<int>(2.5 * m_view->RowHeight()) + chrome);
        if (fitted)
            m_view->FitWholeRows(m_view->height());
        m_view->SetData(m_image.data(), nullptr, static_cast<uint32_t>(m_image.size()));
        m_view->ShowBinary();
        m_dialog->show();
        uitest::PumpPending();
    }

    std::vector<uint8_t> m_image = std::vector<uint8_t>(64, 0x41);
    std::unique_ptr<QDialog> m_dialog;
    CBinaryEditCtrl* m_view = nullptr;
};

TEST_F(LayoutRows, ACutRowIsFound) {
    Show(false);
    const std::vector<uitest::LayoutOffence> offences = uitest::CheckLayout(m_dialog.get());
    // Exactly one offence is expected: the half row, and nothing else in the dialog.
    ASSERT_EQ(offences.size(), 1u) << uitest::DescribeOffences("rows", offences);
    EXPECT_NE(offences[0].problem.find("row 2 is cut at the bottom"), std::string::npos)
        << offences[0].problem;
}

TEST_F(LayoutRows, FittedViewShowsWholeRowsAtEveryScroll) {
    Show(true);
    // The steps include zero, forward and backward moves, and each resulting position must still
    // show only whole rows.
    for (int lines : {0, 1, 3, 1, -2}) {
        m_view->LineScroll(lines);
        uitest::PumpPending();
        const std::vector<uitest::LayoutOffence> offences = uitest::CheckLayout(m_dialog.get());
        EXPECT_TRUE(offences.empty()) << "first line " << m_view->FirstVisibleLine() << "\n"
                                      << uitest::DescribeOffences("rows", offences);
    }
}

} // namespace
