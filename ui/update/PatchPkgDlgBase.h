#pragma once

#include "model/TraceLog.h"
#include "ui/ResultDialog.h"
#include "ui/update/DeviceChangeWatcher.h"
#include "view/update/UpdateDlgRules.h"

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// What the one-button firmware-update dialogs share: the reader and update lines, the Update button
// (Cancel while a request runs), the progress bar, the settings of config.ini, result boxes and the
// device arrival and removal notifications.
class CPatchPkgDlgBase : public CResultDialog, public CDumpStr {
    Q_OBJECT

public:
    static constexpr int IDC_PROGRESS = 1707;
    static constexpr int IDC_READER_INFO = 1708;
    static constexpr int IDC_UPDATE_INFO = 1709;
    static constexpr int IDC_STATUS = 1717;
    static constexpr int IDC_UPDATE = 1015;
    static constexpr int IDC_READER_CHECK = 1017;
    // Not in the templates: the line of the update group that keeps a failure on show.
    static constexpr int IDC_KEPT_FAILURE = 1719;

    std::string m_strFwPath;
    std::string m_strFwInfo;
    std::string m_strTitle;
    std::string m_strReaderInfo;
    std::string m_strUpdateInfo;
    std::string m_strStatus;
    uint32_t m_bReady = 0;
    uint32_t m_bBusy = 0;
    uint32_t m_bLibFailed = 0;
    // What went wrong and is kept on show beside the reader's line: the firmware file that did not load
    // (Update stays disabled until a file loads) and the last update's failure.
    KeptFailures m_Kept;
    uint32_t m_bFileLoading = 0;

protected:
    // The layouts of the templates: 122 (reader and update lines only) and 359/362 (with the status
    // line; the hidden Reader Info button only in 359).
    enum class Layout { Single, WithStatus, WithStatusNoCheckButton };

    CPatchPkgDlgBase(Layout layout, uint32_t customizeUI, bool needsFile, QWidget* parent);

    void OnInitDialog() override;
    void OnDestroy() override;
    void reject() override;

    // Reads "Download File", "FwInfo" and "Title" (dialogs that need fewer override it).
    virtual void LoadUserSetting();
    virtual void OnUpdateClicked() = 0;
    virtual void OnDeviceChange(CDeviceChangeWatcher::Change change) = 0;

    // The handling every dialog shares: progress, the worker's end and the unusable library. True when
    // the message was one of those.
    bool OnCommonResult(uint32_t id, uintptr_t wParam);
    // The title, the default button and the device notification, on the library's arrival.
    void InitOnLibReady();

    void UpdateButton();
    // A load of the firmware file has ended: loaded, or not with the message that says why (a failure
    // arrives as UM_FAIL while it runs).
    void OnFileLoadEnded(const std::string& failure);
    // A request has ended: progress back to 0, not busy, the button follows.
    void ReturnToIdle();
    // An update or file load ended with `code`: the failure is kept on show (the file's while it loads,
    // else the update's), the dialog goes idle and the code's box is shown.
    void ShowOperationResult(uintptr_t code, bool failure);
    // Members to the static texts.
    void ShowTexts();
    void SetProgress(int percent);
    void ShowBox(const std::string& text, bool error);
    // Clears the cancel flag and queues a request for the worker.
    void PostRequest(uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Posts command 1017 (the reader check) to itself: it runs after the events already queued.
    void PostReaderCheck();
    std::string Caption() const { return m_strCaption; }

    // Command 1017.
    virtual void OnReaderCheck() {}

private:
    void CreateControls(Layout layout);

    uint32_t m_dwCustomizeUI;
    bool m_bNeedsFile;
    std::string m_strCaption;
    CDeviceChangeWatcher m_Watcher;
    bool m_bClosing = false;
    QLabel* m_pReaderInfo = nullptr;
    QLabel* m_pUpdateInfo = nullptr;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pKeptFailure = nullptr;
    QPushButton* m_pUpdate = nullptr;
    QProgressBar* m_pProgress = nullptr;
};
