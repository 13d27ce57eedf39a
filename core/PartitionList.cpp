#include "PartitionList.h"
#include "core/CoreLog.h"

#include "AtomicFile.h"
#include "IniSettings.h"
#include "JsonRead.h"
#include "QDeskSettingManger.h"
#include "QSettingManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

namespace {

const QString kCardList = QStringLiteral("CardList");
const QString kPathKey = QStringLiteral("path");
const QString kMarker = QStringLiteral(".migrated");

QString cleanEntry(const QString &path)
{
    return QDir::toNativeSeparators(path.trimmed());
}

bool isPartitionFileName(const QString &name)
{
    return name.startsWith(QLatin1String("desktop_"), Qt::CaseInsensitive)
           && name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Whether a file of the partition folder holds anything: not empty, and a
// ".ini" a partition file that reads, a ".json" a JSON document.
bool holdsPartitionData(const QString &path)
{
    const QFileInfo info(path);
    if (info.size() <= 0)
        return false;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("ini"))
        return !QDeskSettingManger(path).isUnreadable();
    if (suffix == QLatin1String("json")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonDocument doc;
        return readJson(file.readAll(), &doc);
    }
    return true;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    return fa.size() == fb.size() && fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly)
           && fa.readAll() == fb.readAll();
}

// A rename, else (across file systems) a copy and then the removal of the
// old file once the copy is there.
bool moveFile(const QString &source, const QString &target)
{
    if (QFile::rename(source, target))
        return true;
    if (QFile::copy(source, target)) {
        QFile::remove(source);
        return true;
    }
    qCWarning(lcCore, "cannot move %s; tried again next start", qPrintable(source));
    return false;
}

// The old folder and the partition folder both hold a file of one name (an
// earlier start moved it, or a newer version made its own). Nothing that
// holds data is deleted: the old file goes only when it is the same or
// empty; it replaces a new one that is empty or unreadable (which is kept as
// "<name>.broken" when not empty); when both hold data, both stay and the
// partition folder's one is used.
void settleMovedTwice(const QString &source, const QString &target)
{
    if (sameContent(source, target) || QFileInfo(source).size() == 0) {
        QFile::remove(source);
        return;
    }
    if (!holdsPartitionData(source) || holdsPartitionData(target)) {
        qCWarning(lcCore, "%s differs from %s, which is in use; both are kept", qPrintable(source),
                  qPrintable(target));
        return;
    }
    if (QFileInfo(target).size() > 0) {
        const QString broken = target + QStringLiteral(".broken");
        QFile::remove(broken);
        if (!QFile::rename(target, broken)) {
            qCWarning(lcCore, "cannot set %s aside; %s stays where it is", qPrintable(target), qPrintable(source));
            return;
        }
        qCWarning(lcCore, "%s cannot be read; kept as %s, replaced by %s", qPrintable(target), qPrintable(broken),
                  qPrintable(source));
    } else {
        QFile::remove(target);
    }
    moveFile(source, target);
}

// A custom partition file that reads but describes no usable partition: no
// card is made of it, but it and its list entry stay (the user's partition
// may still be mended), and a copy is kept as "<name>.broken" and reported,
// once per damage.
void keepDamagedPartition(const QString &iniPath)
{
    const QString broken = iniPath + QStringLiteral(".broken");
    if (QFileInfo::exists(broken) && sameContent(iniPath, broken))
        return;
    QFile file(iniPath);
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !writeFileAtomically(broken, file.readAll(), &error)) {
        qCWarning(lcCore,
                  "partition file %s describes no usable partition; no card is shown for it "
                  "and no copy could be kept: %s",
                  qPrintable(iniPath), qPrintable(error));
        return;
    }
    qCWarning(lcCore,
              "partition file %s describes no usable partition; no card is shown for it, "
              "the file and its list entry are kept and a copy was kept as %s",
              qPrintable(iniPath), qPrintable(broken));
}

} // namespace

bool isInPartitionFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    const QString folder = QDir::cleanPath(QSettingManager::desktopCacheDir());
    return info.isAbsolute() && QDir::cleanPath(info.absolutePath()) == folder && !info.fileName().isEmpty();
}

QString deletableCompanionPath(const QString &iniPath, const QString &jsonPath)
{
    if (!iniPath.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        return QString();
    const QString ownName = fileNameOf(iniPath).chopped(4) + QStringLiteral(".json");
    const QString companion = jsonPath.trimmed().isEmpty()
                                  ? iniPath.chopped(4) + QStringLiteral(".json")
                                  : QDir::cleanPath(QDir::fromNativeSeparators(jsonPath.trimmed()));
    if (!isInPartitionFolder(companion) || fileNameOf(companion).compare(ownName, Qt::CaseInsensitive) != 0) {
        if (!jsonPath.trimmed().isEmpty())
            qCWarning(lcCore, "item-order file %s is not the partition's own; kept", qPrintable(jsonPath));
        return QString();
    }
    return QDir::toNativeSeparators(companion);
}

QString normalizeCardPath(const QString &path)
{
    const QString trimmed = cleanEntry(path);
    if (trimmed.isEmpty())
        return trimmed;
    const QString name = fileNameOf(trimmed);
    if (isPartitionFileName(name)) {
        const QString inFolder = QSettingManager::desktopCacheDir() + name;
        if (QFileInfo::exists(inFolder))
            return QDir::toNativeSeparators(inFolder);
    }
    return trimmed;
}

QStringList dedupeCardPaths(const QStringList &paths)
{
    QStringList result;
    QSet<QString> seenPaths;
    QSet<QString> seenNames;
    for (const QString &entry : paths) {
        const QString p = cleanEntry(entry);
        if (p.isEmpty())
            continue;
        const QString lower = p.toLower();
        if (seenPaths.contains(lower))
            continue;
        const QString name = fileNameOf(p);
        if (isPartitionFileName(name)) {
            const QString lowerName = name.toLower();
            if (seenNames.contains(lowerName))
                continue;
            seenNames.insert(lowerName);
        }
        seenPaths.insert(lower);
        result << p;
    }
    return result;
}

void repointJsonPath(const QString &iniPath, const QString &oldFolder, const QString &newFolder)
{
    if (!iniPath.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        return;
    IniSettings s(iniPath);
    // Rewriting a file QSettings could not parse would drop what it skipped
    // (the status must be asked first: the next read forgets it).
    if (!s.isSourceReadable() || s.status() != QSettings::NoError)
        return;
    const QString json = QDir::toNativeSeparators(s.value(QStringLiteral("Generals/JsonPath")).toString());
    const QString name = fileNameOf(json);
    if (!name.startsWith(QLatin1String("desktop_"), Qt::CaseInsensitive))
        return;
    if (!json.startsWith(QDir::toNativeSeparators(oldFolder), Qt::CaseInsensitive))
        return;
    const QString repointed = QDir::toNativeSeparators(newFolder) + name;
    if (repointed == json)
        return;
    s.setValue(QStringLiteral("Generals/JsonPath"), repointed);
    QString error;
    if (!s.save(&error))
        qCWarning(lcCore, "cannot repoint the item file of %s: %s", qPrintable(iniPath), qPrintable(error));
}

void migratePartitionFiles()
{
    QSettingManager *settings = QSettingManager::instance();
    const QString folder = QSettingManager::desktopCacheDir();
    const QString oldFolder = QSettingManager::appSubDir(2);
    const bool hadMarker = QFileInfo::exists(folder + kMarker);

    // 1. Move the old files.
    const QFileInfoList oldFiles =
        QDir(oldFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &old : oldFiles) {
        if (!old.fileName().startsWith(QLatin1String("desktop_"), Qt::CaseInsensitive))
            continue;
        const QString source = old.filePath();
        const QString target = folder + old.fileName();
        if (QFileInfo::exists(target)) {
            if (QDir::cleanPath(source).compare(QDir::cleanPath(target), Qt::CaseInsensitive) != 0)
                settleMovedTwice(source, target);
            continue;
        }
        moveFile(source, target);
    }

    // 2. Re-point the list.
    QStringList list;
    for (const QString &entry : settings->storedCardList()) {
        const QString n = normalizeCardPath(entry);
        list << (n != cleanEntry(entry) ? n : entry);
    }
    settings->setCardList(list);

    // 3. Re-point the item-order paths.
    const QFileInfoList inis =
        QDir(folder).entryInfoList({QStringLiteral("desktop_*.ini")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &ini : inis)
        repointJsonPath(ini.filePath(), oldFolder, folder);

    // 4. The marker.
    if (!hadMarker) {
        QString error;
        if (!writeFileAtomically(folder + kMarker, "1", &error))
            qCWarning(lcCore, "cannot write the migration marker: %s", qUtf8Printable(error));
    }
}

// --- QSettingManager: the list ---------------------------------------------------------

QStringList QSettingManager::storedCardList()
{
    QMutexLocker locker(&m_fileLock);
    // A damaged size must not make us walk millions of empty entries.
    beginGroup(kCardList);
    int highest = 0;
    for (const QString &g : childGroups())
        highest = qMax(highest, g.toInt());
    endGroup();
    QStringList paths;
    const int size = qMin(beginReadArray(kCardList), highest);
    for (int i = 0; i < size; ++i) {
        setArrayIndex(i);
        paths << value(kPathKey).toString();
    }
    endArray();
    return paths;
}

void QSettingManager::writeCardArray(const QStringList &paths)
{
    QMutexLocker locker(&m_fileLock);
    remove(kCardList);
    beginWriteArray(kCardList, paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        setArrayIndex(i);
        setValue(kPathKey, paths.at(i));
    }
    endArray();
    for (int i = 0; i < paths.size(); ++i)
        m_table.noteWritten(kCardList + QLatin1Char('/') + QString::number(i + 1) + QLatin1Char('/') + kPathKey,
                            paths.at(i));
    flush();
}

QStringList QSettingManager::cardList()
{
    QMutexLocker locker(&m_fileLock);
    const QStringList stored = storedCardList();
    bool changed = false;
    QStringList result;

    for (const QString &entry : stored) {
        QString p = cleanEntry(entry);
        if (p.isEmpty()) {
            changed = true;
            continue;
        }
        if (p != entry)
            changed = true;
        const QString n = normalizeCardPath(p);
        if (n != p) {
            p = n;
            changed = true;
        }
        if (isBuiltinCardFile(p)) {
            result << p;
            continue;
        }
        if (!QFileInfo::exists(p)) {
            changed = true;
            continue;
        }

        bool keep = false;
        bool damaged = false;
        {
            QDeskSettingManger desk(p);
            if (desk.isUnreadable()) {
                // Perhaps only for now (a half-written file, a full disk): a
                // partition is never given up on one bad read.
                qCWarning(lcCore, "partition file %s cannot be read; kept as it is", qPrintable(p));
                result << p;
                continue;
            }
            const bool customName =
                fileNameOf(p).startsWith(QLatin1String("desktop_custom_"), Qt::CaseInsensitive);
            const bool custom = desk.filterType() == CardFilterCustom;
            const bool valid = desk.isValid();
            keep = custom ? valid : (!customName && valid);
            damaged = !keep && (custom || customName);
        }
        if (keep) {
            result << p;
            continue;
        }
        if (damaged && isInPartitionFolder(p)) {
            keepDamagedPartition(p);
            result << p;
            continue;
        }
        changed = true;
        if (damaged)
            qCWarning(lcCore,
                      "broken partition %s lies outside the partition folder; "
                      "dropped from the list, files kept",
                      qPrintable(p));
    }

    // Built-in files left behind in the old folder.
    const QString oldFolder = appSubDir(2);
    for (const QString &name : builtinCardFileNames()) {
        if (result.removeAll(oldFolder + name) > 0)
            changed = true;
    }

    // The documents card and the pair of folders and files cards exclude
    // each other; a list with both keeps the side the combination says.
    const QString folder = desktopCacheDir();
    const QString docs = folder + QStringLiteral("desktop_docs.ini");
    const QString folders = folder + QStringLiteral("desktop_folder.ini");
    const QString files = folder + QStringLiteral("desktop_file.ini");
    const bool hasDocs = result.contains(docs);
    const bool hasFolders = result.contains(folders);
    const bool hasFiles = result.contains(files);
    QString drop;
    if (hasDocs && hasFolders && hasFiles)
        drop = docs;
    else if (hasDocs && hasFolders)
        drop = folders;
    else if (hasDocs && hasFiles)
        drop = files;
    if (!drop.isEmpty() && result.removeAll(drop) > 0)
        changed = true;

    const QStringList cleaned = dedupeCardPaths(result);
    if (cleaned != result)
        changed = true;
    if (changed)
        writeCardArray(cleaned);
    m_cardList = cleaned;
    return cleaned;
}

void QSettingManager::setCardList(const QStringList &paths)
{
    QMutexLocker locker(&m_fileLock);
    const QStringList cleaned = dedupeCardPaths(paths);
    if (cleaned != storedCardList())
        writeCardArray(cleaned);
    m_cardList = cleaned;
}

void QSettingManager::addCard(const QString &path)
{
    if (path.isEmpty())
        return;
    cardList();
    if (m_cardList.contains(path))
        return;
    QStringList list = m_cardList;
    list << path;
    setCardList(list);
}

void QSettingManager::removeCard(const QString &path)
{
    if (path.isEmpty())
        return;
    cardList();
    const int index = m_cardList.indexOf(path);
    if (index < 0)
        return;
    QStringList list = m_cardList;
    list.removeAt(index);
    setCardList(list);
}
