#include "session.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QMutex g_fallbackMutex;
QString g_fallbackRoot;

QString fallbackRoot()
{
    QMutexLocker lock(&g_fallbackMutex);
    return g_fallbackRoot.isEmpty() ? QStringLiteral("/tmp") : g_fallbackRoot;
}

// Why `path` is no folder to keep the channel in; empty when it is ours, a
// real folder and closed to everybody else.
QString privateFolderProblem(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(QFile::decodeName(path), qt_error_string(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(QFile::decodeName(path));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(QFile::decodeName(path)).arg(st.st_uid);
    if ((st.st_mode & 0077) != 0)
        return QStringLiteral("%1 is open to other users (mode %2)")
            .arg(QFile::decodeName(path))
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

} // namespace

QString sessionIdText()
{
    return QString::number(qulonglong(::getuid()), 16);
}

void setRuntimeFallbackRootForTesting(const QString &root)
{
    QMutexLocker lock(&g_fallbackMutex);
    g_fallbackRoot = root;
}

QString userRuntimeDirectory(QString *error)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // A relative value names another folder from each working folder, so
    // that two starts would not meet: the XDG rules say to ignore it.
    const QString xdgProblem = xdg.isEmpty()          ? QStringLiteral("XDG_RUNTIME_DIR is not set")
                               : !xdg.startsWith('/') ? QStringLiteral("XDG_RUNTIME_DIR is not an absolute path")
                                                      : privateFolderProblem(xdg);
    if (xdgProblem.isEmpty())
        return QFile::decodeName(xdg);

    // A folder of our own in the shared temporary folder. mkdir never
    // replaces an entry that is there already; whatever is there is then
    // taken only when lstat shows it is ours and private.
    const QByteArray fallback =
        QFile::encodeName(fallbackRoot()) + "/norvo-" + QByteArray::number(qulonglong(::geteuid()));
    QString problem;
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        problem = QStringLiteral("cannot create %1: %2").arg(QFile::decodeName(fallback), qt_error_string(errno));
    else
        problem = privateFolderProblem(fallback);
    if (problem.isEmpty())
        return QFile::decodeName(fallback);
    if (error)
        *error = xdgProblem + QStringLiteral("; ") + problem;
    return QString();
}

int openOwnFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, qt_error_string(errno));
        return -1;
    }
    struct stat st;
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = QStringLiteral("cannot check %1: %2").arg(path, qt_error_string(errno));
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("%1 is not a regular file").arg(path);
    else if (st.st_uid != ::geteuid())
        problem = QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(st.st_uid);
    if (problem.isEmpty())
        return fd;
    ::close(fd);
    if (error)
        *error = problem;
    return -1;
}

LockResult lockFileExclusive(int fd)
{
    if (fd < 0)
        return LockResult::Failed;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &fl) == 0)
        return LockResult::Locked;
    return errno == EACCES || errno == EAGAIN ? LockResult::HeldElsewhere : LockResult::Failed;
}

bool unlockFile(int fd)
{
    if (fd < 0)
        return false;
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
}

bool localPeerUserId(qintptr socketDescriptor, uint *uid)
{
    struct ucred cred = {};
    socklen_t length = sizeof(cred);
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0
        || length != sizeof(cred))
        return false;
    if (uid)
        *uid = uint(cred.uid);
    return true;
}

uint currentUserId()
{
    return uint(::geteuid());
}

} // namespace platform
