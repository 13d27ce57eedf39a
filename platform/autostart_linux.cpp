/*
 * Keeps a logon task as a desktop entry in the autostart folder of the user's configuration.
 * Creating, checking and deleting all derive the file from the task name through logonTaskPath(),
 * and no state is held between calls: the file itself is the record. Writing builds the Exec value
 * with joinDesktopExec() and checking takes it apart with splitDesktopExec(), so the quoting rules
 * of the two must change together.
 */
#include "autostart.h"

#include "desktopentrytext.h"
#include "platform/platformlog.h"
#include "atomicfile.h"
#include "userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace platform {

namespace {

QString configHome()
{
    return baseFolder(BaseFolder::ConfigHome);
}

// The keys of the [Desktop Entry] group, values as they stand in the file.
QHash<QString, QString> readDesktopEntry(const QString &path)
{
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    bool inEntry = false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Keys of other groups, such as an action's own Exec, must not mix with the entry's.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign and lines with nothing before it.
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // A repeated key keeps its first value.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Keeps a value on one line: a raw newline would end it, and the rest would be read as a line of
// its own.
QString escapeValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// A missing key reads as an empty string, which is neither true nor false, so an entry without the
// on/off keys counts as on.
bool isFalse(const QString &value)
{
    return value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

bool isTrue(const QString &value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool sameExecutable(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0)
        return true;
    // Differing paths may still meet in one file through a link. A missing file has an empty
    // canonical path, so without the check two missing files would count as the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString logonTaskPath(const QString &taskName)
{
    // Lower case lets "MyApp" and "myapp" reach the same file, myapp.desktop. The name becomes a
    // single file name, so a slash or a leading dot is refused with an empty path, which callers
    // must check.
    const QString name = taskName.trimmed().toLower();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return QString();
    return configHome() + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QStringList splitDesktopExec(const QString &execValue)
{
    // Two layers are undone in the reverse order of joinDesktopExec(): first the escapes of the
    // value, then the quoting of the arguments.
    const QString text = unescapeDesktopEntryValue(execValue);
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size()
                       && QStringLiteral("\"`$\\").contains(text.at(i + 1))) {
                // Within quotes a backslash escapes only these four characters; before any other
                // it stands for itself.
                current += text.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Set by the quote itself, so that "" yields an empty argument instead of none.
            inArg = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    // "%%" is a literal percent sign; the other field codes stand for files
    // the launcher would fill in and are not part of the command itself.
    QStringList out;
    for (const QString &arg : qAsConst(args)) {
        if (arg.size() == 2 && arg.at(0) == QLatin1Char('%') && arg != QLatin1String("%%"))
            continue;
        out << QString(arg).replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return out;
}

QString joinDesktopExec(const QStringList &command)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString &arg : command) {
        QString a = arg;
        // Doubled so that a percent sign in a path is not read as a field code; splitDesktopExec()
        // halves it again.
        a.replace(QLatin1String("%"), QLatin1String("%%"));
        // An unquoted empty argument would vanish between the spaces of the joined line.
        bool needsQuotes = a.isEmpty();
        for (const QChar c : qAsConst(a))
            needsQuotes = needsQuotes || reserved.contains(c);
        if (needsQuotes) {
            QString q;
            for (const QChar c : qAsConst(a)) {
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                    || c == QLatin1Char('\\'))
                    q += QLatin1Char('\\');
                q += c;
            }
            a = QLatin1Char('"') + q + QLatin1Char('"');
        }
        parts << a;
    }
    // The value's escapes come last and double the backslashes of the quoting: /opt/a b$c is first
    // quoted as "/opt/a b\$c" and then stored as "/opt/a b\\$c".
    return escapeValue(parts.join(QLatin1Char(' ')));
}

bool taskPointsToExecutable(const QString &taskName, const QString &executablePath)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty())
        return false;
    const QHash<QString, QString> keys = readDesktopEntry(path);
    // No file, an unreadable one and one without entry keys all count as no task.
    if (keys.isEmpty())
        return false;
    // An entry the user switched off in the desktop's session settings is off.
    if (isTrue(keys.value(QStringLiteral("Hidden")))
        || isFalse(keys.value(QStringLiteral("X-GNOME-Autostart-enabled"))))
        return false;
    // Only the program is compared; its arguments may differ.
    const QStringList command = splitDesktopExec(keys.value(QStringLiteral("Exec")));
    return !command.isEmpty() && sameExecutable(command.first(), executablePath);
}

bool createLogonTask(const QString &taskName, const QString &executablePath)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty() || executablePath.isEmpty())
        return false;
    // The atomic writer creates no missing folders, so this must come first.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(taskName.trimmed()) + QLatin1Char('\n');
    text += QStringLiteral("Exec=")
            + joinDesktopExec({QDir::cleanPath(executablePath), QStringLiteral("auto")})
            + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("Hidden=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    text += QStringLiteral("X-GNOME-Autostart-Delay=5\n");

    QString error;
    if (writeFileAtomically(path, text.toUtf8(), &error))
        return true;
    qCWarning(lcPlatform, "%s", qUtf8Printable(error));
    return false;
}

bool deleteLogonTask(const QString &taskName)
{
    const QString path = logonTaskPath(taskName);
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still has to be removed. A
    // task that is already absent counts as deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace platform
