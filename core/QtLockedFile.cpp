#include "QtLockedFile.h"
#include "core/CoreLog.h"

#include "platform/session.h"

QtLockedFile::QtLockedFile() = default;

QtLockedFile::QtLockedFile(const QString &name)
    : QFile(name)
{
}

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
    return QFile::open(mode);
}

bool QtLockedFile::lock()
{
    if (!isOpen()) {
        qCWarning(lcCore, "QtLockedFile::lock(): file is not opened");
        return false;
    }
    if (m_lockMode == WriteLock)
        return true;
    if (!platform::lockFileExclusive(handle()))
        return false;
    m_lockMode = WriteLock;
    return true;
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
