/*
 * Keeps a logon task as one desktop entry file and answers questions about it from that file
 * alone, with no state in memory. logonTaskPath() turns the task name into the path, and creating,
 * checking and deleting all begin there, so names that differ only in case or outer blanks mean
 * the same task. A name it rejects gives an empty path, which the three others answer with false
 * before touching the disk.
 */
#include "autostart.h"

#include "atomicfile.h"
#include "desktopentry.h"
#include "platform/base/platformlog.h"
#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

QString configHome()
{
    return baseFolder(BaseFolder::ConfigHome);
}

// A missing key reads as an empty string, which is not "false", so an entry without the key counts
// as switched on.
bool isFalse(const QString &value)
{
    return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool sameExecutable(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The text is compared first, so equal paths match even when the program no longer exists.
    if (QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0)
        return true;
    // Follows links. The result is empty for a missing file, and without the check below two
    // missing programs would count as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString logonTaskPath(const QString &taskName)
{
    const QString name = taskName.trimmed().toLower();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    return configHome() + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool taskPointsToExecutable(const QString &taskName, const QString &executablePath)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty())
        return false;
    const DesktopEntry entry = DesktopEntry::fromFile(path);
    if (!entry.isValid())
        return false;
    // An entry the user switched off in the desktop's session settings is off.
    if (entry.boolValue(QStringLiteral("Hidden"))
        || isFalse(entry.value(QStringLiteral("X-GNOME-Autostart-enabled"))))
        return false;
    const QStringList command = entry.execArguments();
    return !command.isEmpty() && sameExecutable(command.first(), executablePath);
}

bool createLogonTask(const QString &taskName, const QString &executablePath, const QString &icon)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty() || executablePath.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const QString program = QDir::cleanPath(executablePath);
    // TryExec: a session skips the entry once the program is removed.
    QList<DesktopEntryKey> keys = {
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Name"), taskName.trimmed()},
        {QStringLiteral("TryExec"), program},
        {QStringLiteral("Exec"), joinDesktopExec({program, QStringLiteral("auto")})},
        {QStringLiteral("Terminal"), QStringLiteral("false")},
        {QStringLiteral("NoDisplay"), QStringLiteral("true")},
        {QStringLiteral("Hidden"), QStringLiteral("false")},
        {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")},
        {QStringLiteral("X-GNOME-Autostart-Delay"), QStringLiteral("5")},
    };
    // Index 3 lies between TryExec and Exec; a key added above them in the list moves this place.
    if (!icon.isEmpty())
        keys.insert(3, {QStringLiteral("Icon"), icon});
    QString error;
    if (writeDesktopEntry(path, keys, &error))
        return true;
    qCWarning(lcPlatform, "%s", qUtf8Printable(error));
    return false;
}

bool deleteLogonTask(const QString &taskName)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty())
        return false;
    // exists() follows links, so a link whose target is gone looks absent. isSymLink() catches it,
    // and remove() then deletes the link itself.
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace platform
