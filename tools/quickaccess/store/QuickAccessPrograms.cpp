/*
 * Sorts paths into folders, programs and everything else, and finds what the special items open.
 * The notes program is searched for here, through an ordered list of launcher names; the settings
 * program and the computer location come from the platform layer.
 */
#include "QuickAccessPrograms.h"

#include "platform/fileentry.h"
#include "platform/fileicons.h"
#include "platform/shell.h"

#include <QFileInfo>

namespace {

QString firstInstalled(const QStringList &entries)
{
    // The order of the list is the order of preference; an empty result means none was found.
    for (const QString &entry : entries) {
        const QString path = platform::findDesktopEntry(entry);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

} // namespace

QuickAccessPathKind quickAccessPathKind(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a broken one is Other.
    if (path.isEmpty() || !info.exists())
        return QuickAccessPathKind::Other;
    if (info.isDir())
        return QuickAccessPathKind::Folder;
    // Devices, pipes and sockets exist without being regular files.
    if (!info.isFile())
        return QuickAccessPathKind::Other;
    // Tested before the executable bit, which a launcher need not have; Type=Directory, or no Type
    // at all, gives Other.
    if (platform::isLauncherName(info.fileName())) {
        const QString type = platform::desktopEntryValue(path, QStringLiteral("Type"));
        return type == QLatin1String("Application") || type == QLatin1String("Link") ? QuickAccessPathKind::Program
                                                                                     : QuickAccessPathKind::Other;
    }
    return info.isExecutable() ? QuickAccessPathKind::Program : QuickAccessPathKind::Other;
}

QStringList stickyNotesEntryNames()
{
    return {QStringLiteral("com.vixalien.sticky.desktop"),
            QStringLiteral("indicator-stickynotes.desktop"),
            QStringLiteral("xpad.desktop"),
            QStringLiteral("org.kde.knotes.desktop"),
            QStringLiteral("knotes.desktop"),
            QStringLiteral("xfce4-notes.desktop"),
            QStringLiteral("org.gnome.Gnote.desktop"),
            QStringLiteral("gnote.desktop"),
            QStringLiteral("tomboy.desktop")};
}

QStringList settingsProgramEntryNames()
{
    return platform::settingsProgramEntryNames();
}

QString stickyNotesPath()
{
    return firstInstalled(stickyNotesEntryNames());
}

QString settingsProgramPath()
{
    return platform::settingsProgramEntry();
}

QString computerLocation()
{
    return platform::specialItemLocation(platform::SpecialItem::Computer);
}
