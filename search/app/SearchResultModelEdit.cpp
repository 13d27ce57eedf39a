/*
 * Turns result rows into file paths, and keeps the rows, check marks and catalogue records in step
 * when a file is renamed or disappears. Renaming and the test for vanished files copy what they
 * need under catalogueMutex, let go of it while they ask the file system, and take it again to
 * store the outcome. Removing rows goes through materializeWithout, which turns even a range
 * result into an explicit id list; m_rowIds, the check marks and the caches are then cleared of
 * the same ids. Edits also call restartRunningSort, since an answer sorted from the old list would
 * bring the old rows back.
 */
#include "search/app/SearchResultModel.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/base/trash.h"
#include "search/engine/Database.h"
#include "search/engine/FolderPathCache.h"
#include "search/engine/MatchCandidate.h"
#include "search/engine/MatchContext.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RecordPaths.h"

// Renaming, removing rows, and the paths handed to the file actions.

namespace {

// Compares the raw UTF-8 bytes, length first, so a change of case counts as another name: "a.txt"
// and "A.txt" both have 5 bytes but differ in the first. An empty name skips memcmp and equals
// only a stored length of 0. The caller holds the catalogue mutex and passes an id inside the
// table.
bool sameName(const seek::Database &db, std::uint32_t id, const QByteArray &name)
{
    const auto stored = db.recordName(db.records[id]);
    return stored.second == std::uint32_t(name.size())
           && (name.isEmpty() || std::memcmp(stored.first, name.constData(), std::size_t(name.size())) == 0);
}

// Renames without ever replacing another file. A change of case only goes
// through a free name of the same folder, so that it also works where the
// file system ignores case (where the target "exists": it is the file
// itself); when the target then still exists it is another file, and the
// file goes back to its old name.
bool renameWithoutReplacing(const QString &from, const QString &to, bool onlyCaseDiffers)
{
    const platform::RenameResult direct = platform::renameNoReplace(from, to);
    if (direct == platform::RenameResult::Renamed)
        return true;
    // Only an existing target can be the file itself under another case. Any other failure, or a
    // name that differs in more than case, ends here before the detour.
    if (direct != platform::RenameResult::TargetExists || !onlyCaseDiffers)
        return false;
    const QFileInfo info(from);
    // The step name lies in the same folder, so the file never has to move between volumes, and
    // the random id makes a clash with another file unlikely. "Foo.txt" passes through
    // ".Foo.txt.renaming-" followed by 32 hex digits.
    const QString step = info.absoluteDir().filePath(
        QStringLiteral(".%1.renaming-%2").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    if (platform::renameNoReplace(from, step) != platform::RenameResult::Renamed)
        return false;
    if (platform::renameNoReplace(step, to) == platform::RenameResult::Renamed)
        return true;
    platform::renameNoReplace(step, from);
    return false;
}

// Brings a caller's path to one spelling, so that removePaths can look it up as plain text:
// "/data/x/../a.txt" becomes "/data/a.txt". Symbolic links are not resolved.
QString comparablePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace

// Refuses the reserved characters of Windows, control characters below 0x20, and a dot or space at
// the end. ".profile" passes, "notes." and "a:b" do not. Because both slashes are forbidden, a
// rename cannot lead out of the file's folder.
bool SearchResultModel::isValidFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    }
    return true;
}

// ---- paths --------------------------------------------------------------------

QString SearchResultModel::pathForRow(int row) const
{
    if (!m_catalogue || !m_result)
        return QString();
    std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
    const quint32 id = rowToRecordId(row);
    return id == NoId ? QString() : fullPathLocked(id);
}

QStringList SearchResultModel::pathsForRows(const QVector<int> &rows) const
{
    if (!m_catalogue || !m_result || rows.isEmpty())
        return QStringList();
    std::vector<std::uint32_t> ids(std::size_t(rows.size()));
    std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
    for (int k = 0; k < rows.size(); ++k)
        ids[std::size_t(k)] = rowToRecordId(rows[k]); // NoId lies outside the table: empty text
    // Made in place when the list keeps its strings side by side, as QList
    // does for QString (saves a copy of every string into the list).
    QStringList paths;
    paths.reserve(rows.size());
    for (int k = 0; k < rows.size(); ++k)
        paths.append(QString());
    QString *first = &paths[0];
    // Checks that the strings really lie side by side: with 3 rows the last must be 2 places after
    // the first. Only then may recordPathTexts write through a plain pointer; otherwise the texts
    // are made in a vector and put into a list from there.
    if (&paths[paths.size() - 1] - first != paths.size() - 1)
        return QStringList::fromVector(pathTextsLocked(ids.data(), ids.size()));
    seek::FolderPathCache folders(m_catalogue);
    seek::recordPathTexts(folders, ids.data(), ids.size(), first);
    return paths;
}

QVector<QString> SearchResultModel::pathTextsLocked(const quint32 *ids, std::size_t count) const
{
    // The folders are resolved for this call only: a cache kept over calls
    // would hold every folder path of the catalogue.
    seek::FolderPathCache folders(m_catalogue);
    return seek::recordPathTexts(folders, ids, count);
}

QVector<quint32> SearchResultModel::checkedIds() const
{
    QVector<quint32> ids(m_checkedIds.begin(), m_checkedIds.end());
    // A QSet has no fixed order, so the ids are sorted to give the same record order on every
    // call.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList SearchResultModel::contextMenuPaths(int row) const
{
    if (!m_catalogue || !m_result)
        return QStringList();
    std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
    const quint32 id = rowToRecordId(row);
    if (id == NoId)
        return QStringList();
    // The check marks count only when the row itself is checked. With records 3 and 8 checked, a
    // call for record 8 gives both paths, while a call for record 5 gives only its own.
    if (!m_checkedIds.isEmpty() && m_checkedIds.contains(id)) {
        const QVector<quint32> checked = checkedIds();
        const QVector<QString> texts = pathTextsLocked(checked.constData(), std::size_t(checked.size()));
        QStringList paths;
        paths.reserve(texts.size());
        for (const QString &path : texts) {
            if (!path.isEmpty())
                paths.append(path);
        }
        // When no checked record yields a path, the row's own path below is the fallback.
        if (!paths.isEmpty())
            return paths;
    }
    const QString own = fullPathLocked(id);
    return own.isEmpty() ? QStringList() : QStringList{QFileInfo(own).absoluteFilePath()};
}

// ---- removing rows ------------------------------------------------------------

void SearchResultModel::materializeWithout(const QSet<quint32> &removed, quint32 replaceFrom, quint32 replaceTo)
{
    // Every row of the result as an explicit list (ranges included), without
    // the removed ids and with one id replaced.
    auto ids = std::make_shared<FileIdList>();
    // Taken before m_result is changed below, because the rows are derived from its present mode
    // and range.
    FileIdList all = allResultIds();
    ids->reserve(all.size());
    // With rows 4, 5, 6, removing 5 leaves 4, 6, and replacing 5 by 9 gives 4, 9, 6. The
    // replacement comes first, so the removal test sees the new id.
    for (quint32 id : all) {
        if (id == replaceFrom)
            id = replaceTo;
        if (!removed.contains(id))
            ids->push_back(id);
    }
    // From here on the result is an id list, even if it was a range before, and a later sort()
    // treats it as one. A fresh list is put in instead of editing the old one, which a running
    // sort may still hold through its shared pointer.
    m_result->mode = SearchResultData::IdList;
    m_result->ids = ids;
    m_result->rangeBegin = 0;
    m_result->rangeEnd = 0;
    m_result->totalCount = ids->size();
}

void SearchResultModel::forgetRecord(quint32 id)
{
    // A check mark left behind would keep the id in checkedIds(), and so among the records meant
    // for the file actions.
    m_checkedIds.remove(id);
    m_folderTextCache.remove(id);
    m_fullPathCache.remove(id);
    m_iconCache.remove(id);
}

// Takes the catalogue mutex itself, so the caller must have released it: a std::mutex cannot be
// locked twice by the same thread.
void SearchResultModel::removeRecordFromResults(qint64 id)
{
    if (!m_result || id < 0 || !m_catalogue)
        return;
    const quint32 gone = quint32(id);
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        materializeWithout({gone});
        // The category filter works from m_rowIds, so the id has to leave this list too before the
        // filter is applied again.
        m_rowIds.erase(std::remove(m_rowIds.begin(), m_rowIds.end(), gone), m_rowIds.end());
        forgetRecord(gone);
        recountCategoriesLocked();
    }
    applyCategoryFilter();
    endResetModel();
    restartRunningSort();
    Q_EMIT checkStateChanged();
    Q_EMIT categoryCountsChanged();
}

// Returns true only when the row was dropped. The disk is asked without the mutex, so that a slow
// drive does not hold up other users of the catalogue; id, path and record are therefore copied
// first.
bool SearchResultModel::dropRowIfVanished(int row)
{
    if (!m_catalogue || !m_result)
        return false;
    quint32 id = NoId;
    QString path;
    seek::FileRecord record;
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        id = rowToRecordId(row);
        if (id == NoId)
            return false;
        path = fullPathLocked(id);
        record = m_catalogue->records[id];
    }
    if (path.isEmpty())
        return false;
    // A link whose target is gone is still there: exists() follows links.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return false;
    if (record.isDirectory() && record.frn != 0) {
        std::string moved;
        {
            std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
            std::uint32_t folder = 0;
            // The catalogue may already know the folder under a new path, found by volume letter
            // and file number. If that path exists on disk, the row stays.
            if (m_catalogue->findFolderByFrn(record.letter, record.frn, &folder))
                moved = m_catalogue->folderPath(folder);
        }
        if (!moved.empty() && QFileInfo::exists(QString::fromUtf8(moved.data(), int(moved.size()))))
            return false; // the folder only moved
    }
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        // The mutex was free in between, so the table may have shrunk or the record may be a
        // tombstone by now; only a live record is removed.
        if (id < m_catalogue->records.size() && !m_catalogue->records[id].isTombstone())
            m_catalogue->removeRecord(id);
        // Folders are also found by volume letter and file number, so that entry has to go as
        // well.
        if (record.isDirectory() && record.frn != 0)
            m_catalogue->removeFolderByFrn(record.letter, record.frn);
    }
    removeRecordFromResults(id);
    return true;
}

// Drops the rows of the given paths and returns true only if at least one matched. The catalogue's
// records are not touched here, only the result.
bool SearchResultModel::removePaths(const QStringList &paths)
{
    if (!m_catalogue || !m_result)
        return false;
    // Compared as the file system does, with case: "a.txt" is no "A.txt".
    QSet<QString> wanted;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            wanted.insert(comparablePath(path));
    }
    if (wanted.isEmpty())
        return false;
    QSet<quint32> removed;
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        const FileIdList all = allResultIds();
        // texts[k] belongs to all[k]. The whole result is compared, so rows hidden by the category
        // filter are removed too.
        const QVector<QString> texts = pathTextsLocked(all.data(), all.size());
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (wanted.contains(QDir::toNativeSeparators(texts[int(k)])))
                removed.insert(all[k]);
        }
    }
    // Leaving before the reset spares the view the loss of its selection when nothing matched.
    if (removed.isEmpty())
        return false;
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        materializeWithout(removed);
        for (quint32 id : removed)
            forgetRecord(id);
        m_rowIds.erase(std::remove_if(m_rowIds.begin(), m_rowIds.end(),
                                      [&removed](quint32 id) { return removed.contains(id); }),
                       m_rowIds.end());
        recountCategoriesLocked();
    }
    applyCategoryFilter();
    endResetModel();
    restartRunningSort();
    Q_EMIT checkStateChanged();
    Q_EMIT categoryCountsChanged();
    return true;
}

// ---- renaming -----------------------------------------------------------------

bool SearchResultModel::matchesCurrentQuery(quint32 id) const
{
    // The range test also covers NoId, which lies beyond any table.
    if (!m_catalogue || id >= m_catalogue->records.size() || m_catalogue->records[id].isTombstone())
        return false;
    const seek::Database &db = *m_catalogue;
    const seek::FileRecord &record = db.records[id];
    const seek::QueryNode query = seek::parseQuery(m_queryText.toUtf8().toStdString());
    const seek::MatchContext context(query);
    seek::MatchCandidate candidate(record, id);
    const auto name = db.recordName(record);
    // Name, full path and folder path are read from the catalogue as it stands now, so a call
    // after a rename tests the new name.
    candidate.setSuppliedName(name.first ? std::string(name.first, name.second) : std::string());
    candidate.setSuppliedFullPath(db.recordPath(id));
    candidate.setSuppliedParentPath(db.folderPath(record.parent));
    return seek::QueryNode::matches(query, candidate, context);
}

// Looks the record up under the mutex, renames on disk without it, then updates catalogue and rows
// under it again. True means that the file bears the new name, even if its row has left the
// results because the query no longer matches.
bool SearchResultModel::renameRow(int row, const QString &requestedName)
{
    const QString newName = requestedName.trimmed();
    if (!m_catalogue || !m_result || row < 0 || !isValidFileName(newName))
        return false;
    seek::Database &db = *m_catalogue;
    const QByteArray utf8 = newName.toUtf8();
    quint32 oldId = NoId;
    seek::FileRecord record;
    QString fullPath;
    QString oldName;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        oldId = rowToRecordId(row);
        if (oldId == NoId || db.records[oldId].isTombstone())
            return false;
        // The stored name already has these bytes, which counts as success without any disk
        // access.
        if (sameName(db, oldId, utf8))
            return true;
        record = db.records[oldId];
        fullPath = fullPathLocked(oldId);
        const auto name = db.recordName(record);
        oldName = name.first ? QString::fromUtf8(name.first, int(name.second)) : QString();
    }
    // Records of folder-walk volumes carry no file number: they are renamed
    // by id all the same.
    if (fullPath.isEmpty())
        return false;
    const QFileInfo oldInfo(fullPath);
    const QString oldPath = QDir::toNativeSeparators(oldInfo.absoluteFilePath());
    const QString newPath = QDir::toNativeSeparators(oldInfo.absoluteDir().filePath(newName));
    // Identical names have returned above, so a result of 0 here means that only the case differs,
    // as from "foo.txt" to "Foo.txt".
    if (!renameWithoutReplacing(oldPath, newPath, oldName.compare(newName, Qt::CaseInsensitive) == 0))
        return false;

    bool matches = false;
    bool inFilter = true;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // After a renumbering oldId may stand for another file, so neither catalogue nor rows are
        // changed. A catalogEpoch of 0 skips this check.
        if (m_result->catalogEpoch != 0 && m_result->catalogEpoch != db.layoutGeneration.load())
            return true; // the catalogue was renumbered meanwhile: its rows are empty already
        // The id is sought in this order: the record with the same file number if it already has
        // the new name, the answer of renameRecord, a record of that name in the same folder, and
        // last the old id.
        quint32 newId = NoId;
        std::uint32_t found = 0;
        // The volume monitor may have taken the change in first.
        if (record.frn != 0 && db.findRecordByFrn(record.letter, record.frn, &found) && found < db.records.size()
            && !db.records[found].isTombstone() && sameName(db, found, utf8))
            newId = found;
        // renameRecord may answer with a different id, which is why each list that holds oldId is
        // rewritten below.
        if (newId == NoId && !db.records[oldId].isTombstone()) {
            const std::uint32_t renamed = db.renameRecord(oldId, utf8.constData(), std::size_t(utf8.size()));
            if (renamed != seek::Database::NoRecord)
                newId = renamed;
        }
        if (newId == NoId
            && db.parentNameIndex.find(db, record.letter, record.parent, utf8.constData(),
                                       std::size_t(utf8.size()), &found))
            newId = found;
        if (newId == NoId)
            newId = oldId;

        if (m_result->mode == SearchResultData::IdList && m_result->ids) {
            // The list is copied before the change, because a running sort may be reading the
            // shared one.
            auto ids = std::make_shared<FileIdList>(*m_result->ids);
            std::replace(ids->begin(), ids->end(), oldId, newId);
            m_result->ids = ids;
        } else {
            materializeWithout({}, oldId, newId);
        }
        std::replace(m_rowIds.begin(), m_rowIds.end(), oldId, newId);
        if (m_filteredIds) {
            auto filtered = std::make_shared<FileIdList>(*m_filteredIds);
            std::replace(filtered->begin(), filtered->end(), oldId, newId);
            m_filteredIds = filtered;
        }
        // The check mark follows the file to its new id.
        if (m_checkedIds.remove(oldId))
            m_checkedIds.insert(newId);
        // Path, folder and icon were cached for the old name. Clearing the request mark as well
        // lets the icon be asked for again, since a new suffix may need another picture.
        for (quint32 id : {oldId, newId}) {
            m_folderTextCache.remove(id);
            m_fullPathCache.remove(id);
            m_iconCache.remove(id);
            m_iconsRequested.remove(id);
        }
        matches = matchesCurrentQuery(newId);
        if (matches && m_categoryFilter != 0)
            inFilter = fileCategoryOf(db, newId) == m_categoryFilter;
        if (!m_rowIds.empty())
            recountCategoriesLocked();
        // The row now holds newId, so this is the id that has to be removed below.
        if (!matches)
            oldId = newId;
    }
    // Waits until the mutex is released, because removeRecordFromResults locks it. That call also
    // restarts the sort and sends the signals, so nothing more is left to do.
    if (!matches) {
        removeRecordFromResults(oldId);
        return true;
    }
    // A row still in its category keeps its place and only needs repainting. Otherwise it drops
    // out of the filtered rows, which changes the row count and calls for a reset.
    if (inFilter) {
        Q_EMIT dataChanged(index(row, ColumnName), index(row, ColumnModified));
    } else {
        beginResetModel();
        applyCategoryFilter();
        endResetModel();
    }
    restartRunningSort();
    Q_EMIT checkStateChanged();
    Q_EMIT categoryCountsChanged();
    return true;
}
