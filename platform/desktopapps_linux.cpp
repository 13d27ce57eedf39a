#include "desktopapps.h"

#include "userfolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

namespace platform {

namespace {

struct EntryFields
{
    QHash<QString, QString> values; // keys of the [Desktop Entry] group, with locale suffixes
};

// The [Desktop Entry] group of a desktop file (its other groups are actions).
bool readEntry(const QString &path, EntryFields *out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 256 * 1024)
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntry)
                break;
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out->values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return !out->values.isEmpty();
}

QString localisedName(const EntryFields &entry)
{
    for (const char *key : {"Name[zh_CN]", "Name[zh]"}) {
        const QString v = entry.values.value(QLatin1String(key));
        if (!v.isEmpty())
            return v;
    }
    return entry.values.value(QStringLiteral("Name"));
}

bool isTrue(const QString &value)
{
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList desktopApplicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

QList<DesktopApplication> applicationsForMimeType(const QString &mimeType, int limit)
{
    QList<DesktopApplication> apps;
    if (mimeType.isEmpty() || limit <= 0)
        return apps;
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForName(mimeType);
    QSet<QString> wanted{mimeType};
    if (mime.isValid()) {
        wanted.insert(mime.name());
        for (const QString &name : mime.allAncestors())
            wanted.insert(name);
        for (const QString &alias : mime.aliases())
            wanted.insert(alias);
    }
    QSet<QString> seenIds;
    for (const QString &folder : desktopApplicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The desktop-file id: the path below the folder, "/" as "-".
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            EntryFields entry;
            if (!readEntry(path, &entry))
                continue;
            if (entry.values.value(QStringLiteral("Type")) != QLatin1String("Application")
                || isTrue(entry.values.value(QStringLiteral("NoDisplay")))
                || isTrue(entry.values.value(QStringLiteral("Hidden")))
                || entry.values.value(QStringLiteral("Exec")).isEmpty())
                continue;
            const QStringList types =
                entry.values.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            const bool matches = std::any_of(types.begin(), types.end(),
                                             [&](const QString &t) { return wanted.contains(t.trimmed()); });
            if (!matches)
                continue;
            apps.append({path, localisedName(entry), entry.values.value(QStringLiteral("Icon"))});
        }
    }
    std::sort(apps.begin(), apps.end(), [](const DesktopApplication &a, const DesktopApplication &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    if (apps.size() > limit)
        apps.erase(apps.begin() + limit, apps.end());
    return apps;
}

QString templatesFolder()
{
    const QString home = homeFolder();
    const QFileInfo fi(userFolder(UserFolder::Templates));
    if (!fi.isDir() || QDir(fi.absoluteFilePath()) == QDir(home))
        return QString();
    return fi.absoluteFilePath();
}

} // namespace platform
