// The quick-search view's search and index flow: the workers, the debounce,
// dispatch and cancel with generations, the answers of the index service
// and of the search worker, and the shut-down.

#include "QViewQuickSearch.h"

#include "QCategoryFiltersKx.h"
#include "QSettingManager.h"
#include "QTableViewKxEx.h"
#include "SearchAppLog.h"

#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/SearchWorker.h"
#include "search/engine/SystemIndexVolumes.h"
#include "widgets/QLineEditKx.h"
#include "widgets/frameless/MessageDialog.h"

#include <QDir>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace searchapp {

namespace {

// Sent with every query that dispatchSearch posts, as the limit argument of the worker's search.
constexpr int kSearchLimit = 200000;
// The warnings passed to stopThread in shutdown spell out 15s and 5s; change them together with
// these values.
constexpr int kIndexThreadWaitMs = 15000;
constexpr int kSearchThreadWaitMs = 5000;

// A static inside a function is built at the first call, so it can be used whatever order static
// objects are initialised in. The reference lets the setter and makeVolumes share one factory.
QViewQuickSearch::VolumesFactory &volumesFactory()
{
    static QViewQuickSearch::VolumesFactory factory;
    return factory;
}

QViewQuickSearch::SearchWorkerFactory &searchWorkerFactory()
{
    static QViewQuickSearch::SearchWorkerFactory factory;
    return factory;
}

// An installed factory wins over the environment. Otherwise the variable is split at ':' with
// empty parts skipped, so "/data/a/::/srv" gives "/data/a" and "/srv". Relative folders are
// resolved against the current directory, and an unset variable gives an empty list.
std::unique_ptr<seek::IndexVolumes> makeVolumes()
{
    if (volumesFactory())
        return volumesFactory()();
    QStringList folders;
    for (const QString &folder :
         qEnvironmentVariable("NORVO_SEARCH_ROOTS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(QDir::cleanPath(QDir(folder).absolutePath()));
    return std::make_unique<seek::SystemIndexVolumes>(folders);
}

} // namespace

void QViewQuickSearch::setVolumesFactory(VolumesFactory factory)
{
    volumesFactory() = std::move(factory);
}

void QViewQuickSearch::setSearchWorkerFactory(SearchWorkerFactory factory)
{
    searchWorkerFactory() = std::move(factory);
}

// Creates both workers without a parent, because moveToThread refuses an object that has one; a
// worker from the factory must follow the same rule. The index service comes first, since the
// search worker is given a pointer to it.
void QViewQuickSearch::startWorkers()
{
    m_indexThread = new QThread(this);
    m_indexThread->setObjectName(QStringLiteral("IndexThread"));
    // The service gets a plain pointer; the view goes on owning the catalogue, so the catalogue
    // has to outlive the thread.
    m_indexService = new IndexService(m_database.get(), makeVolumes());
    m_indexService->moveToThread(m_indexThread);
    // The worker is deleted when its thread finishes, so the view does not delete it itself.
    connect(m_indexThread, &QThread::finished, m_indexService, &QObject::deleteLater);
    // The queued type is explicit, so the slot runs from the GUI event loop and not inside the
    // emitting call, whichever thread emits.
    connect(m_indexService, &IndexService::statusChanged, this, &QViewQuickSearch::onIndexStatusChanged,
            Qt::QueuedConnection);
    connect(m_indexService, &IndexService::indexReady, this, &QViewQuickSearch::onIndexReady,
            Qt::QueuedConnection);
    connect(m_indexService, &IndexService::catalogEpochChanged, this, &QViewQuickSearch::onCatalogEpochChanged,
            Qt::QueuedConnection);
    m_indexThread->start(QThread::InheritPriority);

    m_searchThread = new QThread(this);
    m_searchThread->setObjectName(QStringLiteral("SearchThread"));
    m_searchWorker = searchWorkerFactory() ? searchWorkerFactory()(m_database.get(), m_indexService)
                                           : new SearchWorker(m_database.get(), m_indexService);
    m_searchWorker->moveToThread(m_searchThread);
    connect(m_searchThread, &QThread::finished, m_searchWorker, &QObject::deleteLater);
    connect(m_searchWorker, &SearchWorker::searchFinished, this, &QViewQuickSearch::onSearchFinished,
            Qt::QueuedConnection);
    m_searchThread->start(QThread::InheritPriority);
}

// Only an active web row is deselected; an active local row keeps its place while the query is
// being typed.
void QViewQuickSearch::clearActiveWebRow()
{
    if (m_flatList->activeFlatIndex() >= 0 && m_flatList->activeFlatIndex() < m_flatList->webRowCount())
        m_flatList->setActiveFlatIndex(-1, false);
}

// Ends the hold on renumbering that dispatchSearch and onSearchFinished set. The model must be
// emptied first, because its result refers to records by ids that renumbering would invalidate.
void QViewQuickSearch::clearResultsAndRelease()
{
    m_model.clear();
    // No ids are held any more: maintenance may renumber them again.
    if (m_indexService) {
        m_indexService->setDeferCatalogRemap(false);
        m_indexService->scheduleIdleSearchIndexRebuild();
    }
    updateCategoryCounts();
    refreshResultState();
    updateStatusLine();
}

// Drops the waiting query and the running search but leaves the model's rows; removing those is
// left to the caller.
void QViewQuickSearch::returnToIdle()
{
    m_pendingSearch = false;
    m_currentQuery.clear();
    cancelSearch();
    m_statusText.clear();
    m_notice.clear();
    // Needed after cancelSearch, which returns early in its usual case without resetting the busy
    // state.
    setSearching(false);
    m_flatList->setActiveFlatIndex(-1, false);
}

// A non-empty text restarts the timer, so keys at 0, 100 and 200 ms lead to one search at about
// 480 ms. An empty text skips the debounce and goes idle at once.
void QViewQuickSearch::onQueryEdited(const QString &text)
{
    const QString t = text.trimmed();
    m_editedQuery = t;
    m_flatList->setKeyword(t);
    clearActiveWebRow();
    m_model.setQueryText(t);
    if (t.isEmpty()) {
        m_debounceTimer->stop();
        returnToIdle();
        // Read after returnToIdle, whose cancelSearch may raise it. If a new search starts before
        // the timer fires, the generation differs and its rows are not cleared.
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && isQueryEmpty())
                clearResultsAndRelease();
        });
    } else {
        m_debounceTimer->start();
    }
    requestCompactGeometry();
}

void QViewQuickSearch::onSearchDebounce()
{
    startSearch();
}

// With the index ready the query is sent at once. Otherwise the view shows itself busy and waits,
// and onIndexReady sends the query.
void QViewQuickSearch::startSearch()
{
    const QString q = queryText();
    if (q.isEmpty() || m_shutDown)
        return;
    m_currentQuery = q;
    m_pendingSearch = true;
    if (m_indexReady) {
        dispatchSearch();
        return;
    }
    m_preparing = true;
    setSearching(true);
    m_statusText = tr("正在准备索引...");
    refreshResultState();
    updateStatusLine();
    // One request is enough until onIndexReady clears the flag. After a failure the flag is clear
    // again, so the next search asks for the index once more.
    if (!m_ensureRequested) {
        m_ensureRequested = true;
        QMetaObject::invokeMethod(m_indexService, "ensureIndex", Qt::QueuedConnection);
    }
}

// Replaces whatever search is running: the old one is outdated and cancelled, the new one is
// posted, and the old rows are cleared once the posting has succeeded.
void QViewQuickSearch::dispatchSearch()
{
    m_pendingSearch = false;
    const QString q = m_currentQuery.trimmed();
    if (q.isEmpty()) {
        setSearching(false);
        return;
    }
    if (m_searchWorker) {
        // The coming number is announced before the cancel: at generation 7 the worker is told 8,
        // and the query then goes out as 8. The cancel matters because the worker's thread handles
        // queued calls one after another, so a long search would hold up the new one.
        m_searchWorker->setLatestGeneration(m_generation + 1);
        seek::SearchRunState::instance().requestCancel();
    }
    ++m_generation;
    m_searchClock.start();
    // The method is found by name at run time, so the argument types must match the worker's
    // search exactly. On a mismatch invokeMethod returns false, and the view goes back to not
    // searching with the old rows still in place.
    const bool posted = m_searchWorker
                        && QMetaObject::invokeMethod(m_searchWorker, "search", Qt::QueuedConnection,
                                                     Q_ARG(QString, q), Q_ARG(QString, QString()),
                                                     Q_ARG(int, kSearchLimit), Q_ARG(qulonglong, m_generation));
    if (!posted) {
        setSearching(false);
        return;
    }
    setSearching(true);
    m_statusText = tr("正在搜索中…");
    m_model.clear();
    // The active row was one of the old result: left as it is, it would be
    // clamped onto a web row, and Enter would open a web search.
    m_flatList->setActiveFlatIndex(-1, false);
    // The answer will hold record ids, so renumbering is held back from now on, not just from its
    // arrival.
    if (m_indexService)
        m_indexService->setDeferCatalogRemap(true);
    resetCategoryFilter();
    updateCategoryCounts();
    refreshResultState();
    updateStatusLine();
}

// Has two cases. With no index request open, raising the generation makes a late answer stale and
// the worker is asked to stop. With one open, no search can have been dispatched, so only the
// waiting state is reset; the index work itself goes on.
void QViewQuickSearch::cancelSearch()
{
    if (!m_ensureRequested) {
        ++m_generation;
        if (m_searchWorker) {
            m_searchWorker->setLatestGeneration(m_generation);
            seek::SearchRunState::instance().requestCancel();
        }
        return;
    }
    m_pendingSearch = false;
    m_preparing = false;
    if (m_searching) {
        m_searching = false;
        m_queryEdit->setEnabled(true);
        updateListBusy();
        refreshFlatList();
        requestCompactGeometry();
        refreshResultState();
        updateStatusLine();
    }
}

void QViewQuickSearch::onSearchFinished(SearchResultDataPtr data, qlonglong elapsedMs, qulonglong generation)
{
    // An answer to 7 that arrives after 8 was sent is dropped without touching the busy state,
    // which belongs to 8.
    if (generation != m_generation)
        return;
    auto becomeIdle = [this] {
        setSearching(false);
        m_statusText.clear();
        refreshResultState();
        updateStatusLine();
    };
    if (isQueryEmpty())
        return becomeIdle();
    // A missing answer is replaced by a default one, so the code below can read it without further
    // checks.
    if (!data)
        data = std::make_shared<SearchResultData>();
    if (data->cancelled)
        return becomeIdle();
    // Epoch 0 skips this check. Otherwise a result computed at epoch 4 while the catalogue stands
    // at 5 may name the wrong records, so the query is run again. The view goes idle first,
    // because the rerun is made only when no search is marked as running.
    if (data->catalogEpoch != 0 && data->catalogEpoch != m_database->layoutGeneration.load()) {
        becomeIdle();
        if (!m_searching && !m_ensureRequested)
            startSearch();
        return;
    }
    // Counted from dispatchSearch, so it includes the time spent in the queues; elapsedMs is the
    // figure the worker reports.
    const qint64 received = m_searchClock.elapsed();
    qCDebug(lcSearchApp) << "search finished:" << m_currentQuery << data->totalCount << "matches in" << elapsedMs
                         << "ms";
    m_model.setQueryText(queryText());
    m_model.setResults(data);
    if (m_indexService)
        m_indexService->setDeferCatalogRemap(true);
    setSearching(false);
    m_statusText.clear();
    const quint64 gen = generation;
    // The chips and the status line are refreshed in the next pass of the event loop, and skipped
    // if another search or a cancel has raised the generation by then.
    QTimer::singleShot(0, this, [this, gen, elapsedMs, received] {
        if (gen != m_generation)
            return;
        resetCategoryFilter();
        updateCategoryCounts();
        refreshResultState();
        updateStatusLine();
        qCDebug(lcSearchApp, "[search] UI ready gen=%llu worker=%lld ms received=%lld ms total=%lld ms",
                static_cast<unsigned long long>(gen), static_cast<long long>(elapsedMs),
                static_cast<long long>(received), static_cast<long long>(m_searchClock.elapsed()));
    });
}

void QViewQuickSearch::onIndexStatusChanged(const QString &text)
{
    // Text that arrives before the index was asked for is dropped. While the view is busy it goes
    // to the status line, and once the index is ready and the view idle it is shown as a notice.
    if ((!m_searching && !m_preparing && !m_indexReady) || text.isEmpty())
        return;
    m_statusText = text;
    if (m_searching || m_preparing) {
        updateStatusLine();
        return;
    }
    showNotice(text);
}

void QViewQuickSearch::onIndexReady(bool success, const QString &error)
{
    // The signal is queued and can still arrive after shutdown, when m_indexService is already
    // null.
    if (m_shutDown)
        return;
    m_preparing = false;
    m_ensureRequested = false;
    if (success) {
        m_indexReady = true;
        m_model.setCatalogue(m_database.get());
        // The monitors are started once per view, even if the index is reported ready again.
        if (!m_monitorsStarted) {
            m_monitorsStarted = true;
            QMetaObject::invokeMethod(m_indexService, "startBackgroundMonitor", Qt::QueuedConnection);
        }
        qCInfo(lcSearchApp).noquote() << "index ready" << error;
        // The query is read again now: if "re" was waiting and the box has since changed to
        // "report", only "report" is searched.
        m_currentQuery = queryText();
        if (!m_currentQuery.isEmpty()) {
            m_pendingSearch = true;
            dispatchSearch();
        } else {
            m_pendingSearch = false;
            setSearching(false);
            m_statusText.clear();
            refreshResultState();
            updateStatusLine();
        }
        return;
    }
    // On failure the waiting query is given up and the idle state restored before any dialog
    // opens. With silentInit set, the error goes to the log alone.
    m_pendingSearch = false;
    setSearching(false);
    m_statusText.clear();
    refreshResultState();
    updateStatusLine();
    qCWarning(lcSearchApp).noquote() << "index failed:" << error;
    if (!error.isEmpty() && !QSettingManager::instance()->silentInit())
        MessageDialog::showMessage(window(), error, tr("索引失败"), 0x10, tr("确定"));
}

// The catalogue's layout has changed, so the ids of the shown result may be out of date. Results
// without an epoch or with the current one stay; others are searched again if the view is free to
// do so, and cleared if not.
void QViewQuickSearch::onCatalogEpochChanged()
{
    const SearchResultDataPtr result = m_model.result();
    if (m_shutDown || !result || !m_model.catalogue() || result->catalogEpoch == 0
        || result->catalogEpoch == m_database->layoutGeneration.load())
        return;
    if (!isQueryEmpty() && m_indexReady && !m_searching && !m_ensureRequested) {
        startSearch();
        return;
    }
    clearResultsAndRelease();
    requestCompactGeometry();
}

void QViewQuickSearch::applyKeyword(const QString &text)
{
    if (!m_queryEdit)
        return;
    const QString t = text.trimmed();
    // A debounce still pending from typing would otherwise run a second search after this one.
    m_debounceTimer->stop();
    {
        // Setting the text would otherwise report an edit and start the debounce, so the signals
        // are blocked and the needed steps of onQueryEdited are repeated below by hand.
        const QSignalBlocker blocker(m_queryEdit);
        m_queryEdit->setText(t);
    }
    m_editedQuery = t;
    m_flatList->setKeyword(t);
    clearActiveWebRow();
    m_model.setQueryText(t);
    m_queryEdit->setFocus();
    m_queryEdit->selectAll();
    if (!t.isEmpty()) {
        startSearch();
        return;
    }
    returnToIdle();
    requestCompactGeometry();
}

// Marks the view as preparing but not as searching. A query typed meanwhile finds
// m_ensureRequested set and waits for the same index request.
void QViewQuickSearch::beginSilentIndex()
{
    if (m_shutDown || !m_indexService || m_indexReady || m_ensureRequested)
        return;
    m_preparing = true;
    m_ensureRequested = true;
    m_statusText = tr("正在准备索引...");
    refreshResultState();
    updateStatusLine();
    QMetaObject::invokeMethod(m_indexService, "ensureIndex", Qt::QueuedConnection);
}

// ---- shut-down --------------------------------------------------------------------

bool QViewQuickSearch::stopThread(QThread *thread, int waitMs, const char *warning)
{
    if (!thread)
        return true;
    // quit ends the thread's event loop but does not interrupt a slot that is running, so the wait
    // lasts until that slot returns or the limit passes. The GUI thread is blocked meanwhile.
    thread->quit();
    if (thread->wait(static_cast<unsigned long>(waitMs)))
        return true;
    qCWarning(lcSearchApp, "%s", warning);
    // Deleting a running thread would end the process: it is left to end by
    // itself and then frees itself.
    thread->setParent(nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return false;
}

// Blocks the GUI thread. The limits add up to 30 s at worst, 5 for the search, 5 for sorting, 15
// for the index thread and 5 for the search thread, with the save on top.
void QViewQuickSearch::shutdown()
{
    if (m_shutDown)
        return;
    // Set before anything else, so that startSearch, beginSilentIndex and queued index signals
    // return early from here on.
    m_shutDown = true;
    m_debounceTimer->stop();
    cancelSearch();
    // A search polls the cancel request every few thousand candidates; one
    // that still runs after the search thread's own limit is abandoned below.
    if (!seek::SearchRunState::instance().cancelRunningSearchAndWaitFor(kSearchThreadWaitMs))
        qCWarning(lcSearchApp, "QViewQuickSearch: the running search did not stop within 5s");
    const bool sortStopped = m_model.shutdownSort();
    if (m_indexService) {
        m_indexService->stopMonitors();
        // Raised before the index thread is waited for, so that a rebuild in progress has the
        // chance to give up within the limit.
        m_database->rebuildCancel.store(1);
        m_indexService->saveIndexIfDirty();
    }
    const bool indexStopped =
        stopThread(m_indexThread, kIndexThreadWaitMs, "QViewQuickSearch: index thread did not finish within 15s");
    const bool searchStopped = stopThread(m_searchThread, kSearchThreadWaitMs,
                                          "QViewQuickSearch: search thread did not finish within 5s");
    // The workers are deleted along with their threads, so these pointers must not be used again;
    // several methods test them for null.
    m_indexThread = nullptr;
    m_searchThread = nullptr;
    m_indexService = nullptr;
    m_searchWorker = nullptr;
    // The model lets go of its result and of the catalogue before the catalogue can be destroyed.
    m_model.clear();
    m_model.setCatalogue(nullptr);
    // A worker left running still reads the catalogue: it stays alive with it.
    if (!indexStopped || !searchStopped || !sortStopped)
        (void)m_database.release();
}

} // namespace searchapp
