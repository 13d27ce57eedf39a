// Entry point of the desktop organiser: crash handling, the settings and the
// command line, the single-instance decision, the silent relaunch of
// autostart, the application's look, the main window and, after the event
// loop, the last clean-up and the relaunch an exit code asks for.
#include "core/CoreLog.h"
#include "core/DesktopWindowHelpers.h"
#include "core/PartitionList.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "core/QtLocalPeer.h"
#include "core/StartUp.h"
#include "core/UpdateJournal.h"
#include "core/UserInstallRecord.h"
#include "desktop/LauncherTrustPrompt.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "mainwindow/MainWindow.h"
#include "platform/base/qttranslations.h"
#include "platform/base/userfolders.h"
#include "platform/fileicons.h"
#include "widgets/QIconEngineLw.h"
#include "widgets/app/ApplicationStyle.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/singleapplication/QtSingleApplication.h"

#include "platform/base/process.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <curl/curl.h>

int main(int argc, char *argv[])
{
    // Handlers first, so that even a failing start leaves the desktop as it
    // was: termination signals and exit restore the icons, and so does a
    // crash, before its dump. A desktop that a killed instance left hidden
    // comes back here too.
    installDesktopIconRestore();
    startup::installCrashHandling();
    // An update that was cut short is made whole before anything of the
    // install folder (the updater's destination) is read.
    updatejournal::recover(QFileInfo(platform::currentExecutablePath()).absolutePath());

    // Under a Wayland session the program runs on X11 through XWayland, or
    // says why it cannot start.
    bool throughXWayland = false;
    if (!startup::applyDisplayRules(argc, argv, QStringLiteral("诺沃宝盒"), &throughXWayland))
        return 1;

    // Locale text stays UTF-8 here: file names on this system are UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // What an older version kept below the install folder or in the cache
    // moves to the user's folders before anything reads it, and the suite's
    // folders are closed to other users.
    platform::prepareSuiteFolders();
    QSettingManager *settings = QSettingManager::instance();
    migratePartitionFiles();
    settings->parseCommandLine(arguments);

    const bool highDpi = settings->enableHighDpi();
    if (highDpi) {
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    }

    curl_global_init(CURL_GLOBAL_ALL);

    auto *app = new QtSingleApplication(QStringLiteral("NorvoClient"), argc, argv);
    app->setQuitOnLastWindowClosed(false);
    platform::installToolkitTranslations(*app);
    // A stable ASCII name: the window class (WM_CLASS "norvo", "norvo") and
    // the per-user folders follow it; the windows carry the product title.
    QStaticManager *statics = QStaticManager::instance();
    QCoreApplication::setApplicationName(QStringLiteral("norvo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("norvo"));
    QGuiApplication::setWindowIcon(QIcon(new QIconEngineLw(QStringLiteral(":/Img/res/logo.svg"))));

    const QString channelError = app->peer()->errorString();
    if (!channelError.isEmpty()) {
        // Without its private channel the program could neither tell whether
        // it runs already nor be reached: it does not start, and says why.
        qCritical("norvo: cannot start: %s", qUtf8Printable(channelError));
        MessageDialog::showMessageDetail(nullptr, QStringLiteral("程序无法启动：没有可用的私有运行目录。"),
                                         channelError, statics->productTitle(true), 0x10, QStringLiteral("确定"));
        delete app;
        curl_global_cleanup();
        return 1;
    }

    if (app->isRunning() && !startup::isSoleSelfRestart(arguments)) {
        // Another instance runs: hand it the request and leave, answered or not.
        app->sendMessage(startup::forwardedMessage(arguments), 5000);
        delete app;
        curl_global_cleanup();
        return 0;
    }

    // An installed suite's first start for this user records it (registry
    // values, the desktop shortcut); later starts find it recorded.
    userinstall::recordForUser(platform::installFolder(), statics->version(), statics->productTitle(false),
                               statics->websiteUrl());

    MainWindow *window = nullptr;
    if (settings->launchMode() == 1 && settings->isDesktopManagerEnabled()) {
        // Autostart with the organiser on: relaunch silently, show nothing.
        QTimer::singleShot(100, app, [] { QCoreApplication::exit(startup::kExitSilentRestart); });
    } else {
        QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
        appstyle::applyApplicationStyle(*app, appstyle::mainStyleSheetResource(), 13, highDpi);
        // The cards' first paint looks icons up: the theme is read meanwhile.
        platform::preloadIconTheme();

        // Nothing to open up for dropped files and copied data: X11 has no
        // per-process filter of window messages. Drops arrive through XDND,
        // which Qt handles, and other instances talk through the local socket.
        // Nor is there a tray to sweep: the X server destroys a dead client's
        // windows, and the tray drops an embedded icon when its window goes
        // (a status-notifier icon when its bus name goes).

        // Launchers that arrived by download or copy ask before they run.
        installLauncherTrustPrompt();
        window = new MainWindow;
        app->installEventFilter(window);
        QObject::connect(app, &QtSingleApplication::messageReceived, window,
                         &MainWindow::slotReceiveMsgFromOtherInstance);
        QObject::connect(app, &QGuiApplication::screenAdded, window, &MainWindow::slotAddScreenStateChanged);
        QObject::connect(app, &QGuiApplication::screenRemoved, window, &MainWindow::slotRemoveScreenStateChanged);
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, window, &MainWindow::slotScreenStateChanged);

        const bool hidden =
            (settings->launchMode() == 2 && settings->isDesktopManagerEnabled()) || settings->isStartHidden();
        if (!hidden)
            window->show();
        if (throughXWayland && startup::takeXWaylandNotice()) {
            // Once the loop runs, so that the start itself goes on.
            QTimer::singleShot(0, window, [window, statics] {
                qCInfo(lcCore, "telling the user what cannot work through XWayland");
                MessageDialog::showMessage(window, startup::xwaylandNotice(), statics->productTitle(true), 0x30,
                                           QStringLiteral("确定"));
            });
        }
    }

    const int exitCode = app->exec();

    SysContextMenu::stopApartmentThread();
    // Give up the lock and the socket before a relaunch, so that the new
    // process finds no running instance and starts as the first one.
    app->peer()->releaseServer();
    restoreDesktopIcons();
    curl_global_cleanup();

    const QString relaunch = startup::relaunchArgument(exitCode);
    if (!relaunch.isEmpty())
        startup::relaunchProgram(QCoreApplication::applicationFilePath(), relaunch);

    delete window;
    delete app;
    return exitCode;
}
