/*
 * Hands desktop actions to whatever handles them: the process backend for starting programs, the
 * file manager and the login manager over D-Bus, and Qt for the clipboard. Desktop entries are
 * resolved through DesktopEntry::find, both for launching and for finding the settings program.
 * The D-Bus calls block with a timeout, and a missing or silent service leads to a fallback or to
 * false.
 */
#include "shell.h"

#include "platform/base/desktopentry.h"
#include "platform/base/desktopentry_p.h"
#include "platform/base/process.h"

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

QString findDesktopEntry(const QString &desktopEntry)
{
    return DesktopEntry::find(desktopEntry).filePath();
}

bool shellOpen(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    QString target = pathOrUrl;
    // A URL is passed on as it is, without an existence check. A path has to exist and is made
    // absolute, so that it no longer depends on the current folder.
    if (!desktopentryinternal::looksLikeUrl(target)) {
        const QFileInfo fi(target);
        if (!fi.exists())
            return false;
        target = fi.absoluteFilePath();
    }
    return processes().openWithDefaultApplication(target);
}

bool shellOpenWith(const QString &desktopEntry, const QStringList &files)
{
    return launchDesktopEntry(DesktopEntry::find(desktopEntry), files);
}

bool openFolderAndSelect(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    const QString absolute = fi.absoluteFilePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a file manager that already owns the name is asked; otherwise the code goes straight to
    // the fallback.
    if (bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1"))) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, which is left empty.
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        // An error reply or no answer within 3 seconds falls through to xdg-open below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // For /home/a/b.txt this opens /home/a without a selection; a folder is opened itself rather
    // than its parent.
    return startDetached(QStringLiteral("xdg-open"), {fi.isDir() ? absolute : fi.absolutePath()});
}

// Paths that do not exist are dropped, so true means that the file manager accepted the remaining
// ones. Unlike openFolderAndSelect there is no fallback.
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

// The order decides when several are installed, because settingsProgramEntry returns the first one
// found.
QStringList settingsProgramEntryNames()
{
    return {QStringLiteral("org.gnome.Settings.desktop"),
            QStringLiteral("gnome-control-center.desktop"),
            QStringLiteral("systemsettings.desktop"),
            QStringLiteral("org.kde.systemsettings.desktop"),
            QStringLiteral("xfce-settings-manager.desktop"),
            QStringLiteral("cinnamon-settings.desktop"),
            QStringLiteral("mate-control-center.desktop"),
            QStringLiteral("budgie-control-center.desktop"),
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
    // The entry is a full path by now, which shellOpenWith accepts as well as an id.
    return !entry.isEmpty() && shellOpenWith(entry, {});
}

QString clipboardText()
{
    // The clipboard needs a QGuiApplication. The cast gives null both for a console application
    // and when no application object exists.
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

// Blocks for up to 2 seconds. logind answers with a word, and anything but the two accepted below,
// such as "no" or "na", counts as false.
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
