/*
 * Opens a file through a descriptor supplied by the platform layer and takes or drops an exclusive
 * lock on it. open() has to succeed before lock() or unlock() can do anything. A failed lock()
 * leaves in m_lockedElsewhere whether another holder was the reason, and the destructor unlocks a
 * file that is still open.
 */
#include "QtLockedFile.h"
#include "core/CoreLog.h"

#include "platform/base/session.h"

QtLockedFile::QtLockedFile() = default;

QtLockedFile::QtLockedFile(const QString &name)
    : QFile(name)
    , m_path(name)
{}

QtLockedFile::~QtLockedFile()
{
    if (isOpen())
        unlock();
}

bool QtLockedFile::open(OpenMode mode)
{
    if (mode & QIODevice::Truncate) {
        qCWarning(lcCore, "QtLockedFile::open(): Truncate mode not allowed.");
        return false;
    }
    QString error;
    const int fd = platform::openOwnFile(m_path, &error);
    if (fd < 0) {
        qCWarning(lcCore, "QtLockedFile::open(): %s", qUtf8Printable(error));
        setErrorString(error);
        return false;
    }
    // AutoCloseHandle hands the descriptor to QFile, which closes it in close() or on destruction.
    return QFile::open(fd, mode, QFileDevice::AutoCloseHandle);
}

bool QtLockedFile::lock()
{
    m_lockedElsewhere = false;
    if (!isOpen()) {
        qCWarning(lcCore, "QtLockedFile::lock(): file is not opened");
        return false;
    }
    // Locks are not counted: a repeated lock() succeeds at once, and a single unlock() releases
    // it.
    if (m_lockMode == WriteLock)
        return true;
    switch (platform::lockFileExclusive(handle())) {
    case platform::LockResult::Locked: m_lockMode = WriteLock; return true;
    case platform::LockResult::HeldElsewhere: m_lockedElsewhere = true; return false;
    case platform::LockResult::Failed:
        qCWarning(lcCore, "QtLockedFile::lock(): the system cannot lock %s", qUtf8Printable(m_path));
        return false;
    }
    return false;
}

bool QtLockedFile::unlock()
{
    if (!isOpen()) {
        qCWarning(lcCore, "QtLockedFile::unlock(): file is not opened");
        return false;
    }
    if (m_lockMode == NoLock)
        return true;
    platform::unlockFile(handle());
    m_lockMode = NoLock;
    return true;
}
