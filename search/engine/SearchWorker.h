#pragma once

// Runs searches on the search thread. The view posts `search` queued; a
// search whose generation is older than the latest one set is dropped
// without a word. While a search runs the change monitors are paused. Every
// search that ran is answered by one `searchFinished`, cancelled ones too;
// dropping answers of an old generation or catalogue layout is the
// receiver's task.

#include <atomic>

#include <QObject>
#include <QString>

#include "search/engine/SearchResultData.h"

namespace seek {
class Database;
class MonitorPauseHook;
} // namespace seek

class SearchWorker : public QObject
{
    Q_OBJECT
public:
    // Both may be null; neither is owned.
    SearchWorker(seek::Database *catalogue, seek::MonitorPauseHook *monitors);

    // Called from the GUI thread before each queued search and on cancel.
    void setLatestGeneration(quint64 generation);
    quint64 latestGeneration() const { return m_latestGeneration.load(std::memory_order_acquire); }

Q_SIGNALS:
    void searchFinished(SearchResultDataPtr data, qlonglong elapsedMs, qulonglong generation);

public Q_SLOTS:
    void search(QString query, QString pathRoots, int limit, qulonglong generation);
    void cancel();

private:
    SearchResultDataPtr runSearch(const QString &query, const QString &pathRoots, int limit);
    void emitResult(const SearchResultDataPtr &data, qlonglong elapsedMs, qulonglong generation);

    seek::Database *m_catalogue;
    seek::MonitorPauseHook *m_monitors;
    std::atomic<quint64> m_latestGeneration{0};
};
