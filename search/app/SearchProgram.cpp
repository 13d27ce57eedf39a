#include "SearchProgram.h"

#include "CommandLine.h"
#include "CrashReporting.h"
#include "MainWindow.h"
#include "QSettingManager.h"
#include "QViewQuickSearch.h"
#include "RecycleBin.h"
#include "SearchAppLog.h"

#include "core/QtLocalPeer.h"
#include "core/StartUp.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/base/qttranslations.h"
#include "platform/base/userfolders.h"
#include "widgets/app/ApplicationStyle.h"
#include "widgets/singleapplication/QtSingleApplication.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <memory>

namespace searchapp {

int runSearchProgram(int argc, char *argv[])
{
    installCrashHandling();
    // Under a Wayland session the program runs on X11 through XWayland, or
    // says why it cannot start.
    bool throughXWayland = false;
    if (!startup::applyDisplayRules(argc, argv, QStringLiteral("诺沃搜索"), &throughXWayland))
        return 1;

    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    qputenv("QMLSCENE_DEVICE", "softwarecontext");
    // The browser engine keeps its sandbox, also when the environment asked
    // to switch it off.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // What an older version kept below the install folder or in the cache
    // moves to the user's folders before anything reads it, and the suite's
    // folders are closed to other users.
    platform::prepareSuiteFolders();
    QSettingManager *settings = QSettingManager::instance();
    settings->parseCommandLine(arguments);

    const bool highDpi = settings->enableHighDpi();
    if (highDpi) {
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
        QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    }

    QtSingleApplication app(QString::fromLatin1(applicationId()), argc, argv);
    platform::installToolkitTranslations(app);
    app.setQuitOnLastWindowClosed(false);
    // The class part of the windows' WM_CLASS (the instance part is the
    // program's file name): ASCII and the same in every version, as the
    // StartupWMClass of its menu entry (norvoSearch.desktop) names it.
    QCoreApplication::setApplicationName(QStringLiteral("norvoSearch"));
    QGuiApplication::setDesktopFileName(QStringLiteral("norvoSearch"));

    if (app.isRunning()) {
        const QString message =
            messageForRunningInstance(SearchCommandLine{settings->silentInit(), settings->keyword()});
        // Answered or not, this start is done.
        if (!message.isNull() && !app.sendMessage(message, 5000))
            qCWarning(lcSearchApp) << "the running search program did not answer" << message;
        return 0;
    }

    appstyle::applyApplicationStyle(app, appstyle::searchStyleSheetResource(), 12, highDpi);
    installRecycleConfirmation();

    // There is no notification area to sweep here: the tray drops the icon
    // of a process that ended together with its window.
    auto window = std::make_unique<MainWindow>();
    QObject::connect(&app, &QtSingleApplication::messageReceived, window.get(),
                     &MainWindow::slotReceiveMsgFromOtherInstance);
    QObject::connect(&app, &QGuiApplication::screenAdded, window.get(), &MainWindow::slotAddScreenStateChanged);
    QObject::connect(&app, &QGuiApplication::screenRemoved, window.get(),
                     &MainWindow::slotRemoveScreenStateChanged);
    QObject::connect(&app, &QGuiApplication::primaryScreenChanged, window.get(),
                     &MainWindow::slotScreenStateChanged);

    if (settings->silentInit()) {
        qCInfo(lcSearchApp) << "silent start: building the index without a window";
        window->beginHiddenStart();
    } else {
        window->show();
    }

    const int exitCode = app.exec();

    SysContextMenu::stopApartmentThread();
    app.peer()->releaseServer();
    window.reset();
    return exitCode;
}

} // namespace searchapp
