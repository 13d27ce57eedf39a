/*
 * Decides how the program starts and comes back after its event loop. The text that
 * relaunchArgument picks for an exit code goes to relaunchProgram, and isSoleSelfRestart
 * recognises the "SELF_RESTART" form in the new process. applyDisplayRules has to run before the
 * application object is built, because its failure path builds a QCoreApplication of its own. The
 * XWayland notice is limited by a marker file in the state folder, and the crash handler is set up
 * from QStaticManager's values.
 */
#include "StartUp.h"

#include "QStaticManager.h"
#include "core/AtomicFile.h"
#include "core/CoreLog.h"
#include "platform/base/crashhandler.h"
#include "platform/base/process.h"
#include "platform/base/userfolders.h"
#include "platform/displaysession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace startup {

QString forwardedMessage(const QStringList &arguments)
{
    // Size 2 means the program plus one argument, so a start with none or with several gives
    // "active" without looking at them.
    if (arguments.size() != 2)
        return QStringLiteral("active");
    const QString &arg = arguments.at(1);
    if (arg == QLatin1String("DesktopManager=Enable") || arg == QLatin1String("DesktopManager=Disable"))
        return arg;
    // The prefix is 14 characters long: "NewCustomCard=" alone falls through to "active", while
    // "NewCustomCard=/a" (16) is forwarded whole.
    if (arg.startsWith(QLatin1String("NewCustomCard=")) && arg.size() > int(qstrlen("NewCustomCard=")))
        return arg;
    return QStringLiteral("active");
}

bool isSoleSelfRestart(const QStringList &arguments)
{
    return arguments.size() == 2 && arguments.at(1) == QLatin1String("SELF_RESTART");
}

QString relaunchArgument(int exitCode)
{
    if (exitCode == kExitRestart)
        return QStringLiteral("SELF_RESTART");
    if (exitCode == kExitSilentRestart)
        return QStringLiteral("SELF_RESTART_SLIENT");
    return QString();
}

int relaunchProgram(const QString &program, const QString &argument, bool *started, int attempts, int pauseMs)
{
    // Cleared first, so it is also false when `attempts` is 0 and the loop never runs.
    if (started)
        *started = false;
    for (int i = 1; i <= attempts; ++i) {
        if (platform::startDetached(program, {argument})) {
            if (started)
                *started = true;
            return i;
        }
        // Blocks the calling thread: with the defaults, four failures take 4 x 300 = 1200 ms.
        // pauseMs must not be negative, as the cast would make it a huge wait.
        QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    // A success on the last try returns this same number, so *started alone tells the two apart.
    return attempts;
}

bool applyDisplayRules(int argc, char *argv[], const QString &programTitle, bool *throughXWayland)
{
    const platform::DisplayStart start = platform::chooseDisplayStart();
    *throughXWayland = start == platform::DisplayStart::X11ThroughXWayland;
    if (start != platform::DisplayStart::NoX11Display) {
        // Qt picks its platform plugin while the GUI application object is constructed, so a
        // choice applied later would have no effect.
        platform::applyDisplayStart(start);
        if (*throughXWayland)
            qCInfo(lcCore, "a Wayland session: running on X11 through XWayland");
        return true;
    }
    const QString text =
        QCoreApplication::translate(
            "startup", "%1需要 X11 显示才能运行：当前的 Wayland 会话没有提供 XWayland（未设置 DISPLAY）。"
                       "请在登录界面选择 X11（Xorg）会话，或开启 XWayland 后再启动。")
            .arg(programTitle);
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    // A QCoreApplication needs no display, so it can be built even here. The error stream was
    // written first and does not depend on the notification getting through.
    QCoreApplication app(argc, argv);
    platform::notifyWithoutWindow(programTitle, text);
    return false;
}

QString xwaylandNotice()
{
    return QCoreApplication::translate(
        "startup", "当前是 Wayland 会话，诺沃宝盒通过 XWayland 运行。以下功能需要 X11 会话，在这里无法使用：\n"
                   "· 桌面分区卡片（需要桌面层）\n"
                   "· 全局快捷键\n"
                   "请在登录界面选择 X11（Xorg）会话以使用全部功能。");
}

bool takeXWaylandNotice()
{
    const QString folder = platform::ensureSuiteFolder(platform::SuiteFolder::State);
    // Without a state folder nothing can be remembered, so the notice is due at each start.
    if (folder.isEmpty())
        return true;
    const QString marker = folder + QStringLiteral("/xwayland-notice-shown");
    if (QFileInfo::exists(marker))
        return false;
    QString error;
    // The file is empty because its existence is the whole record. A failed write is just logged:
    // the notice is still shown now and comes up again next time.
    if (!writeFileAtomically(marker, QByteArray(), &error))
        qCWarning(lcCore, "cannot remember the XWayland notice: %s", qUtf8Printable(error));
    return true;
}

void installCrashHandling(const QString &dumpPrefix)
{
    // The upload URL, version and title are read here, once, so QStaticManager must hold its final
    // values before this call.
    QStaticManager *s = QStaticManager::instance();
    platform::CrashHandlerConfig config;
    config.dumpFolder = platform::suitePath(platform::SuiteFolder::State, QStringLiteral("DumpFile"));
    config.dumpPrefix = dumpPrefix;
    config.reporterPath = platform::installPath(QStringLiteral("Zephra"));
    // The reporter's nine values; the first is the reporter itself (argv[0]).
    config.reporterArguments = QStringList{QStringLiteral("%DUMP%"), platform::currentExecutablePath(),
                                           s->logUploadUrl(),        s->version(),
                                           QStringLiteral("1"),      QStringLiteral("0"),
                                           s->productTitle(false),   QStringLiteral("0xFF2879FF")};
    platform::installCrashHandler(config);
}

} // namespace startup
