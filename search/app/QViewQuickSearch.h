#pragma once

// The search panel of the main window: the query box with its key hints and
// status line, the result area and the bottom bar with the compact/detail
// switch. It owns the catalogue and runs the two worker threads: the index
// thread (IndexService) and the search thread (SearchWorker).
//
// The result area shows the outcome of the current search: the number of
// matches and the first paths.
//
// What callers may rely on:
// - The index is asked for by the first search or by beginSilentIndex, never
//   by the constructor. A query typed before the index is ready waits for it
//   and runs once it is; a newer query replaces a waiting one.
// - Every search has a generation; an answer of an older generation, a
//   cancelled one or one computed against renumbered record ids is never
//   shown (the last runs the query again).
// - shutdown runs once (the destructor calls it): it cancels a running
//   search, stops the monitors, saves an unsaved catalogue and ends both
//   threads (15 s for the index thread, 5 s for the search thread). A
//   thread that overruns is logged and abandoned together with the
//   catalogue it uses.
// - sigViewModeChanged(0 compact, 1 detail) follows the switch, which also
//   writes Generals/SearchShowMode; sigCompactGeometryNeeded asks the window
//   to fit its compact height again (coalesced, 0 ms later).
//
// The volumes catalogued are the system's local volumes; the environment
// variable NORVO_SEARCH_ROOTS (folders separated by ':') catalogues those
// folders instead, one volume each (tests, packaging). Tests may install a
// factory of their own.
//
// GUI thread only; the workers are reached by queued calls.

#include "search/engine/SearchResultData.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

#include "widgets/QRoundWidget.h"

class IndexService;
class QLabel;
class QLineEditKx;
class QPushButtonKx;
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
    // The result area lays itself out again (now, or after a suspension).
    void refreshFlatList();
    // Whether the window shows the compact form; the result area follows it.
    void setCompactWindow(bool compact);
    bool isCompactWindow() const { return m_compactWindow; }
    void requestFlatLayout();

    // 0 compact, 1 detail: the switch's current option.
    int viewMode() const { return m_viewMode; }
    QString queryText() const;
    QString statusText() const { return m_statusText; }
    bool isIndexReady() const { return m_indexReady; }
    bool isShutDown() const { return m_shutDown; }
    quint64 generation() const { return m_generation; }
    SearchResultDataPtr currentResult() const { return m_result; }
    IndexService *indexService() const { return m_indexService; }
    seek::Database *catalogue() const { return m_database.get(); }
    QLineEditKx *queryEdit() const { return m_queryEdit; }

signals:
    void sigViewModeChanged(int nMode);
    void sigCompactGeometryNeeded();

private slots:
    void onQueryEdited(const QString &text);
    void onSearchDebounce();
    void startSearch();
    void cancelSearch();
    void onSearchFinished(SearchResultDataPtr data, qlonglong elapsedMs, qulonglong generation);
    void onIndexStatusChanged(const QString &text);
    void onIndexReady(bool success, const QString &error);
    void onCatalogEpochChanged(qulonglong epoch);
    void onViewModeChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    QWidget *buildKeyHints();
    QWidget *buildBottomBar();
    void startWorkers();
    void dispatchSearch();
    void setSearching(bool searching);
    void clearResult();
    void releaseCatalogueIds();
    void updateStatusLine();
    void updateResultArea();
    void updateSwitch();
    void requestCompactGeometry();
    bool stopThread(QThread *thread, int waitMs, const char *warning);

    std::unique_ptr<seek::Database> m_database;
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
    bool m_compactWindow = false;
    bool m_compactRequestPosted = false;
    int m_viewMode = 0;
    QString m_currentQuery;
    QString m_statusText;
    quint64 m_generation = 0;
    QElapsedTimer m_searchClock;
    SearchResultDataPtr m_result;

    QLineEditKx *m_queryEdit = nullptr;
    QWidget *m_topArea = nullptr;
    QWidget *m_statusRow = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_resultArea = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButtonKx *m_compactButton = nullptr;
    QPushButtonKx *m_detailButton = nullptr;
    QTimer *m_debounceTimer = nullptr;
};

} // namespace searchapp
