#pragma once

// The search panel of the main window: the query box with its key hints and
// status line, the flat result list (two web-search rows above the local
// results), and the bottom bar with the category chips and the
// compact/detail switch. It owns the catalogue and the result model, and it
// runs the two worker threads: the index thread (IndexService) and the
// search thread (SearchWorker); the model runs its own sort thread.
//
// What callers may rely on:
// - Typing is debounced by 280 ms; the index is asked for by the first
//   search or by beginSilentIndex, never by the constructor. A query typed
//   before the index is ready waits for it and runs once it is; a newer
//   query replaces a waiting one.
// - Every search has a generation; an answer of an older generation, a
//   cancelled one or one computed against renumbered record ids is never
//   shown (the last runs the query again).
// - File actions on rows (QViewQuickSearchActions.cpp): Enter or a double
//   click opens a file with the desktop's default application, a web row
//   opens the web search of the query in the browser, F2 renames inline,
//   the context menu is the file manager's menu of the context-menu host or,
//   where that cannot be shown, the view's own menu (copy, cut, copy path,
//   move to trash). Rows of files that vanished are removed.
// - shutdown runs once (the destructor calls it), in this order: cancel and
//   wait for a running search, stop the model's sort thread (5 s), stop the
//   monitors and save an unsaved catalogue, end the index thread (15 s) and
//   the search thread (5 s). A thread that overruns is logged and abandoned,
//   never destroyed while it runs; the catalogue it may still read is
//   abandoned with it.
// - sigViewModeChanged(0 compact, 1 detail) follows the switch, which also
//   writes Generals/SearchShowMode; sigCompactGeometryNeeded asks the window
//   to fit its compact height again (coalesced, 0 ms later, held back while
//   an input method composes).
//
// The volumes catalogued are the system's local volumes; the environment
// variable NORVO_SEARCH_ROOTS (folders separated by ':') catalogues those
// folders instead, one volume each (tests, packaging). Tests may install
// factories of their own for the volumes and the search worker.
//
// GUI thread only; the workers are reached by queued calls.

#include "search/app/SearchResultModel.h"
#include "search/engine/SearchResultData.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

#include "widgets/QRoundWidget.h"

class IndexService;
class QCategoryFiltersKx;
class QLabel;
class QLineEditKx;
class QsPulseDot;
class QTableViewKxEx;
class QTextSwitchKx;
class QThread;
class QTimer;
class SearchWorker;

namespace seek {
class Database;
class IndexVolumes;
} // namespace seek

namespace searchapp {

class QViewQuickSearch : public QRoundWidget
{
    Q_OBJECT

public:
    explicit QViewQuickSearch(QWidget *parent = nullptr);
    ~QViewQuickSearch() override;

    using VolumesFactory = std::function<std::unique_ptr<seek::IndexVolumes>()>;
    // Tests: the volumes of every view made afterwards; empty restores the default.
    static void setVolumesFactory(VolumesFactory factory);
    using SearchWorkerFactory = std::function<SearchWorker *(seek::Database *catalogue, IndexService *service)>;
    // Tests: the search worker of every view made afterwards; empty restores the default.
    static void setSearchWorkerFactory(SearchWorkerFactory factory);

    // Puts `text` (trimmed) into the query box and searches it at once; an
    // empty text clears the query.
    void applyKeyword(const QString &text);
    // Builds (or loads) the index without a query: the silent start.
    void beginSilentIndex();
    void shutdown();

    // The height the panel needs in the compact window.
    int compactContentHeight() const;
    bool isQueryEmpty() const;
    bool hasResults() const;
    bool isBusy() const { return m_searching || m_preparing; }
    // The result list lays itself out again (now, or after a suspension).
    void refreshFlatList();
    // Whether the window shows the compact form; the result list follows it.
    void setCompactWindow(bool compact);
    bool isCompactWindow() const;
    void requestFlatLayout() { refreshFlatList(); }

    // 0 compact, 1 detail: the switch's current option.
    int viewMode() const;
    QString queryText() const;
    QString statusText() const { return m_statusText; }
    QString notice() const { return m_notice; }
    bool isIndexReady() const { return m_indexReady; }
    bool isShutDown() const { return m_shutDown; }
    quint64 generation() const { return m_generation; }
    SearchResultDataPtr currentResult() const { return m_model.result(); }
    IndexService *indexService() const { return m_indexService; }
    SearchWorker *searchWorker() const { return m_searchWorker; }
    seek::Database *catalogue() const { return m_database.get(); }
    QLineEditKx *queryEdit() const { return m_queryEdit; }
    SearchResultModel *resultModel() { return &m_model; }
    QTableViewKxEx *flatList() const { return m_flatList; }
    QCategoryFiltersKx *categoryChips() const { return m_categoryChips; }
    QTextSwitchKx *viewSwitch() const { return m_viewSwitch; }
    QWidget *statusRow() const { return m_statusRow; }
    QLabel *statusLabel() const { return m_statusLabel; }

signals:
    void sigViewModeChanged(int nMode);
    void sigCompactGeometryNeeded();

private slots:
    void onQueryEdited(const QString &text);
    void onClearQuery();
    void onTrailingIconClicked();
    void onSearchDebounce();
    void startSearch();
    void cancelSearch();
    void onSearchFinished(SearchResultDataPtr data, qlonglong elapsedMs, qulonglong generation);
    void onIndexStatusChanged(const QString &text);
    void onIndexReady(bool success, const QString &error);
    void onCategoryChanged(int index);
    void onViewModeChanged(int index);
    void onFlatRowActivated(int flatIndex);
    void onFlatRowDoubleClicked(int flatIndex);
    void onFlatRowContextMenuRequested(int flatIndex, QPoint globalPos);
    void onFlatRowRenameRequested(int flatIndex);
    void onSortStarted();
    void onSortFinished(qlonglong elapsedMs);
    void onWebRowActivated(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class FallbackAction { None, Copy, Cut, CopyPath, Delete };

    void buildUi();
    QWidget *buildKeyHints();
    QWidget *buildStatusRow();
    QWidget *buildBottomBar();
    void connectUi();
    void startWorkers();
    void dispatchSearch();
    void onCatalogEpochChanged();
    void setSearching(bool searching);
    void updateListBusy();
    void updateCategoryCounts();
    void updateFilterAvailability();
    void refreshResultState();
    int statusKind(QString *shown = nullptr) const;
    void updateStatusLine();
    void requestCompactGeometry();
    void setComposing(bool composing);
    void resetCategoryFilter();
    void clearActiveWebRow();
    void returnToIdle();
    void clearResultsAndRelease();
    void showNotice(const QString &text);
    bool handleKeyPress(QObject *watched, QKeyEvent *event);
    void handleShellVerb(const QStringList &paths, const QString &verb);
    FallbackAction execFallbackMenu(const QPoint &globalPos);
    void runFallbackAction(FallbackAction action, const QStringList &paths);
    QStringList menuPaths(int row, int flatIndex);
    bool stopThread(QThread *thread, int waitMs, const char *warning);

    // The catalogue before the model: the model reads it until it is gone.
    std::unique_ptr<seek::Database> m_database;
    SearchResultModel m_model;
    QThread *m_indexThread = nullptr;
    IndexService *m_indexService = nullptr;
    QThread *m_searchThread = nullptr;
    SearchWorker *m_searchWorker = nullptr;

    bool m_indexReady = false;
    bool m_preparing = false;
    bool m_ensureRequested = false;
    bool m_pendingSearch = false;
    bool m_searching = false;
    bool m_monitorsStarted = false;
    bool m_shutDown = false;
    QString m_currentQuery;
    QString m_editedQuery;
    QString m_statusText;
    QString m_notice;
    quint64 m_generation = 0;
    QElapsedTimer m_searchClock;
    quint64 m_sortNoticeGeneration = 0;
    quint64 m_noticeGeneration = 0;

    QLineEditKx *m_queryEdit = nullptr;
    QWidget *m_topArea = nullptr;
    QWidget *m_statusRow = nullptr;
    QsPulseDot *m_pulseDot = nullptr;
    QLabel *m_statusLabel = nullptr;
    QTableViewKxEx *m_flatList = nullptr;
    QRoundWidget *m_bottomBar = nullptr;
    QCategoryFiltersKx *m_categoryChips = nullptr;
    QTextSwitchKx *m_viewSwitch = nullptr;
    QTimer *m_debounceTimer = nullptr;
    bool m_compactRequestPosted = false;
    bool m_composing = false;
    bool m_compactRequestDeferred = false;
};

} // namespace searchapp
