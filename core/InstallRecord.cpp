/*
 * Supplies the fixed names and builds the paths that describe an installation, and extends a
 * delete list on disk. The path functions build on one another, from base folder to menu folder to
 * desktop entry, and an empty client name gives an empty path at each step that takes one. Results
 * are worked out anew on each call, with no state kept between them. AppendInstalledFiles is the
 * one function that opens and rewrites a file itself.
 */
#include "InstallRecord.h"

#include "core/AtomicFile.h"
#include "platform/base/userfolders.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <pugixml.hpp>

#include <sstream>

QString InstallRecord::UninstallEntryKey()
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvo");
}

QString InstallRecord::UserKey()
{
    return QStringLiteral("Software\\Norvo");
}

// The same text as UserKey(); the two differ only in the registry root the caller opens them
// under.
QString InstallRecord::MachineKey()
{
    return QStringLiteral("Software\\Norvo");
}

QStringList InstallRecord::UninstallEntryValues()
{
    return {QStringLiteral("DisplayIcon"), QStringLiteral("DisplayName"),     QStringLiteral("DisplayVersion"),
            QStringLiteral("Publisher"),   QStringLiteral("UninstallString"), QStringLiteral("URLInfoAbout")};
}

QString InstallRecord::AutostartTaskName()
{
    return QStringLiteral("Norvo");
}

QString InstallRecord::UninstallerName()
{
    return QStringLiteral("Uninstall");
}

QString InstallRecord::MainProgramName()
{
    return QStringLiteral("norvo");
}

QString InstallRecord::DesktopFolder()
{
    return platform::userFolder(platform::UserFolder::Desktop);
}

QString InstallRecord::ApplicationsFolder()
{
    return platform::baseFolder(platform::BaseFolder::DataHome) + QStringLiteral("/applications");
}

QString InstallRecord::DesktopShortcut(const QString &clientName)
{
    const QString desktop = DesktopFolder();
    // An empty part would give a path such as "/Name.desktop" at the root of the file system, so
    // the result is empty instead.
    return desktop.isEmpty() || clientName.isEmpty()
               ? QString()
               : desktop + QLatin1Char('/') + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::MenuFolder(const QString &clientName)
{
    const QString apps = ApplicationsFolder();
    return apps.isEmpty() || clientName.isEmpty() ? QString() : apps + QLatin1Char('/') + clientName;
}

QString InstallRecord::MenuShortcut(const QString &clientName)
{
    const QString folder = MenuFolder(clientName);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::MenuUninstallShortcut(const QString &clientName, const QString &uninstallWord)
{
    const QString folder = MenuFolder(clientName);
    // The word and the name are joined with nothing between them, so "Remove" and "App" give
    // "RemoveApp.desktop" in the folder "App".
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + uninstallWord + clientName + QStringLiteral(".desktop");
}

QString InstallRecord::PrefixOf(const QString &programFolder)
{
    // Cleaning drops a trailing "/" and resolves "..", so that the plain text comparison below
    // holds.
    const QString folder = QDir::cleanPath(programFolder);
    const QString suffix = QLatin1Char('/') + QLatin1String(NORVO_PROGRAM_DIR);
    // The suffix starts with "/", so only whole folder names match. With a program dir of
    // "lib/norvo", "/opt/x/lib/norvo" gives "/opt/x", while "/opt/xlib/norvo" and a bare
    // "/lib/norvo", which leaves no prefix, give the empty text.
    if (!folder.endsWith(suffix) || folder.size() == suffix.size())
        return QString();
    return folder.left(folder.size() - suffix.size());
}

QString InstallRecord::InternalListName()
{
    return QStringLiteral("Uninstall.xml");
}

QString InstallRecord::ExternalListName()
{
    return QStringLiteral("Uninstall-Default.xml");
}

const char *InstallRecord::PrefixSectionName()
{
    return "Prefix";
}

bool InstallRecord::AppendInstalledFiles(const QString &listFile, const QStringList &names, QString *error)
{
    // A file that cannot be opened leaves this empty and ends in the same error as a file that is
    // no delete list.
    QByteArray bytes;
    if (QFile in(listFile); in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    pugi::xml_document doc;
    pugi::xml_node internal;
    // pugixml returns a null node for a missing child, so the chain needs no check between its
    // steps.
    if (!bytes.isEmpty() && doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        internal = doc.child("Uninstall").child("Internal");
    if (!internal) {
        if (error)
            *error = QStringLiteral("not a delete list with an Internal section");
        return false;
    }
    QSet<QString> listed;
    // Separators are unified for the comparison only: a listed "bin\a" matches the name "bin/a",
    // and the entry itself stays as written. The names passed in are compared as they are, so they
    // should use "/".
    for (const pugi::xml_node &file : internal.children("File"))
        listed.insert(
            QString::fromUtf8(file.attribute("path").value()).replace(QLatin1Char('\\'), QLatin1Char('/')));
    bool changed = false;
    for (const QString &name : names) {
        if (name.isEmpty() || listed.contains(name))
            continue;
        // Also catches a name that occurs twice in `names`.
        listed.insert(name);
        internal.append_child("File").append_attribute("path").set_value(name.toUtf8().constData());
        changed = true;
    }
    // With nothing new the file is not written at all, and the call counts as a success.
    if (!changed)
        return true;
    // The whole document is built in memory first, so that the file is replaced in one step; until
    // then only the parsed copy has changed.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    if (!writeFileAtomically(listFile, QByteArray::fromStdString(out.str()))) {
        if (error)
            *error = QStringLiteral("cannot write ") + listFile;
        return false;
    }
    return true;
}
