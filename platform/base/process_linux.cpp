#include "process.h"

#include "desktopentry_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

ProcessBackend::~ProcessBackend() = default;

bool ProcessBackend::launchApplication(const ApplicationLaunch &launch)
{
    if (launch.commands.isEmpty())
        return false;
    bool started = true;
    for (const QStringList &command : launch.commands) {
        if (command.isEmpty() || command.first().isEmpty())
            return false;
        started = startDetached(command.first(), command.mid(1), launch.workingDirectory, nullptr) && started;
    }
    return started;
}

bool ProcessBackend::openWithDefaultApplication(const QString &target)
{
    return startDetached(QStringLiteral("xdg-open"), {target}, QString(), nullptr);
}

namespace {

class LinuxProcessBackend final : public ProcessBackend
{
public:
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                       qint64 *pid) override
    {
        if (program.isEmpty())
            return false;
        QProcess p;
        p.setProgram(program);
        p.setArguments(arguments);
        if (!workingDirectory.isEmpty())
            p.setWorkingDirectory(workingDirectory);
        p.setStandardInputFile(QProcess::nullDevice());
        return p.startDetached(pid);
    }

    QList<ProcessInfo> runningProcesses() override
    {
        QList<ProcessInfo> list;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok)
                continue;
            ProcessInfo info;
            info.pid = pid;
            info.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            // A deleted executable (replaced by an update) shows " (deleted)".
            if (info.executablePath.endsWith(QLatin1String(" (deleted)")))
                info.executablePath.chop(10);
            info.name = QFileInfo(info.executablePath).fileName();
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly)) {
                // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
                const QByteArray line = stat.readAll();
                const int close = line.lastIndexOf(')');
                if (close > 0) {
                    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
                    if (!rest.isEmpty())
                        info.ended = rest.at(0) == "Z" || rest.at(0) == "X";
                    if (rest.size() > 1)
                        info.parentPid = rest.at(1).toLongLong();
                    if (info.name.isEmpty())
                        info.name =
                            QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
                }
            }
            list.append(info);
        }
        return list;
    }

    bool terminate(qint64 pid, bool force) override
    {
        if (pid <= 0 || pid == ::getpid())
            return false;
        return ::kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM) == 0;
    }

    bool launchApplication(const ApplicationLaunch &launch) override
    {
        return desktopentryinternal::launchWithGio(launch);
    }

    bool openWithDefaultApplication(const QString &target) override
    {
        return desktopentryinternal::openWithGioDefault(target)
               || ProcessBackend::openWithDefaultApplication(target);
    }
};

LinuxProcessBackend &realBackend()
{
    static LinuxProcessBackend backend;
    return backend;
}

ProcessBackend *g_backend = nullptr;

} // namespace

ProcessBackend &processes()
{
    return g_backend ? *g_backend : realBackend();
}

void setProcessBackend(ProcessBackend *backend)
{
    g_backend = backend;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                   qint64 *pid)
{
    return processes().startDetached(program, arguments, workingDirectory, pid);
}

QList<ProcessInfo> processesByExecutable(const QString &executablePath)
{
    const QString wanted = QFileInfo(executablePath).canonicalFilePath();
    QList<ProcessInfo> found;
    if (wanted.isEmpty())
        return found;
    const qint64 self = ::getpid();
    for (const ProcessInfo &info : processes().runningProcesses()) {
        if (info.pid != self && info.executablePath == wanted)
            found.append(info);
    }
    return found;
}

QString currentExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void killCurrentProcess()
{
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

QString fileArgument(const QString &path)
{
    if (path.startsWith(QLatin1Char('-')))
        return QStringLiteral("./") + path;
    return path;
}

QString dotNetRuntimeLibrary()
{
    static const char *const candidates[] = {
        "/usr/lib/mono/4.5/mscorlib.dll",
        "/usr/local/lib/mono/4.5/mscorlib.dll",
    };
    for (const char *candidate : candidates) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace platform
