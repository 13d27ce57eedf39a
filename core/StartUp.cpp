#include "StartUp.h"

#include "platform/userfolders.h"
#include "QStaticManager.h"
#include "platform/crashhandler.h"
#include "platform/process.h"

#include <QThread>

namespace startup {

QString forwardedMessage(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return QStringLiteral("active");
    const QString &arg = arguments.at(1);
    if (arg == QLatin1String("DesktopManager=Enable") || arg == QLatin1String("DesktopManager=Disable"))
        return arg;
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
    if (started)
        *started = false;
    for (int i = 1; i <= attempts; ++i) {
        if (platform::startDetached(program, {argument})) {
            if (started)
                *started = true;
            return i;
        }
        QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    return attempts;
}

void installCrashHandling(const QString &dumpPrefix)
{
    QStaticManager *s = QStaticManager::instance();
    platform::CrashHandlerConfig config;
    config.dumpFolder = platform::suitePath(platform::SuiteFolder::State, QStringLiteral("DumpFile"));
    config.dumpPrefix = dumpPrefix;
    config.reporterPath = platform::installPath(QStringLiteral("Zephra"));
    // The reporter's nine values; the first is the reporter itself (argv[0]).
    config.reporterArguments = QStringList{QStringLiteral("%DUMP%"),
                                           platform::currentExecutablePath(),
                                           s->logUploadUrl(),
                                           s->version(),
                                           QStringLiteral("1"),
                                           QStringLiteral("0"),
                                           s->productTitle(false),
                                           QStringLiteral("0xFF2879FF")};
    platform::installCrashHandler(config);
}

} // namespace startup
