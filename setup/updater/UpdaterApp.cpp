/*
 * Takes the updater from start-up to its exit code. RunUpdater prepares the application and skin,
 * writes the marker, parses the arguments and has an older updater end before it opens its own
 * window and stays in the message loop. After the loop it gives the worker thread a bounded time
 * to stop, then removes the marker.
 */
#include "UpdaterApp.h"

#include "CWndMain.h"
#include "UpdateFiles.h"
#include "UpdateThread.h"

#include "setup/common/SetupDpi.h"
#include "setup/common/SetupProgram.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/UpdateLog.h"

#include "platform/base/process.h"
#include "platform/base/qttranslations.h"
#include "platform/base/userfolders.h"
#include "platform/duilib/UIManager.h"
#include "platform/windowmessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const char kWindowClass[] = "NorvoUpdater";
const char kWindowTitle[] = "诺沃宝盒更新程序";

QString markerPath(const QString & /*updaterFolder*/)
{
    return platform::suitePath(platform::SuiteFolder::Cache, QStringLiteral("update_temp/silent.denied"));
}

// Asks an updater that runs already to end and waits until its window is
// gone (it ends only once its files are consistent).
void EndOlderUpdater()
{
    const QString cls = QString::fromLatin1(kWindowClass);
    const QString title = QString::fromUtf8(kWindowTitle);
    if (!PostQuitToWindow(cls, title))
        return;
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(200);
    // Looks again every 200 ms until no window of this class and title is left. After
    // kOlderUpdaterWaitMs start-up goes on all the same.
    while (!platform::findWindows(cls, title).isEmpty() && timer.elapsed() < kOlderUpdaterWaitMs)
        QThread::msleep(200);
}

// The fault-injection hook of the crash-safety tests: with
// NORVO_UPDATER_KILL_AFTER_MOVES=N in the environment the updater dies as
// if killed -9 right after its N-th file move.
UpdateEngine::Options EngineOptions()
{
    UpdateEngine::Options options;
    bool ok = false;
    const int killAfter = qEnvironmentVariableIntValue("NORVO_UPDATER_KILL_AFTER_MOVES", &ok);
    // An unset, non-numeric, zero or negative value leaves the engine's default move function in
    // place.
    if (ok && killAfter > 0) {
        // The counter is held by a shared_ptr so that copies of the lambda count together instead
        // of each keeping its own number.
        auto moves = std::make_shared<std::atomic<int>>(0);
        options.moveFile = [moves, killAfter](const QString &from, const QString &to) {
            const bool moved = MoveFileReplacing(from, to);
            // Counts after the attempt, and a failed move counts too. With N=1 the process dies
            // after the first attempt, before the engine learns its result.
            if (++*moves >= killAfter)
                platform::killCurrentProcess();
            return moved;
        };
    }
    return options;
}

} // namespace

void CreateSilentDeniedMarker(const QString &updaterFolder)
{
    const QString path = markerPath(updaterFolder);
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    QFile marker(path);
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.close();
}

void DeleteSilentDeniedMarker(const QString &updaterFolder)
{
    const QString path = markerPath(updaterFolder);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

int RunUpdater(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::installToolkitTranslations(app);
    QApplication::setApplicationName(QStringLiteral("updater"));
    // Keeps Qt from quitting by itself when the last window closes: Finish() still handles events
    // after that, and a box of the engine may be open.
    QApplication::setQuitOnLastWindowClosed(false);
    SetSetupProgram(SetupProgram::Updater);
    LoadSkinResources();

    const QString exe = platform::currentExecutablePath();
    const QString folder = QFileInfo(exe).absolutePath();
    CreateSilentDeniedMarker(folder);

    const QStringList arguments = QCoreApplication::arguments();
    const UpdaterSettings settings = UpdaterSettings::FromArguments(arguments);
    for (int i = 0; i < arguments.size(); ++i)
        UPDATE_LOG(0, "arg%d: %s", i, arguments.at(i).toUtf8().constData());

    // Has to come before this program's own window exists, because that window bears the same
    // title and the search could then find it.
    EndOlderUpdater();

    auto *window = new CWndMain(settings, EngineOptions(), exe);
    window->Create(nullptr, QString::fromUtf8(kWindowTitle), DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW,
                   DuiLib::WS_EX_STATICEDGE | DuiLib::WS_EX_APPWINDOW, CenteredWindowRect());
    window->ShowWindow(true);
    SetWindowDpi(window, GetMainMonitorDPI());
    window->CenterWindow();

    DuiLib::CPaintManagerUI::MessageLoop();

    // The result is not looked at: after kWorkerFinishWaitMs the marker is deleted and 0 returned
    // even if the thread has not ended.
    UpdateThread::Finish(kWorkerFinishWaitMs);
    DeleteSilentDeniedMarker(folder);
    return 0;
}
