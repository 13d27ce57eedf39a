/*
 * Keeps the quick-access items as one JSON array in memory, m_list, and mirrors it to
 * frequent.json. load() fills the array, the editing methods change it, and save() writes it
 * whole. Reading goes through the tolerant helpers below; recordAt turns an entry into a
 * QFrequentData and loadItemIcon adds the icon. That last step can itself change the entry's
 * "iconpath" and save, so even a lookup may write the file. A cached PNG is released after its
 * entry has let go of it, since the list is what tells whether it is in use.
 */
#include "QFrequentManager.h"

#include "tools/data/ToolsLog.h"
#include "tools/quickaccess/store/FrequentIconCache.h"

#include "core/AtomicFile.h"
#include "core/ImageHelpers.h"
#include "core/JsonRead.h"
#include "core/QSettingManager.h"
#include "platform/fileentry.h"
#include "platform/fileicons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <json/json.h>

#include <climits>
#include <cmath>

namespace {

// A value of an entry, null when the entry lacks the key or is no object.
const Json::Value &member(const Json::Value &entry, const char *key)
{
    // Static because a reference to it is returned; the const operator[] also gives null for an
    // absent key and adds nothing.
    static const Json::Value null;
    return entry.isObject() ? entry[key] : null;
}

bool hasMember(const Json::Value &entry, const char *key)
{
    return !member(entry, key).isNull();
}

int intOf(const Json::Value &entry, const char *key, int missing)
{
    const Json::Value &v = member(entry, key);
    // Text, a fraction or a number beyond int counts as missing instead of making asInt() throw.
    return v.isInt() ? v.asInt() : missing;
}

QString textOf(const Json::Value &entry, const char *key)
{
    const Json::Value &v = member(entry, key);
    return v.isString() ? QString::fromStdString(v.asString()) : QString();
}

Json::Value text(const QString &value)
{
    return Json::Value(value.toStdString());
}

bool isShortcut(const QFileInfo &file)
{
    return file.isSymLink() || (platform::isLauncherName(file.fileName()) && file.isFile());
}

bool parseList(const QByteArray &bytes, Json::Value *out)
{
    return readJson(bytes, out);
}

} // namespace

QFrequentManager *QFrequentManager::instance()
{
    static QFrequentManager *manager = new QFrequentManager;
    return manager;
}

QFrequentManager::QFrequentManager()
    : m_list(std::make_unique<Json::Value>())
{
    qRegisterMetaType<QFrequentData>("QFrequentData");
}

QFrequentManager::~QFrequentManager() = default;

QString QFrequentManager::filePath()
{
    return QSettingManager::appSubDir(2) + QStringLiteral("frequent.json");
}

void QFrequentManager::resetForTests()
{
    *m_list = Json::Value();
}

Json::Value &QFrequentManager::list()
{
    return *m_list;
}

void QFrequentManager::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();

    Json::Value parsed;
    // One element that is no object rejects the whole file; an empty array is accepted.
    bool ok = parseList(bytes, &parsed) && parsed.isArray();
    for (Json::ArrayIndex i = 0; ok && i < parsed.size(); ++i)
        ok = parsed[i].isObject();
    if (!ok) {
        // The next change writes a new file: keep the user's one beside it.
        qCWarning(lcTools, "%s is no list of items; the quick-access panel starts empty",
                  qUtf8Printable(file.fileName()));
        if (!bytes.trimmed().isEmpty())
            writeFileAtomically(file.fileName() + QStringLiteral(".broken"), bytes);
        *m_list = Json::Value();
        return;
    }

    for (Json::Value &entry : parsed) {
        const QString path = textOf(entry, "path");
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // A missing folder or launcher is neither and keeps its stored name; so does the root
        // folder, whose file name is empty. The new name reaches the file with the next save.
        if ((info.isDir() || isShortcut(info)) && !info.fileName().isEmpty())
            entry["oriname"] = text(frequentDisplayName(info));
    }
    *m_list = parsed;
    qCDebug(lcTools, "quick-access items loaded: %d", count());
}

int QFrequentManager::count() const
{
    return m_list->isArray() ? int(m_list->size()) : 0;
}

int QFrequentManager::positionOfIndex(int index) const
{
    for (int i = 0; i < count(); ++i)
        if (intOf((*m_list)[Json::ArrayIndex(i)], "index", 0) == index)
            return i;
    return -1;
}

QFrequentData QFrequentManager::recordAt(int position)
{
    QFrequentData item;
    // A failed search passes -1 and ends here, so the lookups need no test of their own.
    if (position < 0 || position >= count())
        return item;
    const Json::Value &entry = (*m_list)[Json::ArrayIndex(position)];
    item.index = intOf(entry, "index", 0);
    item.clientId = intOf(entry, "clientid", 0);
    item.name = textOf(entry, "name");
    item.oriName = textOf(entry, "oriname");
    item.path = textOf(entry, "path");
    if (hasMember(entry, "iconpath"))
        item.iconPath = textOf(entry, "iconpath");
    if (hasMember(entry, "flowindex"))
        item.flowIndex = intOf(entry, "flowindex", FrequentSectionApps);
    if (hasMember(entry, "specialtype"))
        item.specialType = intOf(entry, "specialtype", FrequentSpecialNone);
    loadItemIcon(item, position);
    return item;
}

// Lets a caller walk the items in display order: with indexes 3, 1, 2, starting from -1 gives 1,
// then 2, then 3, then a record with index -1. Stop there, as passing -1 on starts over. Of
// entries that share an index a walk yields just one, so it needs unique indexes.
QFrequentData QFrequentManager::nextItem(int index)
{
    int best = -1;
    int bestIndex = 0;
    for (int i = 0; i < count(); ++i) {
        const int value = intOf((*m_list)[Json::ArrayIndex(i)], "index", 0);
        if (value > index && (best < 0 || value < bestIndex)) {
            best = i;
            bestIndex = value;
        }
    }
    return recordAt(best);
}

QFrequentData QFrequentManager::itemByIndex(int index)
{
    return recordAt(positionOfIndex(index));
}

// Fills in what the JSON does not store: the folder and shortcut flags, the link target and the
// icon. With a valid position it also records a changed icon path in that entry and saves; with
// any other position the list is left alone.
void QFrequentManager::loadItemIcon(QFrequentData &item, int position)
{
    if (item.index == -1 || !item.isFileSystemItem())
        return;
    const QFileInfo info(item.path);
    const bool launcher = platform::isLauncherName(info.fileName());
    item.isDir = info.isDir();
    item.isShortcut = isShortcut(info);
    if (item.isShortcut) {
        item.linkTarget = QDir::toNativeSeparators(platform::shortcutTarget(item.path));
        if (!item.linkTarget.isEmpty() && QFileInfo(item.linkTarget).isDir())
            item.isDir = true;
    }
    const bool atPosition = position >= 0 && position < count();

    if (item.isDir) {
        item.icon = folderIconPixmap();
        item.iconPath = folderIconCachePath();
        if (atPosition) {
            Json::Value &entry = (*m_list)[Json::ArrayIndex(position)];
            const QString old = textOf(entry, "iconpath");
            // The entry gets its new path before the old PNG is released: releaseCachedIcon scans
            // the list and would otherwise find this entry still using it. When the path already
            // matches, nothing is written.
            if (old.compare(item.iconPath, Qt::CaseInsensitive) != 0) {
                entry["iconpath"] = text(item.iconPath);
                releaseCachedIcon(old);
                save();
            }
        }
        return;
    }

    // exists() follows links, so a broken symbolic link falls back to the cached PNG below, as a
    // missing file does.
    if (info.exists()) {
        // A launcher shows its own icon; a symbolic link the icon of what it points at.
        const QString source =
            item.isShortcut && !launcher && !item.linkTarget.isEmpty() ? item.linkTarget : item.path;
        const QFileInfo program(source);
        const double ratio = cursorScreenRatio();
        if (!launcher && program.isFile() && program.isExecutable()) {
            // A program shows as one, whatever its file type's icon would be.
            item.icon = QPixmap::fromImage(
                platform::stockIcon(platform::StockIcon::Application, int(std::lround(48 * ratio))));
            item.icon.setDevicePixelRatio(ratio);
        } else {
            item.icon = fileIconPixmap(source, 48, ratio);
        }
    } else if (!item.iconPath.isEmpty()) {
        item.icon.load(item.iconPath);
    }
    // An existing PNG is left alone, so the file is not hashed again and the list not saved on
    // each lookup.
    if (!item.iconPath.isEmpty() && QFileInfo::exists(item.iconPath))
        return;
    if (item.icon.isNull())
        return;
    const QString cached = cachedIconPathFor(item.path);
    if (!saveIconPng(item.icon, cached))
        return;
    item.iconPath = cached;
    if (atPosition) {
        (*m_list)[Json::ArrayIndex(position)]["iconpath"] = text(cached);
        save();
    }
}

int QFrequentManager::addItem(int clientId, int specialType, const QString &name, const QString &path,
                              int flowIndex)
{
    if (!path.isEmpty() && !QFileInfo::exists(path))
        return -1;
    Json::Value entry(Json::objectValue);
    entry["clientid"] = clientId;
    entry["specialtype"] = specialType;
    entry["name"] = text(name);
    entry["path"] = text(path);
    entry["flowindex"] = flowIndex;
    entry["oriname"] = text(path.isEmpty() ? QString() : frequentDisplayName(QFileInfo(path)));
    const int largest = maxIndex();
    // A largest index of 7 gives 8; at INT_MAX the value stays, as adding 1 would overflow.
    const int index = m_list->isNull() ? 1 : (largest < INT_MAX ? largest + 1 : largest);
    entry["index"] = index;
    if (!m_list->isArray())
        *m_list = Json::Value(Json::arrayValue);
    m_list->append(entry);
    // The item is in the list before the signal goes out, so a receiver can fetch it with
    // itemByIndex. A failed write is logged and the item still counts as added.
    save();
    emit sigFrequentNewData(index);
    return index;
}

int QFrequentManager::addPathItem(const QString &name, const QString &path, int flowIndex)
{
    for (int i = 0; i < count(); ++i)
        if (textOf((*m_list)[Json::ArrayIndex(i)], "path").compare(path, Qt::CaseInsensitive) == 0)
            return -1;
    return addItem(-1, FrequentSpecialNone, name, path, flowIndex);
}

int QFrequentManager::addSpecialItem(int specialType, const QString &name, int flowIndex)
{
    if (containsSpecialType(specialType))
        return -1;
    return addItem(-1, specialType, name, QString(), flowIndex);
}

bool QFrequentManager::containsClientId(int clientId) const
{
    for (int i = 0; i < count(); ++i)
        if (intOf((*m_list)[Json::ArrayIndex(i)], "clientid", 0) == clientId)
            return true;
    return false;
}

bool QFrequentManager::containsSpecialType(int specialType) const
{
    for (int i = 0; i < count(); ++i)
        if (intOf((*m_list)[Json::ArrayIndex(i)], "specialtype", FrequentSpecialNone) == specialType)
            return true;
    return false;
}

int QFrequentManager::maxIndex() const
{
    if (count() == 0)
        return 0;
    // Starts at the lowest int so that negative indexes count: -5 and -3 give -3, not 0.
    int largest = INT_MIN;
    for (int i = 0; i < count(); ++i)
        largest = std::max(largest, intOf((*m_list)[Json::ArrayIndex(i)], "index", 0));
    return largest;
}

bool QFrequentManager::removeFirst(const char *key, int value)
{
    // The defaults match those in recordAt, so a record made from an entry without the key finds
    // that entry again.
    const int missing = qstrcmp(key, "clientid") == 0 ? 0 : FrequentSpecialNone;
    for (int i = 0; i < count(); ++i) {
        if (intOf((*m_list)[Json::ArrayIndex(i)], key, missing) == value) {
            m_list->removeIndex(Json::ArrayIndex(i), nullptr);
            return true;
        }
    }
    return false;
}

// The tool id is tested first, as in isTool() and isSpecial(), so an item with both ids set goes
// as a tool. The single removals do not save, which leaves one write for the whole batch.
void QFrequentManager::removeItems(const QList<QFrequentData> &items)
{
    for (const QFrequentData &item : items) {
        if (item.clientId != -1)
            removeFirst("clientid", item.clientId);
        else if (item.specialType != FrequentSpecialNone)
            removeFirst("specialtype", item.specialType);
        else
            removeByPath(item.path);
    }
    save();
}

// Call this once the entry no longer names the PNG; otherwise the entry itself counts as a user
// and the file stays.
void QFrequentManager::releaseCachedIcon(const QString &iconPath)
{
    if (iconPath.isEmpty())
        return;
    // Identical files share one PNG: it goes only with the last item using it.
    for (int i = 0; i < count(); ++i)
        if (textOf((*m_list)[Json::ArrayIndex(i)], "iconpath").compare(iconPath, Qt::CaseInsensitive) == 0)
            return;
    removeCachedIcon(iconPath);
}

bool QFrequentManager::removeByPath(const QString &path)
{
    for (int i = 0; i < count(); ++i) {
        const Json::Value &entry = (*m_list)[Json::ArrayIndex(i)];
        if (textOf(entry, "path").compare(path, Qt::CaseInsensitive) != 0)
            continue;
        // Copied before the removal, which invalidates `entry`.
        const QString iconPath = textOf(entry, "iconpath");
        m_list->removeIndex(Json::ArrayIndex(i), nullptr);
        releaseCachedIcon(iconPath);
        break;
    }
    return true;
}

// Suits file-system items: tools and special items have an empty path, so "" would rename the
// first of them. The file is rewritten even when nothing matched.
bool QFrequentManager::renameItem(const QString &path, const QString &name)
{
    for (int i = 0; i < count(); ++i) {
        Json::Value &entry = (*m_list)[Json::ArrayIndex(i)];
        if (textOf(entry, "path").compare(path, Qt::CaseInsensitive) == 0) {
            entry["name"] = text(name);
            break;
        }
    }
    save();
    return true;
}

void QFrequentManager::setFrequentJson(const std::string &json)
{
    if (json.empty())
        return;
    const QByteArray bytes = QByteArray::fromStdString(json);
    Json::Value parsed;
    // Text that is no array leaves both list and file untouched. Otherwise the bytes are written
    // as received, not formatted as in save(), and the list keeps the new order even if the write
    // fails.
    if (!parseList(bytes, &parsed) || !parsed.isArray())
        return;
    *m_list = parsed;
    QString error;
    if (!writeFileAtomically(filePath(), bytes, &error))
        qCWarning(lcTools, "cannot save the quick-access order: %s", qUtf8Printable(error));
}

bool QFrequentManager::save()
{
    // A null list is written as an empty array, because load() would reject the text "null".
    const std::string styled =
        m_list->isArray() ? m_list->toStyledString() : Json::Value(Json::arrayValue).toStyledString();
    QString error;
    if (writeFileAtomically(filePath(), QByteArray::fromStdString(styled), &error))
        return true;
    qCWarning(lcTools, "cannot save the quick-access items: %s", qUtf8Printable(error));
    return false;
}
