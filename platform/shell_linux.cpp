#include "shell.h"

#include "desktopentrytext.h"
#include "fileentry.h"
#include "process.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

// A scheme as RFC 3986 has it: an ASCII letter, then letters, digits, "+",
// "-" and ".". So nothing taken for a URL starts with "-" and could reach a
// program as an option.
bool looksLikeUrl(const QString &s)
{
    const int colon = s.indexOf(QLatin1Char(':'));
    if (colon < 2) // "C:" style or no scheme
        return false;
    auto isAsciiLetter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    if (!isAsciiLetter(s.at(0)))
        return false;
    for (int i = 1; i < colon; ++i) {
        const QChar c = s.at(i);
        if (!(isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
              || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    }
    return s.mid(colon + 1).startsWith(QLatin1String("//")) || s.startsWith(QLatin1String("mailto:"));
}

// Splits an Exec value into arguments, following the desktop entry rules:
// arguments are separated by spaces, double quotes group, and inside quotes
// a backslash escapes ", `, $ and \ itself.
bool splitExec(const QString &exec, QStringList *out)
{
    QString cur;
    bool inQuotes = false;
    bool have = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                cur += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            have = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (have || !cur.isEmpty())
                out->append(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    if (inQuotes)
        return false;
    if (have || !cur.isEmpty())
        out->append(cur);
    return true;
}

// Whether an Exec line takes a single file (%f or %u) and no list (%F, %U).
bool execTakesOneFile(const QString &exec)
{
    QStringList tokens;
    if (!splitExec(exec, &tokens))
        return false;
    bool single = false;
    for (const QString &tok : qAsConst(tokens)) {
        for (int i = 0; i + 1 < tok.size(); ++i) {
            if (tok.at(i) != QLatin1Char('%'))
                continue;
            const QChar code = tok.at(++i);
            if (code == QLatin1Char('F') || code == QLatin1Char('U'))
                return false;
            single = single || code == QLatin1Char('f') || code == QLatin1Char('u');
        }
    }
    return single;
}

} // namespace

QStringList expandDesktopExec(const QString &exec, const QStringList &files,
                              const QString &iconName, const QString &entryName,
                              const QString &entryPath)
{
    QStringList tokens;
    if (!splitExec(exec, &tokens) || tokens.isEmpty())
        return {};

    auto asUrl = [](const QString &f) {
        return looksLikeUrl(f) ? f : QUrl::fromLocalFile(QFileInfo(f).absoluteFilePath()).toString(QUrl::FullyEncoded);
    };
    auto asPath = [](const QString &f) {
        return looksLikeUrl(f) ? QUrl(f).toLocalFile() : QFileInfo(f).absoluteFilePath();
    };

    QStringList args;
    bool filesUsed = false;
    for (const QString &tok : qAsConst(tokens)) {
        if (tok == QLatin1String("%F") || tok == QLatin1String("%U")) {
            for (const QString &f : files)
                args.append(tok == QLatin1String("%F") ? asPath(f) : asUrl(f));
            filesUsed = true;
            continue;
        }
        if (tok == QLatin1String("%i")) {
            if (!iconName.isEmpty())
                args << QStringLiteral("--icon") << iconName;
            continue;
        }
        QString expanded;
        bool dropped = false;
        for (int i = 0; i < tok.size(); ++i) {
            if (tok.at(i) != QLatin1Char('%') || i + 1 >= tok.size()) {
                expanded += tok.at(i);
                continue;
            }
            const QChar code = tok.at(++i);
            switch (code.unicode()) {
            case '%': expanded += QLatin1Char('%'); break;
            case 'f':
            case 'u':
                if (files.isEmpty()) {
                    dropped = tok.size() == 2;
                } else {
                    expanded += code == QLatin1Char('f') ? asPath(files.first()) : asUrl(files.first());
                }
                filesUsed = true;
                break;
            case 'c': expanded += entryName; break;
            case 'k': expanded += entryPath; break;
            default: break; // deprecated and unknown codes are removed
            }
        }
        if (!dropped && !(expanded.isEmpty() && tok.size() == 2 && tok.startsWith(QLatin1Char('%'))))
            args.append(expanded);
    }
    // Entries whose Exec line takes no file still open one file each call.
    Q_UNUSED(filesUsed);
    return args;
}

QString findDesktopEntry(const QString &desktopEntry)
{
    if (desktopEntry.isEmpty())
        return QString();
    if (QFileInfo(desktopEntry).isAbsolute())
        return QFileInfo::exists(desktopEntry) ? desktopEntry : QString();
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopEntry);
}

bool shellOpen(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    QString target = pathOrUrl;
    if (!looksLikeUrl(target)) {
        const QFileInfo fi(target);
        if (!fi.exists())
            return false;
        target = fi.absoluteFilePath();
    }
    return startDetached(QStringLiteral("xdg-open"), {target});
}

bool shellOpenWith(const QString &desktopEntry, const QStringList &files)
{
    const QString entryPath = findDesktopEntry(desktopEntry);
    if (entryPath.isEmpty())
        return false;
    // Read as the entry file has it (QSettings would take its quotes and
    // commas for its own syntax), then the string escapes of the format.
    const QHash<QString, QString> entry =
        desktopEntryValues(entryPath, {QStringLiteral("Exec"), QStringLiteral("Icon"), QStringLiteral("Name")});
    const QString exec = unescapeDesktopEntryValue(entry.value(QStringLiteral("Exec")));
    const QString icon = unescapeDesktopEntryValue(entry.value(QStringLiteral("Icon")));
    const QString name = unescapeDesktopEntryValue(entry.value(QStringLiteral("Name")));
    // A line that takes one file (%f, %u) starts once for each file.
    QList<QStringList> batches;
    if (files.size() > 1 && execTakesOneFile(exec)) {
        for (const QString &file : files)
            batches.append({file});
    } else {
        batches.append(files);
    }
    bool started = true;
    for (const QStringList &batch : qAsConst(batches)) {
        const QStringList command = expandDesktopExec(exec, batch, icon, name, entryPath);
        if (command.isEmpty() || command.first().isEmpty())
            return false;
        started = startDetached(command.first(), command.mid(1)) && started;
    }
    return started;
}

bool openFolderAndSelect(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    const QString absolute = fi.absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return startDetached(QStringLiteral("xdg-open"), {fi.isDir() ? absolute : fi.absolutePath()});
}

bool showItemProperties(const QStringList &paths)
{
    QStringList uris;
    for (const QString &path : paths) {
        const QFileInfo fi(path);
        if (fi.exists())
            uris.append(QUrl::fromLocalFile(fi.absoluteFilePath()).toString());
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (uris.isEmpty() || !bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << uris << QString();
    return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

QStringList settingsProgramEntryNames()
{
    return {QStringLiteral("org.gnome.Settings.desktop"), QStringLiteral("gnome-control-center.desktop"),
            QStringLiteral("systemsettings.desktop"), QStringLiteral("org.kde.systemsettings.desktop"),
            QStringLiteral("xfce-settings-manager.desktop"), QStringLiteral("cinnamon-settings.desktop"),
            QStringLiteral("mate-control-center.desktop"), QStringLiteral("budgie-control-center.desktop"),
            QStringLiteral("lxqt-config.desktop")};
}

QString settingsProgramEntry()
{
    for (const QString &entry : settingsProgramEntryNames()) {
        const QString path = findDesktopEntry(entry);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool openSystemSettings()
{
    const QString entry = settingsProgramEntry();
    return !entry.isEmpty() && shellOpenWith(entry, {});
}

QString clipboardText()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QString();
    return QGuiApplication::clipboard()->text();
}

void setClipboardText(const QString &text)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setText(text);
}

bool sessionCanPowerOff()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("CanPowerOff"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QString answer = reply.arguments().first().toString();
    return answer == QLatin1String("yes") || answer == QLatin1String("challenge");
}

} // namespace platform
