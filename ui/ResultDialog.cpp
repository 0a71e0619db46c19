/*
 * Messages posted from any thread are queued to the dialog's thread, then routed to the
 * history-note line or to OnResult. Closing goes through the worker: accept and reject only ask it
 * to stop. The dialog ends later in End, which runs OnDestroy once and finishes the modal loop.
 * Geometry is kept in dialog units of the dialog font.
 */
#include "ui/ResultDialog.h"

#include "core/HistoryNote.h"
#include "core/MessageIds.h"
#include "model/TraceLog.h"
#include "platform/Clock.h"
#include "ui/AboutDlg.h"
#include "ui/DialogFont.h"
#include "ui/QtText.h"
#include "worker/VrkThread.h"

#include <QAction>
#include <QLabel>
#include <QMetaObject>

namespace {

// Pause between the worker's end and the dialog's end.
constexpr uint32_t kEndPauseMs = 128;
// The history note's line: two lines of text, with the template's margin of 7 on each side.
constexpr int kNoteMarginDlu = 7;
constexpr int kNoteHeightDlu = 18;

} // namespace

QString ControlName(int id) {
    // The decimal id as text, so 1990 becomes "1990"; FindControl looks controls up by this same
    // name.
    return QString::number(id);
}

CResultDialog::CResultDialog(QWidget* parent) : QDialog(parent), m_units(BaseUnitsOf(DialogFont())) {
    setFont(DialogFont());
}

void CResultDialog::PostMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // The queued connection defers the lambda to this object's event loop, so a call from the
    // worker thread never touches widgets directly.
    QMetaObject::invokeMethod(
        this,
        [this, id, wParam, lParam] {
            if (id == UM_HISTORY_NOTE)
                ShowHistoryNote();
            else
                OnResult(id, wParam, lParam);
        },
        Qt::QueuedConnection);
}

int CResultDialog::DoModal() {
    OnInitDialog();
    return exec();
}

void CResultDialog::Create() {
    OnInitDialog();
    show();
}

void CResultDialog::accept() {
    RequestClose();
}

void CResultDialog::reject() {
    RequestClose();
}

void CResultDialog::RequestClose() {
    // A close request after End does nothing; before it, the request only asks the worker to stop,
    // and the dialog stays open until the worker's end is handled.
    if (m_bEnded)
        return;
    StopVrkThread(*this);
}

void CResultDialog::OnWorkerEnded() {
    platform::Sleep(kEndPauseMs);
    End();
}

void CResultDialog::End() {
    if (m_bEnded)
        return;
    // The flag is set before OnDestroy, so a close request or a second End arriving meanwhile
    // returns early.
    m_bEnded = true;
    OnDestroy();
    // Calls QDialog::done directly, because the overridden accept and reject would only start the
    // close sequence again.
    QDialog::done(QDialog::Rejected);
}

void CResultDialog::ShowHistoryNote() {
    if (!m_pHistoryNote) {
        m_pHistoryNote = new QLabel(this);
        m_pHistoryNote->setObjectName(ControlName(IDC_HISTORY_NOTE));
        m_pHistoryNote->setWordWrap(true);
        m_pHistoryNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Placed at the current bottom, on the first call only. Example: a 200 by 100 dialog gets
        // the label at (7, 100), 186 wide, and becomes 200 by 125.
        const int top = m_nHeightDlu;
        Place(m_pHistoryNote, {kNoteMarginDlu, top, m_nWidthDlu - 2 * kNoteMarginDlu, kNoteHeightDlu});
        SetClientSizeDlu(m_nWidthDlu, top + kNoteHeightDlu + kNoteMarginDlu);
        m_pHistoryNote->show();
    }
    m_pHistoryNote->setText(ToQt(LastHistoryNote()));
}

void CResultDialog::SetClientSizeDlu(int width, int height) {
    m_nWidthDlu = width;
    m_nHeightDlu = height;
    // The stored dialog-unit size is what ShowHistoryNote grows from; the pixel size is fixed, so
    // the user cannot resize.
    setFixedSize(DluToPixelsX(width, m_units), DluToPixelsY(height, m_units));
}

void CResultDialog::Place(QWidget* control, const DluRect& rect) const {
    PlaceControl(control, rect, m_units);
}

void CResultDialog::AddAboutEntry() {
    auto* about = new QAction(QStringLiteral("&About Quillix..."), this);
    about->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about, &QAction::triggered, this, [this] {
        CAboutDlg dialog(this);
        dialog.exec();
    });
    addAction(about);
    // With ActionsContextMenu, a right click lists the widget's actions, here the about entry.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}
