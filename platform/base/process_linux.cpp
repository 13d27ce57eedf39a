/*
 * Starts, lists, recognises and ends processes through one replaceable backend. The free functions
 * ask processes() for the backend on each call, so an installed one takes effect at once; without
 * one, a single real backend built on first use serves. That backend reads a proc file system
 * under its own root, while starting and signalling go to the machine. The searches by executable
 * filter its process list, first by path, then by user and login session. The base class supplies
 * fallbacks that the real backend uses when GIO or its proc root gives no answer.
 */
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
        // An empty command stops the loop, but the commands before it have already been started.
        if (command.isEmpty() || command.first().isEmpty())
            return false;
        // The call stands left of && so that an earlier failure does not skip it: if the first of
        // two commands fails, the second still starts and the result is false.
        started = startDetached(command.first(), command.mid(1), launch.workingDirectory, nullptr) && started;
    }
    return started;
}

// The result tells only whether xdg-open started, not whether it found a handler.
bool ProcessBackend::openWithDefaultApplication(const QString &target)
{
    return startDetached(QStringLiteral("xdg-open"), {target}, QString(), nullptr);
}

namespace {

// "Uid:\t<real>\t<effective>\t<saved>\t<file system>" of <folder>/status,
// else the owner of the folder; -1 when neither can be read.
qint64 realUserId(const QString &folder)
{
    QFile status(folder + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("Uid:"))
                continue;
            // "Uid:\t1000\t1001\t1001\t1001" becomes "1000 1001 1001 1001", and field 0 gives the
            // real id 1000.
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const qint64 uid = fields.value(0).toLongLong(&ok);
            if (ok)
                return uid;
        }
    }
    const QFileInfo owner(folder);
    // Qt reports an unknown owner as uint(-2), which must not pass for a user id.
    return owner.exists() && owner.ownerId() != uint(-2) ? qint64(owner.ownerId()) : -1;
}

// The login session of <folder>/sessionid; -1 when unreadable or unset
// (4294967295: the process was not started by a login).
qint64 loginSessionOf(const QString &folder)
{
    QFile file(folder + QStringLiteral("/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // Parsed as 64 bits because the unset value 4294967295 does not fit in an int.
    const qint64 id = file.readAll().trimmed().toLongLong(&ok);
    return ok && id >= 0 && id != 4294967295LL ? id : -1;
}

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
        // Keeps the started program from reading the caller's standard input.
        p.setStandardInputFile(QProcess::nullDevice());
        return p.startDetached(pid);
    }

    explicit LinuxProcessBackend(const QString &procRoot = QStringLiteral("/proc"))
        : m_root(procRoot)
    {}

    QList<ProcessInfo> runningProcesses() override
    {
        QList<ProcessInfo> list;
        const QStringList entries = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            // Only folders with a numeric name are processes; "sys" or "self" fail the conversion.
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (ok)
                list.append(readProcess(pid));
        }
        return list;
    }

    ProcessInfo currentProcess() override
    {
        bool ok = false;
        // The link "self" resolves to a path such as "/proc/4242", whose last part is the pid. If
        // it is missing or not a number, the base class describes the process from the machine's
        // own /proc.
        const qint64 pid =
            QFileInfo(QFile::symLinkTarget(m_root + QStringLiteral("/self"))).fileName().toLongLong(&ok);
        return ok ? readProcess(pid) : ProcessBackend::currentProcess();
    }

    bool terminate(qint64 pid, bool force) override
    {
        // kill treats 0 and negative ids as process groups or as every process it may signal, so
        // only positive ids pass; the calling process is refused as well. True means the signal
        // was sent, not that the process has ended.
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

private:
    // A process may end, or deny access, while it is being read. What cannot be read keeps its
    // default, so an entry may hold little more than its pid.
    ProcessInfo readProcess(qint64 pid) const
    {
        const QString folder = m_root + QLatin1Char('/') + QString::number(pid);
        ProcessInfo info;
        info.pid = pid;
        // The path is empty when the link cannot be read, as for kernel threads or, without
        // privileges, other users' processes.
        info.executablePath = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        // A deleted executable (replaced by an update) shows " (deleted)".
        if (info.executablePath.endsWith(QLatin1String(" (deleted)")))
            info.executablePath.chop(10);
        info.name = QFileInfo(info.executablePath).fileName();
        QFile stat(folder + QStringLiteral("/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
            const QByteArray line = stat.readAll();
            // The last ")" closes comm whatever comm contains. In "812 (a) b) S 1 ..." the text
            // two characters after it starts with "S 1", so the state is field 0 and the parent
            // pid field 1.
            const int close = line.lastIndexOf(')');
            if (close > 0) {
                const QList<QByteArray> rest = line.mid(close + 2).split(' ');
                if (!rest.isEmpty())
                    info.ended = rest.at(0) == "Z" || rest.at(0) == "X";
                if (rest.size() > 1)
                    info.parentPid = rest.at(1).toLongLong();
                // Without an executable path the name falls back to comm, which the kernel cuts to
                // 15 characters.
                if (info.name.isEmpty())
                    info.name = QString::fromUtf8(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
            }
        }
        info.uid = realUserId(folder);
        info.loginSession = loginSessionOf(folder);
        return info;
    }

    QString m_root;
};

LinuxProcessBackend &realBackend()
{
    static LinuxProcessBackend backend;
    return backend;
}

// Not owned: whoever installs a backend must keep it alive until it is replaced or reset to null.
ProcessBackend *g_backend = nullptr;

} // namespace

// Reads the real /proc whatever root a derived backend uses; parentPid keeps its default 0.
ProcessInfo ProcessBackend::currentProcess()
{
    ProcessInfo info;
    info.pid = ::getpid();
    info.uid = qint64(::getuid());
    info.loginSession = loginSessionOf(QStringLiteral("/proc/self"));
    info.executablePath = currentExecutablePath();
    info.name = QFileInfo(info.executablePath).fileName();
    return info;
}

std::unique_ptr<ProcessBackend> makeProcFileSystemBackend(const QString &procRoot)
{
    return std::make_unique<LinuxProcessBackend>(procRoot);
}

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
    // Needed because processes with an unreadable path have an empty executablePath and would all
    // match an empty wanted path. A file that does not exist therefore finds nothing.
    if (wanted.isEmpty())
        return found;
    const qint64 self = ::getpid();
    for (const ProcessInfo &info : processes().runningProcesses()) {
        if (info.pid != self && info.executablePath == wanted)
            found.append(info);
    }
    return found;
}

QList<ProcessInfo> ownProcessesByExecutable(const QString &executablePath)
{
    const ProcessInfo self = processes().currentProcess();
    QList<ProcessInfo> own;
    for (const ProcessInfo &info : processesByExecutable(executablePath)) {
        // The test for a negative id comes first so that two unknown users, both -1, do not count
        // as equal.
        if (info.uid < 0 || info.uid != self.uid)
            continue;
        // Sessions are compared only when both are known: 3 against 5 is skipped, 3 against -1 is
        // kept.
        if (info.loginSession >= 0 && self.loginSession >= 0 && info.loginSession != self.loginSession)
            continue;
        own.append(info);
    }
    return own;
}

QString currentExecutablePath()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// SIGKILL cannot be caught, so neither signal handlers nor atexit functions run. _exit skips them
// too and keeps the promise not to return; 137 is 128 + 9, the shell's status for a kill by
// SIGKILL.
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
    // The first candidate that is a regular file wins, so /usr comes before /usr/local.
    for (const char *candidate : candidates) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace platform
