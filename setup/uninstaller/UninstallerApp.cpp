/*
 * Runs the uninstaller in one of two roles chosen from the first argument: the helper that removes
 * the program's file, or the window. The window role takes a lock file first, then runs the
 * message loop, gives a running worker a bounded time to end, frees the lock and last starts the
 * helper if the user left through the finished page. The helper role returns before the
 * application object and the lock exist, so it needs neither.
 */
#include "UninstallerApp.h"

#include "CWndMain.h"
#include "SelfDelete.h"
#include "UninstallWorker.h"

#include "setup/common/SetupDpi.h"
#include "setup/common/SetupProgram.h"

#include "platform/base/process.h"
#include "platform/base/qttranslations.h"
#include "platform/base/session.h"
#include "platform/duilib/UIManager.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QTimer>

namespace {

// Without a runtime directory of the user the lock lies in the temporary folder.
QString singleInstanceLock()
{
    QString folder = platform::userRuntimeDirectory();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/NorvoUnInstaller.lock");
}

} // namespace

int RunUninstaller(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], kSelfDeleteOption) == 0) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return RunSelfDeleteHelper(arguments);
    }

    QApplication app(argc, argv);
    platform::installToolkitTranslations(app);
    QApplication::setApplicationName(QStringLiteral("Uninstall"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLockFile single(singleInstanceLock());
    // Zero means that age never makes a lock stale; QLockFile still takes over one whose process
    // is gone.
    single.setStaleLockTime(0);
    if (!single.tryLock(0))
        return 0;
    SetSetupProgram(SetupProgram::Uninstaller);
    LoadSkinResources();

    auto *window = new CWndMain();
    window->Create(nullptr, QStringLiteral("诺沃宝盒卸载程序"), DuiLib::WS_VISIBLE | DuiLib::WS_OVERLAPPEDWINDOW,
                   DuiLib::WS_EX_APPWINDOW | DuiLib::WS_EX_STATICEDGE, QRect(0, 0, 500, 400));
    window->ShowWindow(true);
    SetWindowDpi(window, GetMainMonitorDPI());
    window->CenterWindow();
    // A suite the uninstaller may not remove is told before the user fills
    // in anything.
    QTimer::singleShot(0, window, [window] { window->RefuseRemoval(); });

    DuiLib::CPaintManagerUI::MessageLoop();

    // A worker still deleting goes on to its end rather than being cut.
    UninstallWorker::Finish(kUninstallFinishWaitMs);
    single.unlock();
    if (CWndMain::SelfDeleteRequested())
        ScheduleSelfDelete(platform::currentExecutablePath());
    return 0;
}
