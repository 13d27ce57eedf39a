/*
 * Builds QFileData items from directory entries, puts them in order and reconciles a new listing
 * with the one before it. appendFolderItems makes items straight from what the directory listing
 * supplies and hands entries reported as neither file nor folder to fileDataForEntry, so both
 * paths must fill the fields by the same rules. listFolderItems chains normalising, appending and
 * sorting. The item order is written out twice, in fileDataLessThan and in the comparison inside
 * sortFileDataList, and the two must stay in step.
 */
#include "core/QFileData.h"

#include "core/FileTypes.h"
#include "core/ImageHelpers.h"
#include "platform/fileentry.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <vector>

void QFileData::registerMetaTypes()
{
    // The initialiser of a local static runs once even when several threads arrive together; later
    // calls pass straight through.
    static const bool registered = [] {
        qRegisterMetaType<QFileData>("QFileData");
        qRegisterMetaType<QList<QFileData>>("QList<QFileData>");
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
// Registered before main so that a queued connection made early finds them.
const bool g_registered = (QFileData::registerMetaTypes(), true);
} // namespace

QString fileDataSuffixKey(const QFileData &item)
{
    const QString &source = item.isLink && !item.linkTarget.isEmpty() ? item.linkTarget : item.path;
    // Only the last path component counts: a dot in a folder name is no suffix.
    const int slash = source.lastIndexOf(QLatin1Char('/'));
    // Without a slash, lastIndexOf gives -1 and mid(0) takes the whole text, which isProgramName
    // relies on when it passes a bare file name.
    return fileSuffix(source.mid(slash + 1)).toLower();
}

namespace {

QCollator makeNameCollator()
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// Building a collator is far dearer than a comparison, and a collator may
// not be shared between threads: one per thread, made on first use.
const QCollator &nameCollator()
{
    thread_local const QCollator collator = makeNameCollator();
    return collator;
}

} // namespace

// Works out suffix keys and type classes anew on each call, which suits single comparisons;
// sortFileDataList prepares them once for whole lists. A new criterion must go into both, at the
// same place.
bool fileDataLessThan(const QFileData &a, const QFileData &b)
{
    if (a.isSpecial != b.isSpecial)
        return a.isSpecial;
    if (a.isDir != b.isDir)
        return a.isDir;
    const QString keyA = fileDataSuffixKey(a);
    const QString keyB = fileDataSuffixKey(b);
    const int classA = classifyFileType(a, keyA);
    const int classB = classifyFileType(b, keyB);
    if (classA != classB)
        return classA < classB;
    const int bySuffix = QString::compare(keyA, keyB, Qt::CaseInsensitive);
    if (bySuffix != 0)
        return bySuffix < 0;
    return nameCollator().compare(a.baseName, b.baseName) < 0;
}

// Sorts a list of indices over prepared keys, then moves the items into that order. std::sort is
// not stable, so items equal in all keys may end up in either order.
void sortFileDataList(QList<QFileData> &items)
{
    struct Keys
    {
        bool special;
        bool dir;
        int typeClass;
        QString suffix;
        QCollatorSortKey name;
    };
    const QCollator &collator = nameCollator();
    std::vector<Keys> keys;
    keys.reserve(size_t(items.size()));
    for (const QFileData &item : qAsConst(items)) {
        QString suffix = fileDataSuffixKey(item);
        const int typeClass = classifyFileType(item, suffix);
        // The suffix is moved into the entry here, so the type class has to be worked out from it
        // beforehand.
        keys.push_back(
            {item.isSpecial, item.isDir, typeClass, std::move(suffix), collator.sortKey(item.baseName)});
    }
    // Starts as 0, 1, 2 and so on. For b.txt, a folder A and a.txt it ends as 1, 2, 0: the folder
    // comes first, then the two texts by name.
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&keys](int ia, int ib) {
        const Keys &a = keys[size_t(ia)];
        const Keys &b = keys[size_t(ib)];
        if (a.special != b.special)
            return a.special;
        if (a.dir != b.dir)
            return a.dir;
        if (a.typeClass != b.typeClass)
            return a.typeClass < b.typeClass;
        const int bySuffix = QString::compare(a.suffix, b.suffix, Qt::CaseInsensitive);
        if (bySuffix != 0)
            return bySuffix < 0;
        return a.name.compare(b.name) < 0;
    });
    // Each index occurs once in the order, so no item is moved from twice. Until the swap the
    // caller's list holds emptied items.
    QList<QFileData> sorted;
    sorted.reserve(items.size());
    for (int i : order)
        sorted.append(std::move(items[i]));
    items.swap(sorted);
}

// "/home/u/docs//" becomes "/home/u/docs". Parts such as ".." are not resolved, so two spellings
// of one folder can give two keys.
QString normalizeDirPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString result =
        QDir::toNativeSeparators(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    const QChar separator = QDir::separator();
    // The size test keeps the root "/" from being cut down to an empty text.
    while (result.size() > 1 && (result.endsWith(separator) || result.endsWith(QLatin1Char('/'))))
        result.chop(1);
    return result;
}

namespace {

// A file name whose suffix is of no document, picture, media or archive type.
bool isProgramName(const QString &fileName)
{
    // The probe carries a path and no flags, so the name alone decides; nothing is read from disk
    // here.
    QFileData probe;
    probe.path = fileName;
    const int typeClass = classifyFileType(probe, fileDataSuffixKey(probe));
    // Relies on the numeric order of the type classes: a class inserted below FileTypeProgram
    // would count as a program too.
    return typeClass <= FileTypeProgram || typeClass == FileTypeOther;
}

// An execute bit on a regular file whose suffix is of no document type.
bool isExecutableFile(const QFileInfo &file)
{
    if (!file.isFile())
        return false;
    // The owner, group and other bits come with the entry's stat; the
    // "user" permissions would cost an access() call per entry.
    if (!file.permission(QFile::ExeOwner) && !file.permission(QFile::ExeGroup)
        && !file.permission(QFile::ExeOther))
        return false;
    return isProgramName(file.fileName());
}

} // namespace

bool isApplicationEntry(const QFileInfo &entry, bool isLink, const QString &linkTarget)
{
    if (entry.isDir())
        return false;
    if (!isLink)
        return isExecutableFile(entry);
    // A link is judged by its target's permissions and name, not its own; with an unknown target
    // it is no application.
    return !linkTarget.isEmpty() && isExecutableFile(QFileInfo(linkTarget));
}

bool fileDataForEntry(const QFileInfo &entry, QFileData *out)
{
    QFileData item;
    item.isDir = entry.isDir();
    // A real folder whose name looks like a launcher stays a folder, while a symbolic link to a
    // folder is still a link.
    item.isLink = entry.isSymLink() || (!item.isDir && platform::isLauncherName(entry.fileName()));
    if (item.isLink) {
        item.linkTarget = platform::shortcutTarget(entry.absoluteFilePath());
        if (!item.linkTarget.isEmpty())
            item.isDir = QFileInfo(item.linkTarget).isDir();
    } else if (!item.isDir && !entry.isFile()) {
        return false;
    }
    item.isProgram = !item.isDir && isApplicationEntry(entry, item.isLink, item.linkTarget);
    item.path = QDir::toNativeSeparators(entry.absoluteFilePath());
    item.baseName = displayFileName(item.path);
    item.suffix = fileSuffix(entry.fileName());
    item.size = item.isDir ? 0 : entry.size();
    const QDateTime modified = entry.lastModified();
    // A time that cannot be read is stored as 0.
    item.lastModified = modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
    *out = item;
    return true;
}

void appendFolderItems(const QString &root, QList<QFileData> &out, const std::function<bool()> &stopRequested)
{
    // The root "/" already ends in a slash; adding another would give paths like "//etc", which
    // would not match those of other listings.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // The callback returns true to go on to the next entry and false to end the listing.
    platform::listDirectory(root, [&](const platform::DirectoryEntry &entry) {
        if (stopRequested && stopRequested())
            return false;
        if (entry.name.startsWith(QLatin1Char('.')))
            return true;
        const QString path = prefix + entry.name;
        QFileData item;
        if (entry.kind != platform::DirectoryEntry::File && entry.kind != platform::DirectoryEntry::Folder) {
            // Symbolic links follow their targets; the rest is rare.
            if (fileDataForEntry(QFileInfo(path), &item))
                out.append(item);
            return true;
        }
        item.isDir = entry.kind == platform::DirectoryEntry::Folder;
        item.isLink = !item.isDir && platform::isLauncherName(entry.name);
        if (item.isLink) {
            item.linkTarget = platform::shortcutTarget(path);
            if (!item.linkTarget.isEmpty())
                item.isDir = QFileInfo(item.linkTarget).isDir();
            // The same rule as isApplicationEntry, applied to the target without building a
            // QFileInfo for the entry itself.
            item.isProgram =
                !item.isDir && !item.linkTarget.isEmpty() && isExecutableFile(QFileInfo(item.linkTarget));
        } else if (!item.isDir && entry.executable) {
            // The listing already reports the execute bit, so the name is all that is left to
            // check.
            item.isProgram = isProgramName(entry.name);
        }
        item.path = QDir::toNativeSeparators(path);
        item.suffix = fileSuffix(entry.name);
        // For "report.txt" the suffix ".txt" has 4 characters, so the first 6 remain: "report". A
        // folder keeps its full name, so "v1.2" is not shortened.
        if (item.isLink)
            item.baseName = displayFileName(path);
        else
            item.baseName = entry.kind == platform::DirectoryEntry::Folder
                                ? entry.name
                                : entry.name.left(entry.name.size() - item.suffix.size());
        item.size = item.isDir ? 0 : entry.size;
        item.lastModified = entry.modifiedMs;
        out.append(item);
        return true;
    });
}

QList<QFileData> listFolderItems(const QString &folder)
{
    QList<QFileData> items;
    const QString root = normalizeDirPath(folder);
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return items;
    appendFolderItems(root, items);
    sortFileDataList(items);
    return items;
}

bool mergePreviousListing(const QString &folder, QList<QFileData> &fresh, const QList<QFileData> &previous)
{
    // Matched items are taken out below, so what remains afterwards is what the fresh listing
    // lacks.
    QHash<QString, QFileData> known;
    known.reserve(previous.size());
    for (const QFileData &item : previous)
        known.insert(item.path, item);

    for (QFileData &item : fresh) {
        const auto it = known.find(item.path);
        if (it == known.end())
            continue;
        // Copied before the erase, which makes the iterator invalid.
        const QFileData before = it.value();
        known.erase(it);
        // If the target exists now, the fresh values stand. For a link into an unmounted volume
        // the target check fails, and without this repair a link to a folder would turn into one
        // to a file.
        if (item.isLink && before.isLink && item.size == before.size && item.lastModified == before.lastModified
            && (item.linkTarget.isEmpty() || item.linkTarget == before.linkTarget)
            && !(!item.linkTarget.isEmpty() && QFileInfo::exists(item.linkTarget))) {
            item.linkTarget = before.linkTarget;
            item.isDir = before.isDir;
            item.isProgram = before.isProgram;
        }
    }

    // The folder is looked up only when something is missing, since the answer matters for those
    // items alone.
    const bool rootExists = known.isEmpty() || QFileInfo(folder).isDir();
    bool carried = false;
    for (const QFileData &item : qAsConst(known)) {
        bool keep = false;
        switch (platform::entryAttributes(item.path)) {
        // Not found in a folder that exists means deleted, so the item goes. If the folder itself
        // is gone, for example after an unmount, the item stays.
        case platform::EntryAttributes::NotFound: keep = !rootExists; break;
        case platform::EntryAttributes::Unreadable:
        case platform::EntryAttributes::Visible: keep = true; break;
        case platform::EntryAttributes::Hidden: break;
        }
        if (keep) {
            fresh.append(item);
            carried = true;
        }
    }
    // Carried items were appended in hash order. With none carried, the fresh list keeps the order
    // it came in.
    if (carried)
        sortFileDataList(fresh);
    return !carried;
}
