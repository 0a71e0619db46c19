/*
 * Helpers shared by the UI tests: one process-wide QApplication, event pumping, screenshots,
 * project loading and unloading, and fake message boxes and file dialogs. The fakes install
 * themselves through SetMessageBoxes and SetFileDialogs when constructed and restore the previous
 * ones when destroyed, so they must be destroyed in reverse order of creation. LoadProject fills
 * g_pConfigIni and g_pIcTypeIni, which RecordEarlierWrite reads, and UnloadProject resets them.
 */
#include "tests/ui/UiTestSupport.h"

#include "device/DevTypeInfo.h"
#include "history/HistoryStore.h"
#include "model/ConfigIni.h"
#include "model/HistorySettings.h"
#include "model/IcTypeIni.h"
#include "platform/Clock.h"
#include "tests/support/ProcessGlobals.h"
#include "tests/ui/LayoutCheck.h"
#include "ui/DialogStyle.h"
#include "worker/OperationHistory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace uitest {

// The name and arguments are static because QApplication keeps references to argc and argv for its
// whole life.
void EnsureApplication() {
    if (QApplication::instance())
        return;
    static char name[] = "ui_tests";
#ifdef _WIN32
    // The system's own platform: under Wine the offscreen one draws every glyph as a box (and Wine
    // does not hand QT_* variables to the program, so the platform is named on the command line).
    static char option[] = "-platform";
    static char platform[] = "windows";
    static char* argv[] = {name, option, platform, nullptr};
    static int argc = 3;
#else
    // The last argument 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static char* argv[] = {name, nullptr};
    static int argc = 1;
#endif
    // Never destroyed: Qt cannot tear its application down from the exit handlers, after main.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
    // Runs only when the application is first made, so the style is applied once for the whole
    // test program.
    UseDialogStyle();
}

bool PumpUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the deadline, so one that already holds returns true without
    // processing events. Each turn processes events for at most 5 ms.
    while (!done()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void PumpPending() {
    QApplication::processEvents();
}

void SaveScreenshot(QWidget* widget, const std::string& name) {
    ExpectLayoutFits(widget, name);
    // mkpath creates the folder and its parents when they are missing and does nothing otherwise.
    QDir().mkpath(QStringLiteral(QUILLIX_SCREENSHOT_DIR));
    widget->grab().save(QStringLiteral(QUILLIX_SCREENSHOT_DIR "/%1.png").arg(QString::fromStdString(name)));
}

void RecordEarlierWrite(const std::string& serial, const std::string& location, const std::string& time) {
    std::string error;
    std::unique_ptr<HistoryStore> store =
        HistoryStore::Open(ReadHistorySettings(g_pConfigIni).strPath, error);
    // ASSERT returns only from this helper; the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(store) << error;
    // Starts from an ordinary download record and overwrites only the fields the reuse check
    // compares.
    OperationRecord record = StartRecord("main", "download");
    record.time = time;
    record.location = location;
    record.serial = serial;
    ASSERT_TRUE(store->Append(record, error)) << error;
}

void ExpectSerialReuseQuestion(const MessageBoxRequest& box, const std::string& line) {
    // Matches the wording for exactly one reused serial number.
    EXPECT_EQ(box.text,
              "This serial number was already written to another reader:\n    " + line + "\nWrite it again?");
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Warning);
}

MsgAnswer RecordingMessageBoxes::Show(QWidget*, const MessageBoxRequest& request) {
    // Recorded before onShow runs, so the callback finds this request already at the end of shown.
    shown.push_back(request);
    ticks.push_back(platform::GetTickCount());
    if (onShow)
        onShow(request);
    // An unanswered box takes its default button.
    if (answers.empty())
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedFileDialogs::GetOpenFileName(QWidget*, const OpenFileRequest& request) {
    // Each request is kept even when the dialog is cancelled, so tests can inspect it either way.
    requests.push_back(request);
    if (paths.empty())
        return std::nullopt;
    std::string path = paths.front();
    paths.pop_front();
    return path;
}

std::string SourceText(const std::string& relative) {
    // Opened in binary mode so line endings stay as they are in the file. A file that cannot be
    // opened yields an empty string.
    std::ifstream in(std::string(QUILLIX_SOURCE_DIR "/") + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void LoadProject(const std::string& configPath) {
    // The config is loaded first because it names the IC INI file that the following steps read.
    g_pConfigIni = new CIniFile(configPath);
    g_pConfigIni->Load();
    g_pIcTypeIni = new CIcTypeIni();
    g_pIcTypeIni->LoadUserSetting();
    g_pIcTypeIni->ListIniFiles();
    g_pIcTypeIni->LoadIcIni();
    g_pIcTypeIni->Parse_ProjectType();
    CreateDevTypeInfo();
}

void UnloadProject() {
    CIniFile* config = g_pConfigIni;
    // The pointer is taken before the reset, which replaces the globals, and is deleted only
    // afterwards.
    testsupport::ResetProcessGlobals();
    delete config;
}

} // namespace uitest
