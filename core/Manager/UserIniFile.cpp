#include "UserIniFile.h"

#include "core/AtomicFile.h"
#include "core/InstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace norvo {

namespace {

// Each key of user.ini, declared once.
QString keyName(UserIniKey key)
{
    switch (key) {
    case UserIniKey::Account:
        return QStringLiteral("User/Account");
    case UserIniKey::Token:
        return QStringLiteral("User/Token");
    }
    return QString();
}

// QSettings keeps parsed files in a process-wide cache that can miss a
// change made within the same millisecond; a private copy under a fresh
// name is always read from its bytes.
bool scratchCopy(QTemporaryFile *scratch, const QByteArray &content)
{
    scratch->setFileTemplate(QDir::tempPath() + QStringLiteral("/norvo-user-XXXXXX.ini"));
    if (!scratch->open())
        return false;
    const bool ok = scratch->write(content) == content.size() && scratch->flush();
    scratch->close();
    return ok;
}

QByteArray currentContent(bool *readable)
{
    QFile file(userIniPath());
    *readable = true;
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        *readable = false;
        return QByteArray();
    }
    return file.readAll();
}

} // namespace

QString userIniPath()
{
    return installPath(QStringLiteral("config/user.ini"));
}

QString readUserIniValue(UserIniKey key)
{
    bool readable = false;
    const QByteArray content = currentContent(&readable);
    if (content.isEmpty())
        return QString();
    QTemporaryFile scratch;
    if (!scratchCopy(&scratch, content))
        return QSettings(userIniPath(), QSettings::IniFormat).value(keyName(key)).toString();
    return QSettings(scratch.fileName(), QSettings::IniFormat).value(keyName(key)).toString();
}

bool writeUserIniValue(UserIniKey key, const QString &value, QString *error)
{
    const QString path = userIniPath();
    bool readable = false;
    const QByteArray content = currentContent(&readable);
    if (!readable) {
        // Writing now would drop whatever else the file holds.
        if (error)
            *error = QStringLiteral("%1 cannot be read").arg(path);
        return false;
    }
    QTemporaryFile scratch;
    if (!scratchCopy(&scratch, content)) {
        if (error)
            *error = QStringLiteral("no scratch file for %1: %2").arg(path, scratch.errorString());
        return false;
    }
    QByteArray serialized;
    {
        QSettings settings(scratch.fileName(), QSettings::IniFormat);
        settings.setValue(keyName(key), value);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            if (error)
                *error = QStringLiteral("%1 cannot be serialised").arg(path);
            return false;
        }
    }
    QFile written(scratch.fileName());
    if (written.open(QIODevice::ReadOnly))
        serialized = written.readAll();
    // The scratch copy must really hold the key, or a silently failed write
    // would replace the file with nothing.
    QTemporaryFile check;
    if (serialized.isEmpty() || !scratchCopy(&check, serialized)
        || QSettings(check.fileName(), QSettings::IniFormat).value(keyName(key)).toString() != value) {
        if (error)
            *error = QStringLiteral("%1 could not be serialised").arg(path);
        return false;
    }
    QDir().mkpath(QFileInfo(path).path());
    return writeFileAtomically(path, serialized, error);
}

} // namespace norvo
