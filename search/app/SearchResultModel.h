#pragma once

// SearchResultModel: the table model behind the local-file results of the
// quick-search view. It turns one finished search (SearchResultData) into
// rows without copying the catalogue: each row maps to a record id, and every
// text, size, time and icon is read from the catalogue when a view asks for
// it, under the catalogue mutex, through small caches.
//
// Columns: 0 check box, 1 name, 2 path (the folder holding the item), 3 size,
// 4 modified time.
//
// On top of that it keeps per-category counts and an optional category
// filter, a check state per record, sorting by any column (switching between
// the catalogue's presorted orders for the virtual "every record" results,
// sorting the id list on its sort thread otherwise), renaming a file in
// place, and the removal of rows whose files vanished or were deleted.
//
// What callers rely on:
// - The model lives on the GUI thread; the catalogue it is bound to must
//   outlive it (the view owns both). Its sort thread is stopped by its
//   destructor (5000 ms at most), and a category count still running on the
//   global pool is waited for.
// - Answers of the sort thread and of the category count carry a generation;
//   answers older than the latest result or request are dropped.
// - A result whose layout generation (catalogEpoch) no longer matches the
//   catalogue keeps its row count but every cell is empty.
// - Icons arrive later than the rows (ResultIconLoader); until then a row
//   shows its suffix's icon when one is cached, else the style's standard
//   file or folder icon, and dataChanged is emitted for the decoration once
//   the pictures are loaded.
// - Paths are compared case-sensitively, as the file system does.
//
// The search program's settings are not read here: the view passes what the
// model needs (catalogue, query text).

#include <QAbstractTableModel>
#include <QCache>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "search/app/FileCategory.h"
#include "search/app/ResultIconLoader.h"
#include "search/engine/FileIdList.h"
#include "search/engine/SearchResultData.h"

class QThread;
class QTimer;
class SortWorker;

namespace seek {
class Database;
}

class SearchResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColumnCheck = 0, ColumnName, ColumnPath, ColumnSize, ColumnModified, ColumnCount };
    enum Role {
        SortValueRole = Qt::UserRole + 1, // name, folder text, size or time as a value
        RecordIdRole = Qt::UserRole + 2,  // the row's record id (unsigned)
    };

    // Category counting: skipped above this many rows, done on the global
    // thread pool from CountOffThreadRows rows on.
    static constexpr int MaxCountedRows = 200000;
    static constexpr int CountOffThreadRows = 20000;
    // Sorting a virtual range of more rows than this without a name index
    // (or in low-memory state) is refused rather than copied.
    static constexpr int MaxCopiedRangeRows = 50000;

    explicit SearchResultModel(QObject *parent = nullptr);
    ~SearchResultModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // ---- for the view ----
    void setCatalogue(seek::Database *catalogue);
    seek::Database *catalogue() const { return m_catalogue; }
    void setResults(const SearchResultDataPtr &result);
    // The installed result (the model's own copy; null when none).
    SearchResultDataPtr result() const { return m_result; }
    void clear();
    // The query text of the current result, used to test a renamed record again.
    void setQueryText(const QString &text) { m_queryText = text; }
    QString queryText() const { return m_queryText; }

    void setCategoryFilter(int category);
    int categoryFilter() const { return m_categoryFilter; }
    void applyCategoryFilter();
    CategoryCounts categoryCounts() const { return m_categoryCounts; }
    bool isSortInProgress() const { return m_sortInProgress; }
    // Drops a running sort's answer and ends the sort thread (5000 ms at
    // most); false when it overran and was left to end by itself (its
    // worker may still read the catalogue).
    bool shutdownSort();

    // ---- paths and rows ----
    QString pathForRow(int row) const;
    // Full paths of many rows at once (copy, export): folders resolved once
    // each and shared, texts made on the scan threads. Rows without a record
    // give empty texts.
    QStringList pathsForRows(const QVector<int> &rows) const;
    // The paths of every checked record when the row's record is checked
    // (in record order), else the row's own path.
    QStringList contextMenuPaths(int row) const;
    QVector<quint32> checkedIds() const;
    bool dropRowIfVanished(int row);
    bool removePaths(const QStringList &paths);
    void removeRecordFromResults(qint64 id);
    bool renameRow(int row, const QString &newName);
    bool matchesCurrentQuery(quint32 id) const; // the caller holds the catalogue mutex

    static bool isValidFileName(const QString &name);
    static QString sizeText(quint64 bytes);
    static QString modifiedText(quint32 unixSeconds);

Q_SIGNALS:
    void sortStarted();
    void sortFinished(qlonglong elapsedMs);
    void displayOrderChanged();
    void checkStateChanged();
    void categoryCountsChanged();

private Q_SLOTS:
    void onSortFinished(qulonglong generation, FileIdListPtr sorted_ids, qlonglong elapsedMs);
    void onIndexedSortReady(qulonglong generation, qlonglong elapsedMs);
    void dispatchAsyncSort(int column, int order, qulonglong generation);
    void rebuildCategoryCacheDeferred();

private:
    struct RecordCopy;
    static constexpr quint32 NoId = 0xFFFFFFFFu;

    // The caller holds the catalogue mutex for these.
    quint32 rowToRecordId(int row) const;
    quint32 resultRowToRecordId(int row) const; // through the result, never the filter
    int resultRowCount() const;
    FileIdList allResultIds() const;
    bool recordCopy(int row, RecordCopy *out) const;
    QString folderTextLocked(quint32 id) const;
    QString fullPathLocked(quint32 id) const;
    QVector<QString> pathTextsLocked(const quint32 *ids, std::size_t count) const;
    void dropTextCachesIfStale() const;

    QIcon iconFor(quint32 id, bool folder, const QString &path) const;
    void slotIconsLoaded(const QVector<ResultIconLoader::Answer> &answers);

    void materializeWithout(const QSet<quint32> &removed, quint32 replaceFrom = NoId, quint32 replaceTo = NoId);
    void recountCategoriesLocked();
    void forgetRecord(quint32 id);
    void applyIndexedOrder(int key, int order);
    void applySortedIds(const FileIdListPtr &ids);
    void changeOrder(const std::function<void()> &change);
    // After an edit of the rows while a sort runs: the same request again
    // over the edited rows (the running one's answer is dropped).
    void restartRunningSort();
    void ensureSortThread();
    bool stopSortThread();
    void resetCaches();

    seek::Database *m_catalogue = nullptr;
    SearchResultDataPtr m_result;
    int m_categoryFilter = 0;
    CategoryCounts m_categoryCounts;
    FileIdList m_rowIds;
    FileIdListPtr m_filteredIds;
    QString m_queryText;
    quint64 m_sortGeneration = 0;
    quint64 m_categoryGeneration = 0;
    bool m_sortInProgress = false;
    int m_pendingSortKey = 0;
    int m_pendingSortOrder = 0;
    qint64 m_sortRequestedAt = 0;
    int m_lastSortColumn = 0;
    Qt::SortOrder m_lastSortOrder = Qt::AscendingOrder;
    QThread *m_sortThread = nullptr;
    SortWorker *m_sortWorker = nullptr;

    mutable QCache<quint32, QString> m_folderTextCache;
    mutable QCache<quint32, QString> m_fullPathCache;
    mutable QCache<quint32, QIcon> m_iconCache;
    mutable QCache<QString, QIcon> m_extensionIconCache;
    mutable quint64 m_textCacheEpoch = 0;
    mutable QSet<quint32> m_iconsRequested;
    quint64 m_iconGeneration = 0;
    ResultIconLoader *m_iconLoader = nullptr;
    QTimer *m_iconRepaint = nullptr;
    QSet<quint32> m_checkedIds;
    std::shared_ptr<std::atomic<int>> m_countTasks;
};
