/*
 * Builds and drives the part every one-button firmware-update dialog shares: group boxes, labels,
 * the Update button and the progress bar, placed in dialog units by layout. OnInitDialog reads the
 * "Quillix Config" settings, sets the caption and starts the worker thread. Requests go to the
 * worker through PostRequest, and results come back through OnCommonResult and
 * ShowOperationResult. The flags m_bBusy, m_bReady, m_bLibFailed and m_bFileLoading, together with
 * the kept failures, feed UpdateButton, which sets the button and then refreshes every text
 * through ShowTexts. The device watcher starts only in InitOnLibReady and is stopped when the
 * worker ends, on destroy and on reject.
 */
#include "ui/update/PatchPkgDlgBase.h"

#include "app/QuillixApp.h"
#include "core/MessageIds.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "ui/AppIcon.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/WindowTitles.h"
#include "ui/update/ToneColour.h"
#include "view/update/UpdateDlgRules.h"
#include "worker/VrkThread.h"

#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr const char* kConfigSection = "Quillix Config";

// Gives the key's value from the config section as UTF-8, or an empty string when no config ini is
// loaded; a missing key reads the empty default.
std::string Setting(const char* key) {
    return g_pConfigIni ? platform::IniBytesToUtf8(g_pConfigIni->GetString(kConfigSection, key, "")) : "";
}

} // namespace

CPatchPkgDlgBase::CPatchPkgDlgBase(Layout layout, uint32_t customizeUI, bool needsFile, QWidget* parent)
    : CResultDialog(parent), m_dwCustomizeUI(customizeUI), m_bNeedsFile(needsFile),
      m_Watcher([this](CDeviceChangeWatcher::Change change, uint32_t) { OnDeviceChange(change); }) {
    setWindowTitle(QStringLiteral("Quillix"));
    setWindowIcon(QuillixIcon());
    // The controls exist from construction on, so the ShowTexts call in OnInitDialog always finds
    // its labels.
    CreateControls(layout);
}

void CPatchPkgDlgBase::CreateControls(Layout layout) {
    const bool single = layout == Layout::Single;
    // The single layout is 13 dialog units shorter because it has no status line.
    SetClientSizeDlu(316, single ? 180 : 193);
    auto group = [this](const char* text, const DluRect& rect) {
        auto* control = new QGroupBox(QString::fromLatin1(text), this);
        Place(control, rect);
    };
    auto label = [this](int id, const DluRect& rect) {
        auto* control = new QLabel(this);
        control->setObjectName(ControlName(id));
        control->setWordWrap(true);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Place(control, rect);
        return control;
    };
    group("Reader Info", single ? DluRect{7, 7, 302, 65} : DluRect{7, 7, 302, 83});
    group("Update Info", single ? DluRect{7, 84, 302, 65} : DluRect{7, 100, 302, 62});
    // The reader line of the single layout takes the free height of its group: a message of three lines
    // and the firmware line below it.
    m_pReaderInfo = label(IDC_READER_INFO, single ? DluRect{14, 21, 288, 44} : DluRect{14, 21, 288, 11});
    // In the single layout m_pStatus stays null, and ShowTexts then uses the reader line as the
    // state line.
    if (!single)
        m_pStatus = label(IDC_STATUS, {14, 33, 288, 31});
    m_pUpdateInfo = label(IDC_UPDATE_INFO, single ? DluRect{14, 98, 288, 28} : DluRect{14, 114, 288, 13});
    // The failure kept on show: in the update group, left of the Update button, two lines.
    m_pKeptFailure = label(IDC_KEPT_FAILURE, single ? DluRect{14, 127, 234, 19} : DluRect{14, 129, 234, 26});
    // Stays hidden until ShowTexts finds kept text to show.
    m_pKeptFailure->hide();

    // Only the WithStatusNoCheckButton layout has no check button; in the others it is created
    // hidden and calls the virtual OnReaderCheck, which does nothing unless a dialog overrides it.
    if (layout != Layout::WithStatusNoCheckButton) {
        auto* check = new QPushButton(QStringLiteral("Reader Info"), this);
        check->setObjectName(ControlName(IDC_READER_CHECK));
        // Keeps Enter from pressing this button; Update becomes the default button in
        // InitOnLibReady.
        check->setAutoDefault(false);
        Place(check, single ? DluRect{252, 51, 50, 14} : DluRect{252, 68, 50, 14});
        check->hide();
        connect(check, &QPushButton::clicked, this, [this] { OnReaderCheck(); });
    }
    m_pUpdate = new QPushButton(QStringLiteral("Update"), this);
    m_pUpdate->setObjectName(ControlName(IDC_UPDATE));
    // Starts disabled, and only UpdateButton enables it.
    m_pUpdate->setEnabled(false);
    Place(m_pUpdate, single ? DluRect{252, 128, 50, 14} : DluRect{253, 140, 50, 14});
    connect(m_pUpdate, &QPushButton::clicked, this, [this] {
        // While a request runs, the same button works as Cancel: it only sets the cancel flag and
        // starts nothing new.
        if (m_bBusy) {
            SetCancelFlag();
            return;
        }
        OnUpdateClicked();
    });

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(ControlName(IDC_PROGRESS));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    Place(m_pProgress, single ? DluRect{7, 159, 302, 14} : DluRect{7, 172, 302, 14});
}

void CPatchPkgDlgBase::OnInitDialog() {
    TraceScope scope("CPatchPkgDlg::OnInitDialog", kTraceApp);
    AddAboutEntry();
    // The settings must be loaded first, because the caption is built from the title they hold.
    LoadUserSetting();
    m_strCaption = UpdateBoxCaption(m_strTitle, g_ProjectType);
    ShowTexts();
    if (!StartVrkThread())
        TraceLine(scope, "The worker thread could not be started\n");
}

void CPatchPkgDlgBase::LoadUserSetting() {
    TraceScope scope("CPatchPkgDlg::LoadUserSetting", kTraceApp);
    m_strFwPath = Setting("Download File");
    // The update line shows the path exactly as configured; only m_strFwPath is made absolute.
    m_strUpdateInfo = m_strFwPath;
    if (!m_strFwPath.empty())
        MakeAbsolutePath(m_strFwPath);
    m_strFwInfo = Setting("FwInfo");
    m_strTitle = Setting("Title");
    TraceLine(scope, "Download File : %s, FwInfo : %s, Title : %s\n", m_strFwPath.c_str(),
              m_strFwInfo.c_str(), m_strTitle.c_str());
}

void CPatchPkgDlgBase::OnDestroy() {
    m_Watcher.Stop();
}

void CPatchPkgDlgBase::reject() {
    // The device tree goes away with the reader library when the worker ends.
    m_Watcher.Stop();
    // From now on PostRequest drops every request, so the cancel flag stays set.
    m_bClosing = true;
    CResultDialog::reject();
}

void CPatchPkgDlgBase::InitOnLibReady() {
    setWindowTitle(
        ToQt(UpdateDialogTitle(m_dwCustomizeUI, m_strTitle, g_ProjectType, g_szVersion, g_BusType)));
    m_pUpdate->setDefault(true);
    m_pUpdate->setFocus();
    // Device notifications start only once the reader library is ready.
    m_Watcher.Start();
}

bool CPatchPkgDlgBase::OnCommonResult(uint32_t id, uintptr_t wParam) {
    switch (id) {
    case UM_PROGRESS:
        SetProgress(static_cast<int>(wParam));
        return true;
    case UM_WORKER_ENDED:
        // The watcher stops when the worker ends, because the device tree goes away with the
        // reader library.
        m_Watcher.Stop();
        OnWorkerEnded();
        return true;
    // The library is unusable. m_bBusy stays set alongside m_bLibFailed and both feed
    // ComputeUpdateButton, while ShowTexts drops the busy tone whenever m_bLibFailed is set.
    case UM_FATAL:
        ShowBox(LoadMessage(static_cast<uint32_t>(wParam)), true);
        SetProgress(0);
        m_bLibFailed = 1;
        m_bBusy = 1;
        UpdateButton();
        return true;
    default:
        return false;
    }
}

void CPatchPkgDlgBase::ReturnToIdle() {
    SetProgress(0);
    m_bBusy = 0;
    UpdateButton();
}

void CPatchPkgDlgBase::ShowOperationResult(uintptr_t code, bool failure) {
    const std::string text = LoadMessage(static_cast<uint32_t>(code));
    // During a file load the code's text ends the load whether or not it is a failure; otherwise
    // only a failure is kept, as the update's.
    if (m_bFileLoading)
        OnFileLoadEnded(text);
    else if (failure)
        m_Kept.UpdateFailed(text);
    // The dialog is idle behind the box: nothing on it says an update still runs.
    ReturnToIdle();
    // ReturnToIdle has already refreshed the button and the texts, so the box opens over an idle
    // dialog.
    ShowBox(text, failure);
}

void CPatchPkgDlgBase::OnFileLoadEnded(const std::string& failure) {
    m_bFileLoading = 0;
    m_Kept.FileLoadEnded(failure);
}

void CPatchPkgDlgBase::UpdateButton() {
    // A file still loading is not there yet: an Update now would write the image loaded before it.
    const bool hasFile = !m_strFwPath.empty() && !m_bFileLoading && !m_Kept.FileFailed();
    // Without a path, while a file still loads, or after a file failed to load, there is no file.
    const UpdateButtonState state =
        ComputeUpdateButton(m_bNeedsFile, hasFile, m_bReady != 0, m_bBusy != 0, m_bLibFailed != 0);
    m_pUpdate->setEnabled(state.bEnabled);
    m_pUpdate->setText(QString::fromLatin1(state.pszText));
    ShowTexts();
}

void CPatchPkgDlgBase::ShowTexts() {
    m_pReaderInfo->setText(ToQt(m_strReaderInfo));
    m_pUpdateInfo->setText(ToQt(m_strUpdateInfo));
    if (m_pStatus)
        m_pStatus->setText(ToQt(m_strStatus));
    // The line that says how the reader is (the status line, else the reader line) has the tone of what
    // it says; what went wrong besides stays in red in its own line.
    QLabel* stateLine = m_pStatus ? m_pStatus : m_pReaderInfo;
    // The state line is busy-toned only while busy and the library has not failed.
    ShowTone(stateLine,
             ToneOfStatus(m_pStatus ? m_strStatus : m_strReaderInfo, m_bBusy != 0 && !m_bLibFailed));
    const std::string kept = m_Kept.Text();
    m_pKeptFailure->setText(ToQt(kept));
    ShowTone(m_pKeptFailure, StatusTone::Failed);
    // The kept-failure label is shown only when there is kept text.
    m_pKeptFailure->setVisible(!kept.empty());
}

void CPatchPkgDlgBase::SetProgress(int percent) {
    m_pProgress->setValue(percent);
}

void CPatchPkgDlgBase::ShowBox(const std::string& text, bool error) {
    ShowTexts();
    // The caption comes from OnInitDialog; an error gets the error icon, any other box none.
    ShowMessageBox(this, {text, m_strCaption, error ? MsgIcon::Error : MsgIcon::None, MsgButtons::Ok});
}

void CPatchPkgDlgBase::PostRequest(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Once closing, the cancel flag stays set so that the running operation stops.
    if (m_bClosing)
        return;
    // Clearing the flag first keeps an earlier Cancel from stopping this new request.
    ClearCancelFlag();
    // A file load is marked as running, and its previous failure dropped, before it is posted, so
    // UpdateButton disables Update until OnFileLoadEnded.
    if (id == UM_REQ_LOAD_DOWNLOAD_FILE) {
        m_bFileLoading = 1;
        m_Kept.FileDropped();
    }
    // Without a worker thread the request is not posted.
    if (g_pVrkThread)
        g_pVrkThread->PostThreadMessage(id, wParam, lParam);
}

void CPatchPkgDlgBase::PostReaderCheck() {
    // Queued, so it runs after the events already waiting and not inside the caller.
    QMetaObject::invokeMethod(
        this, [this] { OnReaderCheck(); }, Qt::QueuedConnection);
}
