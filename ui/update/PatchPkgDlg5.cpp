/*
 * Runs a three-socket update station in which each socket has its own firmware path, serial number
 * and status, kept in parallel arrays indexed by socket. The paths and serials come from each
 * socket's section of the config ini and are written back on destroy; Load and Save exchange them
 * with a station file instead. A device-change watcher and the dialog itself post UM_DETECT, and
 * Detect turns the found readers plus these inputs into statuses, per-socket file readiness and a
 * station message. Start copies everything into the device type info and asks the worker to update
 * all sockets. The worker's per-socket messages update the statuses until UM_ALL_UPDATED or
 * UM_UPDATE_STOPPED records the run's result and triggers a fresh detection. m_bBusy, m_bLibReady
 * and m_bClosing gate when detection and editing are allowed.
 */
#include "ui/update/PatchPkgDlg5.h"

#include "core/FailureDetail.h"
#include "core/MessageIds.h"
#include "device/DevTypeInfo.h"
#include "model/ConfigIni.h"
#include "model/IcTypeIni.h"
#include "model/Messages.h"
#include "model/SilentFiles.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "ui/AppIcon.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/SerialReuseQuestion.h"
#include "ui/update/StationFinder.h"
#include "ui/update/ToneColour.h"
#include "worker/VrkThread.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Each filter is a list of description and pattern pairs separated by bars, ending in a double
// bar.
constexpr const char* kBinaryFilter = "Binary Files (*.bin)|*.bin|All Files (*.*)|*.*||";
constexpr const char* kIniFilter = "Ini Files (*.ini)|*.ini|All Files (*.*)|*.*||";
// Keys read and written in each socket's own section of the config ini.
constexpr const char* kPathKey = "FW Path";
constexpr const char* kSerialKey = "SN";

constexpr const char* kUpdating = "Firmware Updating, please do not disconnect or power off host.";
constexpr const char* kAllFinished =
    "Firmware Update Finished, please disconnect device and change next one to start.";
constexpr const char* kStopped = "Firmware Update Fail!";

// Rows of the three sockets: the place of the socket's name, and the y of the path edit, the "S/N:"
// label, the serial-number edit and the status.
struct SocketRow {
    // captionX and captionY place the socket's name label; the four y values belong to the row's
    // other controls, which share fixed x positions set in CreateControls.
    int captionX, captionY;
    int pathY, snLabelY, snY, statusY;
};
// Indexed by socket, in the same order as kStationSocketNames and kStationSections.
constexpr SocketRow kRows[kStationSockets] = {
    {23, 62, 60, 63, 62, 64},
    {24, 90, 88, 91, 90, 92},
    {23, 120, 119, 122, 121, 122},
};

} // namespace

// The watcher ignores the kind of change and only posts a detection, so the work runs later in the
// dialog's own result handling. Nothing is posted while an update is busy.
CPatchPkgDlg5::CPatchPkgDlg5(QWidget* parent)
    : CResultDialog(parent), m_Watcher([this](CDeviceChangeWatcher::Change, uint32_t) {
          if (!m_bBusy)
              PostMessage(UM_DETECT, 0, 0);
      }) {
    // The template has no caption text.
    setWindowTitle(QString());
    setWindowIcon(QuillixIcon());
    // The statuses start as "N/A", the same text the status labels are created with.
    m_strStatus.fill("N/A");
    m_strMessage = "N/A";
    CreateControls();
}

void CPatchPkgDlg5::CreateControls() {
    // The template's 238 units, and a line more for the station message (below).
    SetClientSizeDlu(544, 246);
    auto label = [this](const char* text, const DluRect& rect) {
        auto* control = new QLabel(QString::fromLatin1(text), this);
        Place(control, rect);
        return control;
    };
    auto button = [this](int id, const char* text, const DluRect& rect) {
        auto* control = new QPushButton(QString::fromLatin1(text), this);
        control->setObjectName(ControlName(id));
        // The buttons do not turn into the default button when focused, so Enter in a serial edit
        // does not press one.
        control->setAutoDefault(false);
        Place(control, rect);
        return control;
    };
    label("Tavro TRX9 Firmware Update Tool", {21, 17, 132, 10});
    m_pLoad = button(IDC_LOAD, "Load", {23, 36, 40, 15});
    m_pSave = button(IDC_SAVE, "Save", {83, 36, 40, 15});
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        const SocketRow& row = kRows[socket];
        // Ids step by 3 per socket for path, Browser and serial. For socket 1 that gives path
        // 1726, Browser 1727 and serial 1728, while its status is 1735 + 1 = 1736.
        const int step = static_cast<int>(socket) * 3;
        label(kStationSocketNames[socket], {row.captionX, row.captionY, 42, 8});
        SocketControls& controls = m_Sockets[socket];
        controls.pPath = new QLineEdit(this);
        controls.pPath->setObjectName(ControlName(IDC_FW_PATH + step));
        controls.pPath->setReadOnly(true);
        Place(controls.pPath, {67, row.pathY, 172, 13});
        controls.pBrowse = button(IDC_BROWSE + step, "Browser", {247, row.pathY, 52, 12});
        label("S/N:", {304, row.snLabelY, 16, 8});
        controls.pSerial = new QLineEdit(this);
        controls.pSerial->setObjectName(ControlName(IDC_SERIAL + step));
        Place(controls.pSerial, {322, row.snY, 87, 13});
        controls.pStatus = label("N/A", {413, row.statusY, 112, 19});
        controls.pStatus->setObjectName(ControlName(IDC_STATUS + static_cast<int>(socket)));
        // A static text of the template starts at its top edge, on the line of its row.
        controls.pStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        controls.pStatus->setWordWrap(true);
        connect(controls.pBrowse, &QPushButton::clicked, this, [this, socket] { OnBrowse(socket); });
        // textEdited fires only for user edits, so the setText in OnSerialEdited does not call it
        // again.
        connect(controls.pSerial, &QLineEdit::textEdited, this, [this, socket] { OnSerialEdited(socket); });
    }
    m_pStart = button(IDC_START, "Start", {70, 148, 59, 13});
    m_pExit = button(IDC_EXIT, "Exit", {167, 149, 59, 13});
    // A line higher than the template's 37 units: the result of a run (a failure with its advice) stays
    // above what the detections after it find.
    m_pMessage = label("N/A", {30, 167, 376, 45});
    m_pMessage->setObjectName(ControlName(IDC_MESSAGE));
    m_pMessage->setWordWrap(true);
    m_pMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(ControlName(IDC_PROGRESS));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    Place(m_pProgress, {30, 218, 381, 15});

    connect(m_pLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_pStart, &QPushButton::clicked, this, [this] { OnStart(); });
    // Exit goes through the reject override, which stops the watcher and marks the dialog as
    // closing.
    connect(m_pExit, &QPushButton::clicked, this, [this] { reject(); });
    // m_bLibReady is still false here, so Load, Save, the serial edits and Browser start disabled;
    // Start depends on m_bFileReady, which is all false until the first detection.
    EnableStation();
}

void CPatchPkgDlg5::OnInitDialog() {
    TraceScope scope("CPatchPkgDlg5::OnInitDialog", kTraceApp);
    AddAboutEntry();
    LoadUserSetting();
    ShowValues();
    if (!StartVrkThread())
        TraceLine(scope, "The worker thread could not be started\n");
    // This detection is dropped while m_bLibReady is false; UM_LIB_READY posts another one.
    PostMessage(UM_DETECT, 0, 0);
}

void CPatchPkgDlg5::LoadUserSetting() {
    TraceScope scope("CPatchPkgDlg5::LoadUserSetting", kTraceApp);
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        const char* section = kStationSections[socket];
        std::string path, serial;
        if (g_pConfigIni) {
            // Without a config ini, the path and the serial stay empty.
            path = platform::IniBytesToUtf8(g_pConfigIni->GetString(section, kPathKey, ""));
            serial = platform::IniBytesToUtf8(g_pConfigIni->GetString(section, kSerialKey, ""));
        }
        SetFwPath(socket, path);
        m_strSerial[socket] = serial;
        TraceLine(scope, "%s : %s, SN %s\n", section, path.c_str(), serial.c_str());
    }
}

void CPatchPkgDlg5::SaveUserSetting() {
    if (!g_pConfigIni)
        return;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        g_pConfigIni->SetEntry(kStationSections[socket], kPathKey, m_strFwPath[socket]);
        g_pConfigIni->SetEntry(kStationSections[socket], kSerialKey, m_strSerial[socket]);
    }
}

// The watcher is stopped before the settings are written, so it can post no detection during
// shutdown.
void CPatchPkgDlg5::OnDestroy() {
    m_Watcher.Stop();
    SaveUserSetting();
}

void CPatchPkgDlg5::reject() {
    // The device tree goes away with the reader library when the worker ends: neither the watcher nor
    // a detection still queued may reach it from here on.
    m_Watcher.Stop();
    m_bClosing = true;
    CResultDialog::reject();
}

void CPatchPkgDlg5::SetFwPath(size_t socket, const std::string& path) {
    m_strFwPath[socket] = path;
    // The file name is derived from the path each time, so the two cannot drift apart.
    m_strFileName[socket] = FirmwareFileName(path);
}

void CPatchPkgDlg5::ShowValues() {
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        m_Sockets[socket].pPath->setText(ToQt(m_strFwPath[socket]));
        m_Sockets[socket].pSerial->setText(ToQt(m_strSerial[socket]));
        m_Sockets[socket].pStatus->setText(ToQt(m_strStatus[socket]));
        // The colour tone comes from the status text itself, so every change of status also
        // recolours its label.
        ShowTone(m_Sockets[socket].pStatus, ToneOfStatus(m_strStatus[socket], false));
    }
    m_pMessage->setText(ToQt(m_strMessage));
    ShowTone(m_pMessage, ToneOfStatus(m_strMessage, false));
}

// Start follows file readiness. The edit controls need the library, an idle dialog and the
// occupied sockets: with readers found in sockets 0 and 2, occupied is {true, false, true}, and
// StationControlsEnabled decides from that. Exit stays enabled in every state.
void CPatchPkgDlg5::EnableStation() {
    m_pStart->setEnabled(StationControlsEnabled(m_bFileReady));
    // With a reader in every socket, a socket whose file is missing must stay mendable from here: the
    // files and serial numbers can be changed whenever no update runs.
    std::array<bool, kStationSockets> occupied{};
    for (const StationReader& reader : m_Readers)
        occupied[reader.nSocket] = true;
    const bool editable = m_bLibReady && !m_bBusy && StationControlsEnabled(occupied);
    for (QWidget* control : {static_cast<QWidget*>(m_pLoad), static_cast<QWidget*>(m_pSave)})
        control->setEnabled(editable);
    for (const SocketControls& controls : m_Sockets) {
        controls.pSerial->setEnabled(editable);
        controls.pBrowse->setEnabled(editable);
    }
    m_pExit->setEnabled(true);
}

void CPatchPkgDlg5::OnResult(uint32_t id, uintptr_t wParam, intptr_t) {
    switch (id) {
    case UM_LIB_READY:
        // A library that becomes ready after reject must not restart the watcher or mark the
        // dialog usable.
        if (m_bClosing)
            break;
        m_bLibReady = true;
        ShowValues();
        m_bBusy = 0;
        EnableStation();
        m_Watcher.Start();
        // The detection posted at the start found no library to open readers with.
        PostMessage(UM_DETECT, 0, 0);
        break;
    case UM_DETECT:
        if (!m_bBusy && m_bLibReady && !m_bClosing)
            Detect(wParam != 0);
        break;
    case UM_WORKER_ENDED:
        m_Watcher.Stop();
        OnWorkerEnded();
        break;
    case UM_SOCKET_BEGIN:
        // The bound check keeps a bad socket index out of the status arrays.
        if (wParam < kStationSockets) {
            m_nCurrentSocket = static_cast<size_t>(wParam);
            m_strStatus[wParam] = kStatusUpdating;
            ShowValues();
        }
        break;
    case UM_PROGRESS:
        m_pProgress->setValue(static_cast<int>(wParam));
        break;
    case UM_FAIL:
        // Success and failure go to the socket named by the last socket-begin message; before the
        // first one, no status changes.
        if (std::optional<size_t> socket = CurrentSocket())
            m_strStatus[*socket] = kStatusFailed;
        // Kept for the stop message, which is built only when UM_UPDATE_STOPPED arrives.
        m_strLastError = LoadMessage(static_cast<uint32_t>(wParam));
        ShowValues();
        break;
    case UM_SUCCEED:
        if (std::optional<size_t> socket = CurrentSocket())
            m_strStatus[*socket] = kStatusFinished;
        ShowValues();
        break;
    case UM_ALL_UPDATED:
        OnUpdateEnded(kAllFinished, false);
        break;
    case UM_UPDATE_STOPPED:
        // The stop text has two lines: the fixed failure line, then the last worker error.
        OnUpdateEnded(platform::StrPrintf("%s\r\n%s", kStopped, m_strLastError.c_str()), true);
        break;
    default:
        break;
    }
}

std::optional<size_t> CPatchPkgDlg5::CurrentSocket() const {
    return m_nCurrentSocket;
}

void CPatchPkgDlg5::OnUpdateEnded(const std::string& message, bool stopped) {
    m_strMessage = message;
    // The result stays in m_Result, and each later Detect passes it on, until the next Start
    // resets it.
    m_Result = StationRunResult(message, m_strStatus, m_RunReaders, stopped);
    m_pProgress->setValue(0);
    m_bBusy = 0;
    ShowValues();
    EnableStation();
    // wParam 1 tells Detect that this detection follows an update.
    PostMessage(UM_DETECT, 1, 0);
}

void CPatchPkgDlg5::Detect(bool afterUpdate) {
    TraceScope scope("CPatchPkgDlg5::Detect", kTraceApp);
    // Readers are searched anew on every detection, and an empty list is used without device info.
    m_Readers = g_pDevTypeInfo ? FindStationReaders(*g_pDevTypeInfo) : std::vector<StationReader>();
    StationInputs inputs;
    inputs.readers = m_Readers;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        inputs.firmwarePath[socket] = m_strFwPath[socket];
        inputs.fileName[socket] = m_strFileName[socket];
        inputs.fileAvailable[socket] = FirmwareFileAvailable(m_strFwPath[socket]);
    }
    inputs.bAfterUpdate = afterUpdate;
    inputs.result = m_Result;
    // EvaluateStation's view replaces the statuses, file readiness and message wholesale; values
    // set by the update messages do not survive a detection.
    const StationView view = EvaluateStation(inputs);
    m_strStatus = view.status;
    m_bFileReady = view.fileReady;
    m_strMessage = view.message;
    TraceLine(scope, "%zu readers: %s\n", m_Readers.size(), m_strMessage.c_str());
    ShowValues();
    // Clearing m_bBusy here also re-enables the controls through EnableStation, which follows.
    m_bBusy = 0;
    EnableStation();
}

void CPatchPkgDlg5::OnBrowse(size_t socket) {
    // A cancelled dialog changes nothing. A new file is evaluated at once, so Start reflects it
    // without waiting for a device change.
    std::optional<std::string> path = ShowOpenFileDialog(this, {"bin", kBinaryFilter, m_strFwPath[socket]});
    if (!path)
        return;
    SetFwPath(socket, *path);
    ShowValues();
    Detect(false);
}

void CPatchPkgDlg5::OnSerialEdited(size_t socket) {
    QLineEdit* edit = m_Sockets[socket].pSerial;
    // The text is filtered and written back, and the caret is moved to the end because setText
    // would leave it elsewhere.
    m_strSerial[socket] = FilterSerialNumber(FromQt(edit->text()));
    edit->setText(ToQt(m_strSerial[socket]));
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

void CPatchPkgDlg5::OnLoad() {
    std::optional<std::string> path = ShowOpenFileDialog(this, {"ini", kIniFilter, ""});
    if (!path)
        return;
    StationSettings settings;
    // A station file that cannot be read leaves all three sockets as they were.
    if (!LoadStationFile(*path, settings)) {
        ShowMessageBox(this, {LoadMessage(IDS_LOAD_FILE_DATA_FAIL), ResultCaption(g_ProjectType),
                              MsgIcon::Error, MsgButtons::Ok});
        return;
    }
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        SetFwPath(socket, settings.firmwarePath[socket]);
        m_strSerial[socket] = settings.serialNumber[socket];
    }
    ShowValues();
    Detect(false);
}

void CPatchPkgDlg5::OnSave() {
    std::optional<std::string> path = ShowSaveFileDialog(this, {"ini", kIniFilter, ""});
    if (!path)
        return;
    StationSettings settings{m_strFwPath, m_strSerial};
    const std::string text = FormatStationFile(settings);
    // A file that cannot be written must not look saved.
    std::string why;
    // Success is silent; only a write failure, with its reason, is reported.
    if (!WriteBinFile(*path, text.size(), reinterpret_cast<const uint8_t*>(text.data()), &why)) {
        SetFailureDetail(IDS_SAVE_FILE_DATA_FAIL, why);
        ShowMessageBox(this, {MessageWithDetail(IDS_SAVE_FILE_DATA_FAIL), ResultCaption(g_ProjectType),
                              MsgIcon::Error, MsgButtons::Ok});
    }
}

void CPatchPkgDlg5::OnStart() {
    // While busy, Start acts as a cancel request instead of starting a second run.
    if (m_bBusy) {
        SetCancelFlag();
        return;
    }
    TraceScope scope("CPatchPkgDlg5::OnStart", kTraceApp);
    if (!g_pDevTypeInfo || !g_pVrkThread)
        return;
    // Each socket gets the reader detected in it.
    std::array<uint32_t, kStationSockets> readers{};
    for (const StationReader& reader : m_Readers)
        readers[reader.nSocket] = reader.dwInstance;
    // When the operator declines the serial-reuse question, nothing has been changed yet.
    if (!ConfirmSerialReuse(this, StationSerials(m_strSerial, readers), ResultCaption(g_ProjectType)))
        return;
    CDevTypeInfo& dev = *g_pDevTypeInfo;
    for (size_t socket = 0; socket < kStationSockets; ++socket) {
        dev.m_strSocketFile[socket] = m_strFwPath[socket];
        dev.m_strSocketText[socket] = m_strSerial[socket];
        dev.m_dwSocketReader[socket] = readers[socket];
    }
    // Clearing the current socket keeps late messages from attributing results to a socket of the
    // previous run.
    m_nCurrentSocket.reset();
    m_RunReaders = m_Readers;
    m_Result.reset();
    m_strStatus[1] = "Ready";
    m_strStatus[2] = "Ready";
    m_strMessage = kUpdating;
    m_bBusy = 1;
    for (QWidget* control :
         {static_cast<QWidget*>(m_pStart), static_cast<QWidget*>(m_pLoad), static_cast<QWidget*>(m_pSave)})
        control->setEnabled(false);
    for (const SocketControls& controls : m_Sockets) {
        controls.pSerial->setEnabled(false);
        controls.pBrowse->setEnabled(false);
    }
    ShowValues();
    // The cancel flag is cleared only after every check above has passed, just before the request,
    // so an earlier cancel cannot stop this run.
    ClearCancelFlag();
    g_pVrkThread->PostThreadMessage(UM_REQ_UPDATE_ALL, 0, 0);
}
