/*
 * Derives the session id and the runtime folder from the user id, and locks files with fcntl
 * record locks.
 */
#include "session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// User id 1000 gives "3e8".
QString sessionIdText()
{
    return QString::number(qulonglong(::getuid()), 16);
}

namespace {

// A folder we may keep sockets in: ours, a real folder, not writable by others.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link to a folder is refused.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    // Any group or other bit disqualifies: 0755 & 0077 leaves 0055.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

} // namespace

QString userRuntimeDirectory()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateFolder(xdg))
        return QFile::decodeName(xdg);
    const QByteArray fallback = "/tmp/norvo-" + QByteArray::number(qulonglong(::getuid()));
    // An existing folder is fine here, but it still has to pass the check below.
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

bool lockFileExclusive(int fd)
{
    if (fd < 0)
        return false;
    // The zeroed start and length cover the whole file.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &fl) == 0;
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

} // namespace platform
