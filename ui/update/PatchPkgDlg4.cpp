/*
 * Shows a single Check dialog that reads the reader's FLASH through the worker thread and reports
 * whether it matches a reference image from the program folder. OnCheck posts the read request.
 * The worker's answers come back through OnResult and go to OnReadSucceeded, OnReadFailed or the
 * fatal branch, and every path ends in ShowResult or a message box. m_bBusy is shared by these
 * handlers: while it is set, a press of Check only raises the cancel flag, and SetIdle is the one
 * place that clears it and re-enables the button.
 */
#include "ui/update/PatchPkgDlg4.h"

#include "app/QuillixApp.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/ProgramFolder.h"
#include "ui/AppIcon.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/WindowTitles.h"
#include "worker/VrkThread.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// The Check button's font: 20 points, normal weight.
constexpr int kButtonPointSize = 20;
// The result text: bold, 12 points.
constexpr int kResultPointSize = 12;

// Splits a 0xRRGGBB value into its channels, so 0xFF8000 gives red 255, green 128 and blue 0; a
// value of 0 gives black.
QTextCharFormat ResultFormat(uint32_t rgb) {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    format.setFontPointSize(kResultPointSize);
    format.setForeground(QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    return format;
}

} // namespace

// The controls are built here, before OnInitDialog or any worker message can reach the pointers
// they fill.
CPatchPkgDlg4::CPatchPkgDlg4(QWidget* parent) : CResultDialog(parent) {
    setWindowTitle(QStringLiteral("Quillix"));
    setWindowIcon(QuillixIcon());
    CreateControls();
}

void CPatchPkgDlg4::CreateControls() {
    // Rectangles are x, y, width and height in dialog units. The result edit starts 10 units below
    // the group's top so the caption stays visible, and both end at 126 (61 + 65 = 51 + 75).
    SetClientSizeDlu(316, 158);
    m_pCheck = new QPushButton(QStringLiteral("Check"), this);
    m_pCheck->setObjectName(ControlName(IDC_CHECK));
    QFont font(QStringLiteral("Calibr"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kButtonPointSize);
    font.setWeight(QFont::Normal);
    m_pCheck->setFont(font);
    Place(m_pCheck, {102, 24, 82, 25});
    connect(m_pCheck, &QPushButton::clicked, this, [this] { OnCheck(); });

    auto* group = new QGroupBox(QStringLiteral("Check Result"), this);
    Place(group, {7, 51, 302, 75});
    // The edit is a child of the dialog, not of the group box; it is only placed over the box's
    // area.
    m_pResult = new QTextEdit(this);
    m_pResult->setObjectName(ControlName(IDC_RESULT));
    m_pResult->setReadOnly(true);
    Place(m_pResult, {7, 61, 302, 65});

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(ControlName(IDC_PROGRESS));
    // UM_PROGRESS hands its wParam straight to setValue, so the worker reports percentages from 0
    // to 100.
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    Place(m_pProgress, {7, 130, 302, 14});
}

void CPatchPkgDlg4::OnInitDialog() {
    TraceScope scope("CPatchPkgDlg4::OnInitDialog", kTraceApp);
    AddAboutEntry();
    LoadUserSetting();
    // A failed start is only traced, so no UM_LIB_READY arrives and the title is never set.
    if (!StartVrkThread())
        TraceLine(scope, "The worker thread could not be started\n");
}

void CPatchPkgDlg4::LoadUserSetting() {
    // The check dialog keeps no settings; its title and caption are fixed.
    m_strTitle.clear();
}

void CPatchPkgDlg4::OnResult(uint32_t id, uintptr_t wParam, intptr_t) {
    switch (id) {
    case UM_LIB_READY:
        OnLibReady();
        break;
    case UM_WORKER_ENDED:
        OnWorkerEnded();
        break;
    case UM_PROGRESS:
        m_pProgress->setValue(static_cast<int>(wParam));
        break;
    case UM_SUCCEED:
        OnReadSucceeded();
        break;
    case UM_FAIL:
        OnReadFailed(static_cast<uint32_t>(wParam));
        break;
    // A fatal library error leaves the dialog busy with Check disabled; only a later UM_LIB_READY,
    // through SetIdle, makes it usable again.
    case UM_FATAL:
        ShowMessageBox(this, {LoadMessage(static_cast<uint32_t>(wParam)), ResultCaption(g_ProjectType),
                              MsgIcon::Error, MsgButtons::Ok});
        m_pProgress->setValue(0);
        m_bLibFailed = 1;
        m_bBusy = 1;
        m_pCheck->setEnabled(false);
        break;
    default:
        break;
    }
}

void CPatchPkgDlg4::OnLibReady() {
    setWindowTitle(ToQt(UpdateDialogTitle(4, m_strTitle, g_ProjectType, g_szVersion, g_BusType)));
    // Making Check the default button lets Enter start a check.
    m_pCheck->setDefault(true);
    m_pCheck->setFocus();
    m_bLibFailed = 0;
    SetIdle();
}

void CPatchPkgDlg4::SetIdle() {
    m_bBusy = 0;
    m_pCheck->setEnabled(true);
}

// The cancel flag is cleared before the request is posted, so an earlier cancel cannot stop the
// new read. The previous result is wiped first, so a failed read never shows beside stale text.
void CPatchPkgDlg4::OnCheck() {
    if (m_bBusy) {
        SetCancelFlag();
        return;
    }
    m_bLibFailed = 0;
    m_bBusy = 1;
    m_pCheck->setEnabled(false);
    ClearCancelFlag();
    m_strResult.clear();
    m_pResult->clear();
    if (g_pVrkThread)
        g_pVrkThread->PostThreadMessage(UM_REQ_READ, 0, 1);
}

void CPatchPkgDlg4::OnReadSucceeded() {
    m_pProgress->setValue(0);
    // The dialog goes idle before the checks below, so the button returns even when there is no
    // device information to compare.
    SetIdle();
    if (!g_pDevTypeInfo)
        return;
    uint32_t holdInfo = 0;
    // holdInfo stays 0 without the ini, and only the exact value 1 is passed on as true.
    if (g_pIcTypeIni)
        g_pIcTypeIni->GetFlashHoldInfo(holdInfo);
    std::optional<std::string> match =
        FindMatchingReference(*g_pDevTypeInfo, ReferenceFiles(GetProgramFolder()), holdInfo == 1);
    ShowResult(match ? PassText(*match) : FailText());
}

void CPatchPkgDlg4::OnReadFailed(uint32_t code) {
    ShowResult(ReadFailureText(code));
    // Scrolls to the end so that the last line of a long failure text is visible.
    m_pResult->verticalScrollBar()->setValue(m_pResult->verticalScrollBar()->maximum());
    m_pProgress->setValue(0);
    SetIdle();
}

// Formats in two passes. The whole text first becomes bold black, then the first occurrence of the
// highlight and, with bColourTail, everything after the first line feed take the result colour.
// For "FAIL\nno match" with highlight "FAIL", positions 0 to 4 and 5 to the end are coloured.
// QString indices match document positions here because setPlainText turns each line feed into one
// block break.
void CPatchPkgDlg4::ShowResult(const CheckResultText& result) {
    m_strResult = result.text;
    m_pResult->setPlainText(ToQt(result.text));
    QTextCursor cursor(m_pResult->document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(ResultFormat(0));
    if (result.highlight.empty())
        return;
    const QString text = ToQt(result.text);
    const qsizetype word = text.indexOf(ToQt(result.highlight));
    if (word >= 0) {
        cursor.setPosition(static_cast<int>(word));
        cursor.setPosition(static_cast<int>(word + ToQt(result.highlight).size()), QTextCursor::KeepAnchor);
        cursor.setCharFormat(ResultFormat(result.rgb));
    }
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (result.bColourTail && lineFeed >= 0) {
        cursor.setPosition(static_cast<int>(lineFeed + 1));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.setCharFormat(ResultFormat(result.rgb));
    }
}
