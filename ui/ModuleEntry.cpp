#include "app/DialogModule.h"
#include "app/ExitStatus.h"
#include "model/Messages.h"
#include "platform/Process.h"
#include "ui/AppIcon.h"
#include "ui/DialogRunner.h"
#include "ui/DialogStyle.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

// The module's one export.
#ifdef _WIN32
#define QUILLIX_MODULE_EXPORT __declspec(dllexport)
#else
#define QUILLIX_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

QtMessageHandler g_previousHandler = nullptr;

// Qt ends the process on a fatal error (a display that went away, a platform plugin that cannot start);
// the tool then says why and ends with the status of 41500 instead of aborting.
void GuardFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        g_previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "quillix: the window cannot be shown: %s\n", message.toLocal8Bit().constData());
    std::fprintf(stderr, "%s\n", ResultReport(IDS_NOT_SUPPORT).c_str());
    platform::EndProcessNow(ExitStatusForResult(IDS_NOT_SUPPORT));
}

} // namespace

extern "C" QUILLIX_MODULE_EXPORT ResultCode QuillixRunDialog() {
    g_previousHandler = qInstallMessageHandler(GuardFatal);
    static int argc = 1;
    static char name[] = "quillix";
    static char* argv[] = {name, nullptr};
    // The dialogs speak US English whatever the user's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        QApplication application(argc, argv);
        UseDialogStyle();
        QApplication::setWindowIcon(QuillixIcon());
        RunSelectedDialog();
    }
    qInstallMessageHandler(g_previousHandler);
    return 0;
}
