/*
 * Presents a search result to the views as a table whose rows are translated into catalogue record
 * ids; names, paths, sizes and times are read from the catalogue when a view asks. setResults()
 * installs a copy of a result, shows its total at once and queues the category count, which moves
 * to a pool thread for larger results; setCategoryFilter() then narrows the rows to one category.
 * Generation numbers let late counts and icons be dropped. Catalogue reads happen under its mutex,
 * which must be free again before a signal makes a view call data().
 */
#include "search/app/SearchResultModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <thread>

#include <algorithm>
#include <mutex>

#include "platform/fileicons.h"
#include "search/engine/Database.h"
#include "search/engine/ResultSort.h"

// Rows, texts, icons and category counts. Sorting is in
// SearchResultModelSort.cpp; renaming, removals and the paths handed to the
// file actions are in SearchResultModelEdit.cpp.

struct SearchResultModel::RecordCopy
{
    // Stays NoId until recordCopy() has found a record for the row.
    quint32 id = NoId;
    seek::FileRecord record;
};

namespace {

// Ids counted per hold of the catalogue lock by the background count.
constexpr std::size_t CountPartSize = 4096;
// The pause of the counting thread between two parts: the mutex is not fair,
// and without it a view that waits to paint gets the lock only at the end.
constexpr std::chrono::microseconds CountPartPause{50};
// In milliseconds; see the timer in rebuildCategoryCacheDeferred().
constexpr int CountStartDelayMs = 40;

// Suffixes whose files carry icons of their own (programs, shortcuts, icon
// files, application entries): never shared by every file of the suffix.
bool hasPerFileIcon(const QString &suffix)
{
    // Compared case-sensitively, so the caller passes the suffix in lower case, as iconFor() does.
    static const QStringList perFile{QStringLiteral("exe"),    QStringLiteral("lnk"), QStringLiteral("ico"),
                                     QStringLiteral("url"),    QStringLiteral("dll"), QStringLiteral("icl"),
                                     QStringLiteral("desktop")};
    return perFile.contains(suffix);
}

QIcon standardIcon(bool folder)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The style reads its picture files for every icon it makes: made
        // once per style (GUI thread only), not for every row painted.
        static const QStyle *madeBy = nullptr;
        // Index 0 is the file icon, index 1 the folder icon; both are replaced together when the
        // style changes.
        static QIcon made[2];
        QStyle *style = QApplication::style();
        if (style != madeBy) {
            madeBy = style;
            made[0] = style->standardIcon(QStyle::SP_FileIcon);
            made[1] = style->standardIcon(QStyle::SP_DirIcon);
        }
        return made[folder ? 1 : 0];
    }
    // Without a QApplication there is no widget style to ask, so the platform's stock picture is
    // used, 32 pixels in size.
    return QIcon(QPixmap::fromImage(
        platform::stockIcon(folder ? platform::StockIcon::Folder : platform::StockIcon::Document, 32)));
}

} // namespace

// The cache numbers are QCache cost limits. Entries are inserted with the default cost of 1, so
// they are entry counts: at most 8192 folder texts, for instance, before the least recently used
// ones are dropped.
SearchResultModel::SearchResultModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_folderTextCache(8192)
    , m_fullPathCache(4096)
    , m_iconCache(512)
    , m_extensionIconCache(256)
    , m_iconLoader(new ResultIconLoader(this))
    , m_iconRepaint(new QTimer(this))
    , m_countTasks(std::make_shared<std::atomic<int>>(0))
{
    // Queued signals and calls can carry these types between threads only once they are registered
    // by name.
    qRegisterMetaType<FileIdListPtr>("FileIdListPtr");
    qRegisterMetaType<SearchResultDataPtr>("SearchResultDataPtr");
    qRegisterMetaType<seek::Database *>("seek::Database*");
    connect(m_iconLoader, &ResultIconLoader::sigIconsLoaded, this, &SearchResultModel::slotIconsLoaded);
    // Icons of one screen arrive in a few batches: one repaint for them.
    m_iconRepaint->setSingleShot(true);
    m_iconRepaint->setInterval(15);
    connect(m_iconRepaint, &QTimer::timeout, this, [this] {
        const int rows = rowCount();
        // The whole name column is reported because icons are cached by record id, and finding the
        // row of an id would mean a search. Only the decoration role is named, so texts need not
        // be fetched again.
        if (rows > 0)
            Q_EMIT dataChanged(index(0, ColumnName), index(rows - 1, ColumnName), {Qt::DecorationRole});
    });
}

SearchResultModel::~SearchResultModel()
{
    // Both waits come before the members go. A count adds itself to m_countTasks on the GUI thread
    // before it is handed to the pool, so none can slip in unseen here; one still waiting on its
    // start timer is cancelled with this object, the timer's context.
    stopSortThread();
    // A category count on the global pool reads the catalogue: let it end.
    while (m_countTasks->load() > 0)
        QThread::msleep(1);
}

// ---- rows ---------------------------------------------------------------------

int SearchResultModel::resultRowCount() const
{
    if (!m_result)
        return 0;
    switch (m_result->mode) {
    case SearchResultData::AllByName:
    case SearchResultData::AllBySlot:
        // rangeEnd is exclusive: 2 to 8 gives 6 rows. The test comes first because the bounds are
        // unsigned, and an end below the begin would wrap to a huge count instead of 0.
        return m_result->rangeEnd > m_result->rangeBegin ? int(m_result->rangeEnd - m_result->rangeBegin) : 0;
    case SearchResultData::IdList: return m_result->ids ? int(m_result->ids->size()) : 0;
    default: return 0;
    }
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_result)
        return 0;
    // A filter that matched nothing is an empty list, not a null pointer, so it shows 0 rows and
    // does not fall back to the full result.
    if (m_filteredIds)
        return int(m_filteredIds->size());
    return resultRowCount();
}

int SearchResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Translates a row of the unfiltered result and reads the catalogue without locking, so the caller
// holds catalogueMutex. It also relies on rowToRecordId() or allResultIds() having checked the
// pointers and the layout. Whatever falls outside a list, an order or the record table comes back
// as NoId.
quint32 SearchResultModel::resultRowToRecordId(int row) const
{
    const seek::Database &db = *m_catalogue;
    const SearchResultData &r = *m_result;
    const std::uint32_t recordCount = std::uint32_t(db.records.size());
    const int count = resultRowCount();
    if (row >= count)
        return NoId;
    switch (r.mode) {
    case SearchResultData::IdList:
        return r.ids && std::size_t(row) < r.ids->size() ? (*r.ids)[std::size_t(row)] : NoId;
    case SearchResultData::AllBySlot: {
        // Here the range holds record ids themselves. With the range 10 to 15, descending, row 0
        // is 10 + (5 - 1 - 0) = 14 and row 4 is 10.
        const std::uint32_t id =
            r.sortDescending ? r.rangeBegin + std::uint32_t(count - 1 - row) : r.rangeBegin + std::uint32_t(row);
        return id < recordCount ? id : NoId;
    }
    case SearchResultData::AllByName: {
        const seek::NameIndex &index = db.nameIndex;
        if (!index.built)
            return NoId;
        // The name order is the fallback: a sort column whose own order is not valid at the moment
        // reads in name order instead of through a stale list.
        const std::vector<std::uint32_t> *order = &index.nameOrder;
        std::uint32_t dirs = index.nameDirCount;
        if (r.sortColumn == seek::SortByPath && index.pathOrderValid) {
            order = &index.pathOrder;
            dirs = index.pathDirCount;
        } else if (r.sortColumn == seek::SortBySize && index.sizeOrderValid) {
            order = &index.sizeOrder;
        } else if (r.sortColumn == seek::SortByModified && index.dateOrderValid) {
            order = &index.dateOrder;
        }
        std::uint32_t p = std::uint32_t(row);
        if (r.sortDescending) {
            const std::uint32_t rows = std::uint32_t(count);
            if (r.sortColumn == seek::SortByName || r.sortColumn == seek::SortByPath) {
                // Reversed reading that keeps the folders in front.
                const std::uint32_t e = r.rangeBegin < r.rangeEnd && r.rangeBegin < dirs
                                            ? std::min(dirs, r.rangeEnd) - r.rangeBegin
                                            : 0;
                p = p < e ? e - 1 - p : e + rows - 1 - p;
            } else {
                // Size and time orders are turned round as a whole, with no folder group kept in
                // front.
                p = rows - 1 - p;
            }
        }
        const std::size_t position = std::size_t(r.rangeBegin) + p;
        if (position >= order->size())
            return NoId;
        const std::uint32_t id = (*order)[position];
        return id < recordCount ? id : NoId;
    }
    default: return NoId;
    }
}

// The way from a view's row to a record. It reads the catalogue, so the caller holds
// catalogueMutex, as data() and setData() do. NoId is an ordinary answer, and callers must test
// for it before indexing the records.
quint32 SearchResultModel::rowToRecordId(int row) const
{
    if (!m_result || !m_catalogue || row < 0)
        return NoId;
    // Ids of an older layout name other records now.
    if (m_result->catalogEpoch != 0 && m_result->catalogEpoch != m_catalogue->layoutGeneration.load())
        return NoId;
    if (m_filteredIds) {
        if (std::size_t(row) >= m_filteredIds->size())
            return NoId;
        const quint32 id = (*m_filteredIds)[std::size_t(row)];
        return id < m_catalogue->records.size() ? id : NoId;
    }
    return resultRowToRecordId(row);
}

// Lists the ids of the whole result in row order and pays no heed to the category filter. Rows
// without a record are skipped, so the list can be shorter than the row count and a position in it
// need not be the row number. The caller holds catalogueMutex.
FileIdList SearchResultModel::allResultIds() const
{
    FileIdList ids;
    if (!m_result || !m_catalogue)
        return ids;
    if (m_result->catalogEpoch != 0 && m_result->catalogEpoch != m_catalogue->layoutGeneration.load())
        return ids;
    const int count = resultRowCount();
    ids.reserve(std::size_t(count));
    for (int row = 0; row < count; ++row) {
        const quint32 id = resultRowToRecordId(row);
        if (id != NoId)
            ids.push_back(id);
    }
    return ids;
}

bool SearchResultModel::recordCopy(int row, RecordCopy *out) const
{
    const quint32 id = rowToRecordId(row);
    if (id == NoId)
        return false;
    out->id = id;
    // Copied by value, so that the caller can go on using the record after it has released the
    // lock. On failure the caller's copy is left as it was.
    out->record = m_catalogue->records[id];
    return true;
}

// ---- texts --------------------------------------------------------------------

QString SearchResultModel::sizeText(quint64 bytes)
{
    double value = double(bytes);
    int divisions = 0;
    // Stops after four divisions, so anything larger stays in TB. 1536 gives one division and "1.5
    // KB"; 5242880 gives two and "5.00 MB", since units from MB up show two decimals.
    while (value >= 1024.0 && divisions < 4) {
        value /= 1024.0;
        ++divisions;
    }
    if (divisions == 0)
        return QStringLiteral("%1 B").arg(bytes);
    static const char *const units[] = {"", "KB", "MB", "GB", "TB"};
    return QStringLiteral("%1 %2").arg(value, 0, 'f', divisions == 1 ? 1 : 2).arg(QLatin1String(units[divisions]));
}

QString SearchResultModel::modifiedText(quint32 unixSeconds)
{
    // 0 is unknown; the catalogue's out-of-range marker is no date either.
    if (unixSeconds == 0 || unixSeconds == seek::TimeOutOfRange)
        return QStringLiteral("-");
    // Shown in the user's local time zone.
    return QDateTime::fromSecsSinceEpoch(qint64(unixSeconds)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Called by data() before it uses a cached text. Any change of the catalogue's epoch empties both
// text caches, as one renamed folder can alter the paths of many records.
void SearchResultModel::dropTextCachesIfStale() const
{
    // Folder names change in place when a folder is renamed: texts made
    // before a change of the catalogue may name the old folder.
    const quint64 epoch = m_catalogue->epoch.load(std::memory_order_relaxed);
    if (epoch != m_textCacheEpoch) {
        m_folderTextCache.clear();
        m_fullPathCache.clear();
        m_textCacheEpoch = epoch;
    }
}

// Gives the text of the path column. The caller holds catalogueMutex and has already validated the
// id, which indexes the records directly. The cache owns the inserted string and may delete it
// later, so a copy is returned and never the pointer.
QString SearchResultModel::folderTextLocked(quint32 id) const
{
    if (const QString *hit = m_folderTextCache.object(id))
        return *hit;
    const seek::Database &db = *m_catalogue;
    const seek::FileRecord &r = db.records[id];
    std::string text;
    std::uint32_t folder = 0;
    if (r.isDirectory() && r.frn != 0 && db.findFolderByFrn(r.letter, r.frn, &folder)
        && folder < db.folders.size()) {
        const seek::FolderEntry &entry = db.folders[folder];
        // A root is recognised by being its own parent or by a parent number outside the folder
        // table.
        const bool volumeRoot = entry.parent == folder || entry.parent >= db.folders.size();
        // A volume root shows where it is mounted; other folders their parent.
        text = volumeRoot ? db.folderPath(folder) : db.folderPath(entry.parent);
    }
    // Plain files come here, and so do directories without an entry in the folder table: the
    // record's own parent supplies the path.
    if (text.empty())
        text = db.folderPath(r.parent);
    const QString value = QString::fromUtf8(text.data(), int(text.size()));
    m_folderTextCache.insert(id, new QString(value));
    return value;
}

QString SearchResultModel::fullPathLocked(quint32 id) const
{
    if (const QString *hit = m_fullPathCache.object(id))
        return *hit;
    const seek::Database &db = *m_catalogue;
    std::string path = db.recordPath(id);
    // A record whose path cannot be built still shows its bare name instead of an empty tool tip.
    if (path.empty()) {
        const auto name = db.recordName(db.records[id]);
        if (name.first)
            path.assign(name.first, name.second);
    }
    const QString value = QString::fromUtf8(path.data(), int(path.size()));
    m_fullPathCache.insert(id, new QString(value));
    return value;
}

// Answers every role from one copy of the record taken under catalogueMutex. The helpers with
// "Locked" in their names count on that lock and must not take it again, because std::mutex is not
// recursive.
QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_catalogue || !m_result)
        return QVariant();
    const int column = index.column();
    std::unique_lock<std::mutex> lock(m_catalogue->catalogueMutex);
    RecordCopy row;
    if (!recordCopy(index.row(), &row))
        return QVariant();
    dropTextCachesIfStale();
    const seek::FileRecord &r = row.record;
    // Reads the name's bytes from the catalogue and is therefore called only while the lock is
    // held.
    auto nameText = [&] {
        const auto name = m_catalogue->recordName(r);
        return name.first ? QString::fromUtf8(name.first, int(name.second)) : QString();
    };
    // The size and time columns show the same text as their tool tip.
    auto valueText = [&]() -> QVariant {
        if (column == ColumnSize)
            return r.isDirectory() ? QStringLiteral("-") : sizeText(r.size);
        if (column == ColumnModified)
            return modifiedText(r.mtime);
        return QVariant();
    };
    switch (role) {
    case Qt::DisplayRole:
        if (column == ColumnName)
            return nameText();
        if (column == ColumnPath)
            return folderTextLocked(row.id);
        return valueText();
    case Qt::EditRole: return column == ColumnName ? QVariant(nameText()) : QVariant();
    case Qt::ToolTipRole:
        if (column == ColumnName || column == ColumnPath)
            return fullPathLocked(row.id);
        return valueText();
    case Qt::DecorationRole: {
        if (column != ColumnName)
            return QVariant();
        const QString path = fullPathLocked(row.id);
        // What is used after this is independent of the catalogue: r refers to the local copy and
        // path is a string of its own.
        lock.unlock(); // icons are looked up without the catalogue
        return iconFor(row.id, r.isDirectory(), path);
    }
    case Qt::TextAlignmentRole:
        if (column == ColumnCheck)
            return int(Qt::AlignCenter);
        if (column == ColumnSize)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == ColumnName || column == ColumnPath || column == ColumnModified)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    case Qt::CheckStateRole:
        if (column != ColumnCheck)
            return QVariant();
        // Ticks are kept by record id and not by row, so they stay with their files when a filter
        // changes the row numbers.
        return int(m_checkedIds.contains(row.id) ? Qt::Checked : Qt::Unchecked);
    case SortValueRole:
        // Raw numbers for size and time, so that 900 bytes sort before 2 KB, which a comparison of
        // the display texts would get wrong. Directories count as size 0.
        switch (column) {
        case ColumnName: return nameText();
        case ColumnPath: return folderTextLocked(row.id);
        case ColumnSize: return r.isDirectory() ? QVariant(0) : QVariant(quint64(r.size));
        case ColumnModified: return QVariant(quint64(r.mtime));
        default: return QVariant();
        }
    case RecordIdRole: return QVariant(uint(row.id));
    default: return QVariant();
    }
}

bool SearchResultModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // An edit of the name cell renames the entry; renameRow() decides whether it succeeded.
    if (index.column() == ColumnName && (role == Qt::EditRole || role == Qt::DisplayRole))
        return renameRow(index.row(), value.toString());
    if (index.column() == ColumnCheck && role == Qt::CheckStateRole && m_catalogue) {
        // The lock covers only the lookup. It has to be released before dataChanged, because a
        // view may answer that signal by calling data(), which takes the same mutex.
        quint32 id = NoId;
        {
            std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
            id = rowToRecordId(index.row());
        }
        if (id == NoId)
            return false;
        if (value.toInt() == Qt::Checked)
            m_checkedIds.insert(id);
        else
            m_checkedIds.remove(id);
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        Q_EMIT checkStateChanged();
        return true;
    }
    return false;
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColumnCheck: return QString();
        case ColumnName: return tr("名称");
        case ColumnPath: return tr("路径");
        case ColumnSize: return tr("大小");
        case ColumnModified: return tr("修改时间");
        default: return QVariant();
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(section == ColumnSize ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags SearchResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    switch (index.column()) {
    case ColumnCheck: return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    case ColumnName: return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    default: return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }
}

// ---- icons --------------------------------------------------------------------

QIcon SearchResultModel::iconFor(quint32 id, bool folder, const QString &path) const
{
    if (const QIcon *hit = m_iconCache.object(id))
        return *hit;
    if (path.isEmpty()) {
        const QIcon icon = standardIcon(folder);
        m_iconCache.insert(id, new QIcon(icon));
        return icon;
    }
    QString suffix;
    bool shareable = false;
    if (!folder) {
        // Lower case lets "A.PDF" and "b.pdf" share one entry. Only the part after the last dot
        // counts, so "x.tar.gz" is looked up as "gz".
        suffix = QFileInfo(path).suffix().toLower();
        shareable = !suffix.isEmpty() && !hasPerFileIcon(suffix);
        if (shareable) {
            if (const QIcon *known = m_extensionIconCache.object(suffix)) {
                // Also stored under the id, so the next paint of this row ends at the first
                // lookup.
                m_iconCache.insert(id, new QIcon(*known));
                return *known;
            }
        }
    }
    if (!m_iconsRequested.contains(id)) {
        // The set only keeps loads from being asked twice; rows scrolled
        // far away may ask again.
        if (m_iconsRequested.size() > 4096)
            m_iconsRequested.clear();
        m_iconsRequested.insert(id);
        ResultIconLoader::Request request;
        request.id = id;
        request.path = path;
        request.suffix = suffix;
        request.folder = folder;
        request.shareable = shareable;
        // Comes back with the answer, which is how slotIconsLoaded() recognises one that was asked
        // for before the last reset.
        request.generation = m_iconGeneration;
        m_iconLoader->request(request);
    }
    // Until the picture is loaded: the last folder picture, else the style's.
    if (folder) {
        // A suffix cannot contain a slash, so this key cannot collide with a real one in the same
        // cache.
        if (const QIcon *last = m_extensionIconCache.object(QStringLiteral("/folder")))
            return *last;
    }
    return standardIcon(folder);
}

void SearchResultModel::slotIconsLoaded(const QVector<ResultIconLoader::Answer> &answers)
{
    bool any = false;
    for (const ResultIconLoader::Answer &answer : answers) {
        // Skipped before the request set is touched: the same id may have been asked for again
        // since the reset, and that newer request must stay marked.
        if (answer.generation != m_iconGeneration)
            continue;
        m_iconsRequested.remove(answer.id);
        const bool usable = !answer.image.isNull();
        const QIcon icon =
            usable ? QIcon(QPixmap::fromImage(answer.image)) : standardIcon(answer.suffix.isEmpty());
        // Stored even when the load failed, so the row does not ask again at every paint. A failed
        // picture is not shared through the suffix cache, and other files of that suffix still get
        // their own try.
        m_iconCache.insert(answer.id, new QIcon(icon));
        if (usable && answer.shareable)
            m_extensionIconCache.insert(answer.suffix, new QIcon(icon));
        else if (usable && answer.suffix.isEmpty())
            m_extensionIconCache.insert(QStringLiteral("/folder"), new QIcon(icon));
        any = true;
    }
    // A running timer is left alone. Restarting it for each batch could put off the repaint for as
    // long as answers keep coming.
    if (any && !m_iconRepaint->isActive())
        m_iconRepaint->start();
}

// Forgets what is keyed by record id. Raising the icon generation is part of it: answers still on
// their way would otherwise fill the fresh cache with icons of the earlier rows.
void SearchResultModel::resetCaches()
{
    m_folderTextCache.clear();
    m_fullPathCache.clear();
    m_iconCache.clear();
    m_iconsRequested.clear();
    // Icons of a suffix stay: they do not depend on the result.
    m_iconLoader->setGeneration(++m_iconGeneration);
}

// ---- results ------------------------------------------------------------------

void SearchResultModel::setCatalogue(seek::Database *catalogue)
{
    beginResetModel();
    // A sort running over the old catalogue is answered for nothing.
    ++m_sortGeneration;
    m_sortInProgress = false;
    m_catalogue = catalogue;
    resetCaches();
    // A new catalogue drops the suffix icons as well, which resetCaches() keeps.
    m_extensionIconCache.clear();
    endResetModel();
}

// Replaces the result; a null pointer leaves an empty table. Filter, ticks, counts and caches all
// belong to the old rows and are dropped inside the same model reset, so a view never sees new
// rows with old state.
void SearchResultModel::setResults(const SearchResultDataPtr &result)
{
    ++m_sortGeneration;
    // Kept for the queued call below: if another setResults() or a clear() comes first, the
    // numbers differ and the count for this result is not started.
    const quint64 countGeneration = ++m_categoryGeneration;
    m_sortInProgress = false;
    beginResetModel();
    // The model's own copy: sorting and edits change it, never the sender's.
    m_result = result ? std::make_shared<SearchResultData>(*result) : SearchResultDataPtr();
    if (m_result) {
        m_result->sortColumn = 0;
        m_result->sortDescending = false;
    }
    m_categoryFilter = 0;
    m_filteredIds.reset();
    m_rowIds.clear();
    m_categoryCounts = CategoryCounts();
    // The total is known without reading any record, so it is available before the count has run.
    m_categoryCounts.counts[0] = resultRowCount();
    resetCaches();
    m_checkedIds.clear();
    endResetModel();
    // Queued, so that the caller and the views' handling of the reset finish before any counting
    // starts.
    QMetaObject::invokeMethod(
        this,
        [this, countGeneration] {
            if (countGeneration == m_categoryGeneration)
                rebuildCategoryCacheDeferred();
        },
        Qt::QueuedConnection);
}

void SearchResultModel::clear()
{
    ++m_sortGeneration;
    // Makes a queued or running category count of the old result drop its answer.
    ++m_categoryGeneration;
    m_sortInProgress = false;
    beginResetModel();
    m_result.reset();
    m_categoryFilter = 0;
    m_filteredIds.reset();
    m_rowIds.clear();
    m_categoryCounts = CategoryCounts();
    resetCaches();
    m_checkedIds.clear();
    endResetModel();
}

// ---- categories ---------------------------------------------------------------

void SearchResultModel::rebuildCategoryCacheDeferred()
{
    if (!m_result)
        return;
    m_rowIds.clear();
    m_categoryCounts = CategoryCounts();
    const int n = resultRowCount();
    m_categoryCounts.counts[0] = n;
    // m_rowIds stays empty on this path, and the other category methods take that as the sign that
    // the result was not counted: applyCategoryFilter() then leaves all rows in view.
    if (n < 1 || n > MaxCountedRows || !m_catalogue) {
        Q_EMIT categoryCountsChanged();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        m_rowIds = allResultIds();
    }
    if (n < CountOffThreadRows) {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        m_categoryCounts = computeCategoryCounts(*m_catalogue, m_rowIds);
    } else {
        Q_EMIT categoryCountsChanged(); // only the total is known yet
        // The worker gets its own constant copy of the ids, since m_rowIds may change on the GUI
        // thread while it counts.
        const auto ids = std::make_shared<const FileIdList>(m_rowIds);
        const QPointer<SearchResultModel> guard(this);
        seek::Database *catalogue = m_catalogue;
        const quint64 generation = m_categoryGeneration;
        // Shared ownership: the final fetch_sub below may let the model's destructor go on, and
        // the counter has to outlive the model until that call has returned.
        const std::shared_ptr<std::atomic<int>> tasks = m_countTasks;
        const quint64 layout = catalogue->layoutGeneration.load();
        // The count starts once the first screen of rows is painted: the
        // painting reads the catalogue under the same mutex.
        QTimer::singleShot(CountStartDelayMs, this, [this, guard, catalogue, ids, generation, layout, tasks] {
            if (generation != m_categoryGeneration)
                return;
            // Added before the task is queued and not inside it, so that the destructor also waits
            // for a task that has not begun.
            tasks->fetch_add(1);
            QThreadPool::globalInstance()->start([guard, catalogue, ids, generation, layout, tasks] {
                // The lock is taken for one part at a time, so that the views
                // (which read the catalogue under it) wait for a part at most.
                CategoryCounts counts;
                counts.counts[0] = int32_t(ids->size());
                bool counted = true;
                // 10000 ids are counted in parts of 4096, 4096 and 1808, with a pause before the
                // second and the third. The layout is checked again in every part, because the
                // catalogue can change whenever the lock is free; after a change the partial
                // counts are dropped and the total stays on show.
                for (std::size_t start = 0; start < ids->size() && counted; start += CountPartSize) {
                    if (start > 0)
                        std::this_thread::sleep_for(CountPartPause);
                    std::lock_guard<std::mutex> lock(catalogue->catalogueMutex);
                    counted = catalogue->layoutGeneration.load() == layout; // else the ids name other records
                    if (counted)
                        addCategoryCounts(*catalogue, ids->data() + start,
                                          std::min(CountPartSize, ids->size() - start), counts);
                }
                // Taken on the GUI thread, only by the same model and result.
                if (counted) {
                    // Posted to the application object and not to the model, which the worker must
                    // not touch. The guard is tested on the GUI thread, where it is null if the
                    // model has gone by then.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [guard, generation, counts] {
                            if (!guard || guard->m_categoryGeneration != generation)
                                return;
                            guard->m_categoryCounts = counts;
                            Q_EMIT guard->categoryCountsChanged();
                        },
                        Qt::QueuedConnection);
                }
                tasks->fetch_sub(1);
            });
        });
        return;
    }
    Q_EMIT categoryCountsChanged();
}

// Builds the filtered list in the order of m_rowIds. It takes catalogueMutex itself, so it must
// not be called with the lock held, and it belongs inside a model reset because it changes the row
// count.
void SearchResultModel::applyCategoryFilter()
{
    // Dropped first, so that each early return below leaves the table unfiltered.
    m_filteredIds.reset();
    if (m_categoryFilter == 0 || m_rowIds.empty() || !m_catalogue)
        return;
    auto filtered = std::make_shared<FileIdList>();
    std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
    for (quint32 id : m_rowIds) {
        if (fileCategoryOf(*m_catalogue, id) == m_categoryFilter)
            filtered->push_back(id);
    }
    m_filteredIds = filtered;
}

void SearchResultModel::setCategoryFilter(int category)
{
    if (category == m_categoryFilter)
        return;
    // Opened before the filter changes, as Qt requires. The lock taken in applyCategoryFilter() is
    // free again when endResetModel() makes the views read the rows.
    beginResetModel();
    m_categoryFilter = category;
    applyCategoryFilter();
    endResetModel();
}

// Recounts at once from m_rowIds. The caller holds catalogueMutex, which is not taken here, and
// the catalogue must be set when there are ids, as it is used without a test. No signal is sent;
// telling the views is left to the caller.
void SearchResultModel::recountCategoriesLocked()
{
    if (m_rowIds.empty()) {
        // Uncounted (very large) results keep their row count as the total.
        m_categoryCounts = CategoryCounts();
        m_categoryCounts.counts[0] = resultRowCount() > MaxCountedRows ? resultRowCount() : 0;
        return;
    }
    m_categoryCounts = computeCategoryCounts(*m_catalogue, m_rowIds);
}
