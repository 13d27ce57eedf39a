#include "UpdateLog.h"

#include "SetupUtils.h"

#include "platform/base/userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdarg>
#include <cstdio>

UpdateLog &UpdateLog::instance()
{
    static UpdateLog log;
    return log;
}

QByteArray UpdateLog::formatLine(const QDateTime &time, int level, const QByteArray &text)
{
    const QDate d = time.date();
    const QTime t = time.time();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%02d%02d%02d-%02d%02d%02d-%02d: ", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second(), t.msec());
    QByteArray line(prefix);
    if (level == 1)
        line += "[ERROR]";
    QByteArray body = text.left(kMaxText);
    // A message that brings its own line end gets no second one.
    while (body.endsWith('\n') || body.endsWith('\r'))
        body.chop(1);
    line += body;
    line += '\n';
    return line;
}

bool UpdateLog::openIn(const QString &folder)
{
    QMutexLocker locker(&m_lock);
    m_tried = true;
    if (m_file.isOpen())
        m_file.close();
    QDir dir(folder);
    // The user's state folder may lack its parents on a new account.
    if (!dir.exists() && !QDir().mkpath(folder))
        return false;
    const QString path = dir.filePath(QStringLiteral("updater.log"));
    // The previous run's log stays beside the new one, for a failed update
    // that started the updater again.
    const QString previous = dir.filePath(QStringLiteral("updater.log.old"));
    if (QFileInfo::exists(path)) {
        QFile::remove(previous);
        QFile::rename(path, previous);
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    // What an update did is the user's alone, whatever the umask.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void UpdateLog::close()
{
    QMutexLocker locker(&m_lock);
    m_file.close();
    m_tried = false;
}

QString UpdateLog::fileName() const
{
    QMutexLocker locker(&m_lock);
    return m_file.isOpen() ? m_file.fileName() : QString();
}

void UpdateLog::openDefault()
{
    bool tried;
    {
        QMutexLocker locker(&m_lock);
        tried = m_tried;
    }
    if (!tried)
        openIn(platform::suiteFolder(platform::SuiteFolder::State) + QLatin1Char('/'));
}

void UpdateLog::write(int level, const char *format, ...)
{
    char buffer[kMaxText + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    writeText(level, QByteArray(buffer, qMin(n, kMaxText)));
}

void UpdateLog::writeText(int level, const QByteArray &text)
{
    openDefault();
    const QByteArray line = formatLine(QDateTime::currentDateTime(), level, text);
    QMutexLocker locker(&m_lock);
    if (!m_file.isOpen())
        return;
    m_file.write(line);
    m_file.flush();
}
