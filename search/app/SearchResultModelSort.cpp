/*
 * Sorts the results by a column, mostly on a worker thread, and puts the new order in without
 * losing the selection. sort() raises m_sortGeneration and goes by the result's mode: for
 * AllByName the worker prepares a presorted order and the model then only switches to it, for
 * IdList the worker returns a sorted list. Answers arrive as queued calls, are dropped when their
 * generation is old, and otherwise pass through changeOrder. When a call to the worker cannot be
 * queued, the same work is done on the GUI thread.
 */
#include "search/app/SearchResultModel.h"

#include <QDateTime>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <mutex>

#include "search/engine/Database.h"
#include "search/engine/ResultSort.h"
#include "search/engine/SortWorker.h"

// Sorting: virtual ranges switch between the catalogue's presorted orders
// (prepared on the sort thread), id lists are sorted on the sort thread.
// Every answer carries the sort generation of its request.

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Creates the thread at the first need and keeps it for later sorts. The worker gets no parent,
// since Qt cannot move an object with a parent to another thread; the finished signal frees it
// instead.
void SearchResultModel::ensureSortThread()
{
    if (m_sortThread)
        return;
    m_sortThread = new QThread(this);
    m_sortThread->setObjectName(QStringLiteral("ResultSort"));
    m_sortWorker = new SortWorker;
    m_sortWorker->moveToThread(m_sortThread);
    connect(m_sortThread, &QThread::finished, m_sortWorker, &QObject::deleteLater);
    connect(m_sortWorker, &SortWorker::sortFinished, this, &SearchResultModel::onSortFinished,
            Qt::QueuedConnection);
    connect(m_sortWorker, &SortWorker::indexedSortReady, this, &SearchResultModel::onIndexedSortReady,
            Qt::QueuedConnection);
    m_sortThread->start(QThread::InheritPriority);
}

bool SearchResultModel::stopSortThread()
{
    if (!m_sortThread)
        return true;
    // quit() only ends the event loop: a sort under way runs to its end first, hence the time
    // limit on the wait.
    m_sortThread->quit();
    const bool stopped = m_sortThread->wait(5000);
    // The thread must lose its parent here, because destroying the model would otherwise delete a
    // running QThread, which aborts the program.
    if (!stopped) {
        // Still sorting: the thread and worker free themselves when it ends.
        m_sortThread->setParent(nullptr);
        connect(m_sortThread, &QThread::finished, m_sortThread, &QObject::deleteLater);
    } else {
        delete m_sortThread;
    }
    m_sortThread = nullptr;
    m_sortWorker = nullptr;
    return stopped;
}

bool SearchResultModel::shutdownSort()
{
    // Answers already queued carry the older generation and are dropped by the slots, even when
    // the thread overruns.
    ++m_sortGeneration;
    m_sortInProgress = false;
    return stopSortThread();
}

void SearchResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < ColumnName || column > ColumnModified || !m_catalogue || !m_result)
        return;
    const int rows = rowCount();
    // Returns without any signal and without a new generation; restartRunningSort therefore
    // handles this case itself.
    if (rows < 2)
        return;
    // Columns count from the check box, sort keys from the name: column 4 (modified) gives key 3.
    const int key = column - 1;
    const quint64 generation = ++m_sortGeneration;
    m_lastSortColumn = column;
    m_lastSortOrder = order;
    m_sortRequestedAt = nowMs();
    seek::Database *catalogue = m_catalogue;

    if (m_result->mode == SearchResultData::AllBySlot) {
        // With the index at hand a change of mode is enough, and the AllByName branch below goes
        // on with the request.
        if (catalogue->tryEnsureSearchIndex(true)) {
            Q_EMIT layoutAboutToBeChanged();
            m_result->mode = SearchResultData::AllByName;
            m_result->sortColumn = 0;
            m_result->sortDescending = false;
            Q_EMIT layoutChanged();
        } else {
            bool lowMemory = false;
            {
                std::lock_guard<std::mutex> lock(catalogue->catalogueMutex);
                lowMemory = catalogue->lowMemory != 0;
            }
            // 50000 rows are still copied, 50001 are not, and low memory refuses any number. The
            // caller gets sortFinished either way.
            if (rows > MaxCopiedRangeRows || lowMemory) {
                Q_EMIT sortFinished(0);
                return;
            }
            // The range as an explicit list of all its rows, in that order.
            auto ids = std::make_shared<FileIdList>();
            // A range that begins at 100 and has 3 rows gives 100, 101, 102. As an IdList it is
            // then sorted by the last branch.
            for (int row = 0; row < resultRowCount(); ++row)
                ids->push_back(m_result->rangeBegin + std::uint32_t(row));
            m_result->mode = SearchResultData::IdList;
            m_result->ids = ids;
            m_result->sortDescending = false;
        }
    }

    if (m_result->mode == SearchResultData::AllByName) {
        m_pendingSortKey = key;
        m_pendingSortOrder = int(order);
        m_sortInProgress = true;
        Q_EMIT sortStarted();
        // Does the whole job on the GUI thread, for the name order and as the fallback for the
        // worker. A newer request changes the generation and makes it return unused.
        auto prepareHere = [this, generation, key, order] {
            if (generation != m_sortGeneration)
                return;
            m_catalogue->tryEnsureSearchIndex(true);
            if (key == seek::SortByPath)
                m_catalogue->ensurePathOrder();
            else if (key == seek::SortBySize)
                m_catalogue->ensureSizeOrder();
            else if (key == seek::SortByModified)
                m_catalogue->ensureDateOrder();
            if (generation != m_sortGeneration)
                return;
            m_sortInProgress = false;
            applyIndexedOrder(key, int(order));
            Q_EMIT sortFinished(nowMs() - m_sortRequestedAt);
        };
        // The name order needs nothing beyond the search index. The zero timer lets sort() return
        // before the work begins.
        if (key == seek::SortByName) {
            QTimer::singleShot(0, this, prepareHere);
            return;
        }
        ensureSortThread();
        const bool queued = QMetaObject::invokeMethod(m_sortWorker, "prepareIndexedSort", Qt::QueuedConnection,
                                                      Q_ARG(seek::Database *, catalogue), Q_ARG(int, column),
                                                      Q_ARG(qulonglong, generation));
        if (!queued)
            QTimer::singleShot(0, this, prepareHere);
        return;
    }

    if (m_result->mode == SearchResultData::IdList && m_result->ids) {
        m_result->sortColumn = key;
        m_result->sortDescending = order == Qt::DescendingOrder;
        m_sortInProgress = true;
        Q_EMIT sortStarted();
        // The list is handed over in a later turn of the event loop, so sort() returns first and
        // the ids are read from m_result at that time.
        QTimer::singleShot(
            0, this, [this, column, order, generation] { dispatchAsyncSort(column, int(order), generation); });
    }
}

void SearchResultModel::restartRunningSort()
{
    if (!m_sortInProgress)
        return;
    m_sortInProgress = false;
    // sort() would return silently here, so the sort already announced is ended by hand: its
    // answer is made stale and sortFinished is sent.
    if (rowCount() < 2) {
        ++m_sortGeneration;
        Q_EMIT sortFinished(0);
        return;
    }
    sort(m_lastSortColumn, m_lastSortOrder);
}

void SearchResultModel::dispatchAsyncSort(int column, int order, qulonglong generation)
{
    if (generation == m_sortGeneration && m_result && m_result->ids && m_catalogue) {
        ensureSortThread();
        if (QMetaObject::invokeMethod(m_sortWorker, "sort", Qt::QueuedConnection,
                                      Q_ARG(seek::Database *, m_catalogue), Q_ARG(FileIdListPtr, m_result->ids),
                                      Q_ARG(int, column), Q_ARG(int, order), Q_ARG(qulonglong, generation)))
            return;
        // The worker could not be called, so the list is sorted here and the GUI waits for it.
        m_sortInProgress = false;
        const FileIdListPtr sorted =
            seek::sortFileIds(m_catalogue, m_result->ids, SortWorker::sortKeyForColumn(column), order != 0);
        applySortedIds(sorted);
        Q_EMIT sortFinished(nowMs() - m_sortRequestedAt);
        return;
    }
    m_sortInProgress = false;
    Q_EMIT sortFinished(0);
}

void SearchResultModel::onSortFinished(qulonglong generation, FileIdListPtr sorted_ids, qlonglong elapsedMs)
{
    if (generation != m_sortGeneration)
        return; // a newer result or request came in meanwhile
    m_sortInProgress = false;
    applySortedIds(sorted_ids);
    Q_EMIT sortFinished(elapsedMs);
}

void SearchResultModel::onIndexedSortReady(qulonglong generation, qlonglong elapsedMs)
{
    if (generation != m_sortGeneration)
        return;
    m_sortInProgress = false;
    // The pending key and order belong to this answer, because a newer request would have failed
    // the generation test above.
    applyIndexedOrder(m_pendingSortKey, m_pendingSortOrder);
    Q_EMIT sortFinished(elapsedMs);
}

void SearchResultModel::applyIndexedOrder(int key, int order)
{
    if (!m_result)
        return;
    changeOrder([this, key, order] {
        // Only column and direction change, no ids are moved. A result that is no longer AllByName
        // keeps its order.
        if (m_result->mode == SearchResultData::AllByName) {
            m_result->sortColumn = key;
            m_result->sortDescending = order == Qt::DescendingOrder;
        }
    });
}

void SearchResultModel::applySortedIds(const FileIdListPtr &ids)
{
    if (!m_result)
        return;
    // A null answer becomes an empty list, so that m_result->ids still points to a list.
    changeOrder([this, &ids] { m_result->ids = ids ? ids : std::make_shared<FileIdList>(); });
}

void SearchResultModel::changeOrder(const std::function<void()> &change)
{
    Q_EMIT layoutAboutToBeChanged();
    // Selections and the current row stay on their files, wherever they go.
    const QModelIndexList before = persistentIndexList();
    // Maps each id to its new row, -1 until it is found. Indexes on several cells of one row share
    // a single entry.
    QHash<quint32, int> wanted;
    QVector<quint32> beforeIds(before.size(), NoId);
    {
        std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
        for (int k = 0; k < before.size(); ++k) {
            beforeIds[k] = rowToRecordId(before[k].row());
            if (beforeIds[k] != NoId)
                wanted.insert(beforeIds[k], -1);
        }
    }
    change();
    // The filter picks its rows from m_rowIds, so this list has to take the new order before the
    // filter is applied again.
    if (m_categoryFilter != 0 && !m_rowIds.empty()) {
        {
            std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
            m_rowIds = allResultIds();
        }
        applyCategoryFilter();
    }
    if (!before.isEmpty()) {
        {
            std::lock_guard<std::mutex> lock(m_catalogue->catalogueMutex);
            int found = 0;
            const int rows = rowCount();
            // Ends as soon as every wanted id has been found. If an id occurs in two rows, the
            // first one counts.
            for (int row = 0; row < rows && found < wanted.size(); ++row) {
                auto it = wanted.find(rowToRecordId(row));
                if (it != wanted.end() && it.value() < 0) {
                    it.value() = row;
                    ++found;
                }
            }
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (int k = 0; k < before.size(); ++k) {
            // A file without a row in the new order gets an invalid index, which ends its
            // selection.
            const int row = beforeIds[k] == NoId ? -1 : wanted.value(beforeIds[k], -1);
            after.append(row < 0 ? QModelIndex() : index(row, before[k].column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged();
    Q_EMIT displayOrderChanged();
}
