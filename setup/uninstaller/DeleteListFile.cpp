/*
 * Reads an XML delete list into paths relative to the install folder and tests whether such a path
 * stays inside it. Load picks one section under the Uninstall element and passes each path through
 * ItemText. It does not apply IsSafeItem, so that test is a separate step for the caller. The
 * install folder must end with a slash, since paths are cut and joined right after it.
 */
#include "DeleteListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

QString slashes(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

QString DeleteListFile::ItemText(const QString &path, const QString &installFolder)
{
    const QString p = slashes(path);
    // With the folder "/opt/suite/", the path "/opt/suite/bin\a.so" becomes "bin/a.so"; a path
    // that does not contain the folder keeps its full text.
    const int at = installFolder.isEmpty() ? -1 : p.indexOf(installFolder);
    return at < 0 ? p : p.mid(at + installFolder.size());
}

bool DeleteListFile::IsSafeItem(const QString &item, const QString &installFolder)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (item.isEmpty() || item.startsWith(QLatin1Char('/')) || drive.match(item).hasMatch())
        return false;
    const QStringList parts = item.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return false;
    // Every folder on the way must be a real folder of the install folder.
    QString path = installFolder;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += parts.at(i);
        if (QFileInfo(path).isSymLink())
            return false;
        path += QLatin1Char('/');
    }
    return true;
}

DeleteList DeleteListFile::Load(const QString &file, const char *section, const QString &installFolder)
{
    DeleteList list;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return list;
    const QByteArray bytes = f.read(16 * 1024 * 1024);
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        return list;
    const pugi::xml_node root = doc.child("Uninstall");
    const pugi::xml_node entries = root.child(section);
    if (!root || !entries)
        return list;
    // Tells a section that is present but empty from a file or section that could not be read.
    list.counts = true;
    for (const pugi::xml_node &dir : entries.children("Dir"))
        list.items.append(
            ItemText(QString::fromUtf8(dir.attribute("path").value()) + QStringLiteral("/*.*"), installFolder));
    for (const pugi::xml_node &one : entries.children("File"))
        list.items.append(ItemText(QString::fromUtf8(one.attribute("path").value()), installFolder));
    // The programs stand in a Process element beside the sections, so they are collected with the
    // External one only and not repeated for others.
    if (qstrcmp(section, "External") == 0) {
        for (const pugi::xml_node &program : root.child("Process").children("File"))
            list.processes.append(ItemText(QString::fromUtf8(program.attribute("path").value()), installFolder));
    }
    return list;
}
