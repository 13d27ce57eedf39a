/*
 * Writes down what an installation consists of, in the form the uninstaller later follows. Write
 * has WriteLists put both delete lists into the install folder, then stores the registry values,
 * then creates the desktop entries; it stops at the first failure and leaves what is already
 * written. The XML and entry texts are built in memory before anything is saved. File names and
 * registry keys come from InstallRecord, which the uninstaller uses too.
 */
#include "InstallRecordWriter.h"

#include "core/InstallRecord.h"
#include "setup/common/SetupUtils.h"
#include "setup/common/StringTable.h"

#include "core/QStaticManager.h"

#include "platform/base/desktopentry.h"
#include "platform/base/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <sstream>

using platform::Registry;
using platform::RegistryHive;

namespace {

QByteArray xmlText(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Lets a caller set the message and return false in one statement; with a null pointer the message
// is dropped.
bool fail(QString *error, const QString &what)
{
    if (error)
        *error = what;
    return false;
}

bool writeEntry(const QString &path, const QByteArray &content, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no folder for the desktop entries"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !WriteStringToFile(path, content))
        return fail(error, QStringLiteral("cannot write ") + path);
    // File managers start desktop entries on the desktop only when they
    // may be executed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return true;
}

} // namespace

QString InstallRecordWriter::IconName()
{
    return QStringLiteral("norvo.svg");
}

QByteArray InstallRecordWriter::InternalList(const QStringList &installedFiles, const QStringList &prefixFiles)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Uninstall");
    pugi::xml_node internal = root.append_child("Internal");
    for (const QString &file : installedFiles) {
        // Whole relative paths are compared, so only the files directly in the install folder are
        // skipped: "Uninstall.xml" is left out, while "data/Uninstall.xml" would be listed.
        if (file == InstallRecord::UninstallerName() || file == InstallRecord::InternalListName()
            || file == InstallRecord::ExternalListName())
            continue;
        internal.append_child("File").append_attribute("path").set_value(file.toUtf8().constData());
    }
    if (!prefixFiles.isEmpty()) {
        pugi::xml_node prefix = root.append_child(InstallRecord::PrefixSectionName());
        for (const QString &file : prefixFiles)
            prefix.append_child("File").append_attribute("path").set_value(file.toUtf8().constData());
    }
    return xmlText(doc);
}

QByteArray InstallRecordWriter::ExternalList()
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Uninstall");
    pugi::xml_node external = root.append_child("External");
    for (const char *dir : {"config", "cache", "data", "apps"})
        external.append_child("Dir").append_attribute("path").set_value(dir);
    pugi::xml_node process = root.append_child("Process");
    // LoadDeleteLists passes these names to KillProcessByPath before DeleteListedItems starts on
    // the files.
    for (const char *program : {"norvo", "norvoSearch", "updater"})
        process.append_child("File").append_attribute("path").set_value(program);
    return xmlText(doc);
}

QByteArray InstallRecordWriter::DesktopEntry(const QString &name, const QString &program, const QString &icon)
{
    // Version is that of the desktop entry format, not of the program. TryExec takes the bare
    // path, so that menus can hide the entry once the program is gone; Exec is a command line and
    // goes through joinDesktopExec. Path is the working folder: "/opt/norvo" for
    // "/opt/norvo/norvo".
    return platform::desktopEntryText({
        {QStringLiteral("Type"), QStringLiteral("Application")},
        {QStringLiteral("Version"), QStringLiteral("1.0")},
        {QStringLiteral("Name"), name},
        {QStringLiteral("TryExec"), program},
        {QStringLiteral("Exec"), platform::joinDesktopExec({program})},
        {QStringLiteral("Path"), QFileInfo(program).absolutePath()},
        {QStringLiteral("Icon"), icon},
        {QStringLiteral("Terminal"), QStringLiteral("false")},
        {QStringLiteral("Categories"), QStringLiteral("Utility;")},
    });
}

bool InstallRecordWriter::WriteLists(const QString &installFolder, const QStringList &installedFiles,
                                     QString *error, const QStringList &prefixFiles)
{
    // Cleaning drops a trailing "/" ("/opt/norvo/" becomes "/opt/norvo"), so the separator added
    // below is not doubled.
    const QString folder = QDir::cleanPath(QFileInfo(installFolder).absoluteFilePath());
    if (!QFileInfo(folder).isDir())
        return fail(error, QStringLiteral("no install folder ") + folder);
    if (!WriteStringToFile(folder + QLatin1Char('/') + InstallRecord::InternalListName(),
                           InternalList(installedFiles, prefixFiles))
        || !WriteStringToFile(folder + QLatin1Char('/') + InstallRecord::ExternalListName(), ExternalList()))
        return fail(error, QStringLiteral("cannot write the delete lists in ") + folder);
    return true;
}

bool InstallRecordWriter::Write(const QString &installFolder, const QString &version,
                                const QStringList &installedFiles, QString *error)
{
    const QString folder = QDir::cleanPath(QFileInfo(installFolder).absoluteFilePath());
    // No prefix files are passed on here, so a list written this way has no Prefix section.
    if (!WriteLists(folder, installedFiles, error))
        return false;
    const QString mainProgram = folder + QLatin1Char('/') + InstallRecord::MainProgramName();
    const QString uninstaller = folder + QLatin1Char('/') + InstallRecord::UninstallerName();
    const QString icon = folder + QLatin1Char('/') + IconName();
    const QString client = GetLangString(QStringLiteral("ClientName"));

    const QString entry = InstallRecord::UninstallEntryKey();
    // The chain ends at the first value that cannot be stored. UninstallString must stay a full
    // path with the program name last, because ReadInstallDir cuts it after its last "/":
    // "/opt/norvo/Uninstall" yields "/opt/norvo/".
    const bool registry =
        Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("DisplayIcon"), icon)
        && Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("DisplayName"), client)
        && Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("DisplayVersion"), version)
        && Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("Publisher"),
                              QStringLiteral("Norvo"))
        && Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("UninstallString"), uninstaller)
        && Registry::setValue(RegistryHive::LocalMachine, entry, QStringLiteral("URLInfoAbout"),
                              QStaticManager::instance()->websiteUrl())
        && Registry::setValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath"),
                              folder)
        && Registry::setValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("Version"),
                              version);
    if (!registry)
        return fail(error, QStringLiteral("cannot write the registry under ") + Registry::rootPath());

    const QByteArray main = DesktopEntry(client, mainProgram, icon);
    // RemoveShortcuts rebuilds these three paths from the same language strings, ClientName and
    // UNINSTALL; a different string here would leave an entry behind.
    return writeEntry(InstallRecord::MenuShortcut(client), main, error)
           && writeEntry(InstallRecord::MenuUninstallShortcut(client, GetLangString(QStringLiteral("UNINSTALL"))),
                         DesktopEntry(GetLangString(QStringLiteral("UNINSTALL")) + client, uninstaller, icon),
                         error)
           && writeEntry(InstallRecord::DesktopShortcut(client), main, error);
}
