/*
 * Turns a query text into one result object. A request passes the generation test and pauses the
 * monitors; runSearch() then either answers with a virtual range, when nothing restricts the
 * records, or hands the parsed query to the query engine for a list of ids. emitResult() sends out
 * what came back, and a failure leaves the same way as an empty result. The latest generation is
 * atomic and a cancel goes to the process-wide run state, so both can be set from another thread
 * while search() is busy.
 */
#include "search/engine/SearchWorker.h"
#include "search/engine/SearchLog.h"

#include <QElapsedTimer>

#include "search/engine/Database.h"
#include "search/engine/MonitorPauseHook.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/SearchRunState.h"
#include "search/engine/TextMatch.h"

namespace {

// Keeps the change monitors off the catalogue lock for one search.
class UsnPauseGuard
{
public:
    explicit UsnPauseGuard(seek::MonitorPauseHook *monitors)
        : m_monitors(monitors)
    {
        // Started before the pause call, so the time logged at the end covers pausing and resuming
        // as well as the search.
        m_paused.start();
        if (m_monitors)
            m_monitors->pauseMonitors();
        qCDebug(lcSearch, "UsnPauseGuard pause done %lld ms", m_paused.elapsed());
    }
    ~UsnPauseGuard()
    {
        QElapsedTimer resume;
        resume.start();
        if (m_monitors)
            m_monitors->resumeMonitors();
        qCDebug(lcSearch, "UsnPauseGuard resume done %lld ms (paused_for %lld ms)", resume.elapsed(),
                m_paused.elapsed());
    }

private:
    seek::MonitorPauseHook *m_monitors;
    QElapsedTimer m_paused;
};

inline bool isBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string trimmedUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Trimming bytes cuts no character, because these ASCII blanks never occur inside a multi-byte
    // UTF-8 sequence. Text made only of blanks gives an empty string.
    int b = 0, e = bytes.size();
    while (b < e && isBlank((unsigned char)bytes[b]))
        ++b;
    while (e > b && isBlank((unsigned char)bytes[e - 1]))
        --e;
    return std::string(bytes.constData() + b, size_t(e - b));
}

bool isBare(const std::string &q)
{
    // An empty query counts as bare, as "**" does; "*a" does not.
    return q.find_first_not_of('*') == std::string::npos;
}

void registerTypes()
{
    // The static initialiser runs once, however many workers are made. Queued signals need the
    // types registered.
    static const bool done = [] {
        qRegisterMetaType<SearchResultDataPtr>("SearchResultDataPtr");
        qRegisterMetaType<FileIdListPtr>("FileIdListPtr");
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

SearchWorker::SearchWorker(seek::Database *catalogue, seek::MonitorPauseHook *monitors)
    : QObject(nullptr)
    , m_catalogue(catalogue)
    , m_monitors(monitors)
{
    registerTypes();
}

void SearchWorker::setLatestGeneration(quint64 generation)
{
    m_latestGeneration.store(generation, std::memory_order_release);
}

void SearchWorker::cancel()
{
    seek::SearchRunState::instance().requestCancel();
}

void SearchWorker::search(QString query, QString pathRoots, int limit, qulonglong generation)
{
    // 0 means that no generation was set yet, so the request runs. With 7 set, a queued request of
    // 6 ends here, before the monitors are touched.
    const quint64 latest = latestGeneration();
    if (latest != 0 && latest != generation)
        return;

    QElapsedTimer total;
    total.start();
    // Lives until search() returns, so the monitors resume after the signal was emitted, on the
    // failure path too.
    UsnPauseGuard pause(m_monitors);
    qCDebug(lcSearch, "SearchWorker begin gen=%llu", generation);

    SearchResultDataPtr data;
    try {
        data = runSearch(query, pathRoots, limit);
    } catch (...) {
        // An engine failure is reported as "no result" for this generation.
        qCWarning(lcSearch, "SearchWorker search failed gen=%llu", generation);
        emitResult(std::make_shared<SearchResultData>(), 0, generation);
        return;
    }
    emitResult(data, data ? total.elapsed() : 0, generation);
}

SearchResultDataPtr SearchWorker::runSearch(const QString &query, const QString &pathRoots, int limit)
{
    if (!m_catalogue)
        return nullptr;
    seek::Database &db = *m_catalogue;
    const std::string q = trimmedUtf8(query);
    const QString roots = pathRoots.trimmed();

    if (isBare(q) && roots.isEmpty()) {
        // Every record matches: answer with a virtual range instead of a list.
        const bool indexReady = db.tryEnsureSearchIndex(false);
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // Removed records still take up slots, so a plain range would include them; with any
        // present, the request goes on to the query engine.
        if (db.tombstones == 0) {
            auto data = std::make_shared<SearchResultData>();
            uint64_t count;
            // Asked again under the lock, since the index may have changed after the call above.
            if (indexReady && db.searchIndexUsable()) {
                data->mode = SearchResultData::AllByName;
                count = db.nameIndex.nameOrder.size();
            } else {
                data->mode = SearchResultData::AllBySlot;
                count = db.records.size() - db.tombstones;
            }
            data->rangeBegin = 0;
            // With 5000 records, a limit of 100 gives 100, while 0, a negative limit or 6000 gives
            // 5000. totalCount stays 5000 in each case.
            data->rangeEnd = uint32_t(limit > 0 && uint64_t(limit) < count ? uint64_t(limit) : count);
            data->totalCount = count;
            data->catalogEpoch = db.layoutGeneration.load();
            return data;
        }
    }

    seek::SearchOptions options;
    options.limit = std::max(limit, 0);
    if (!roots.isEmpty())
        options.roots = seek::splitRootList(pathRoots.toUtf8().toStdString());
    // The guard above is out of scope by now, so the engine starts without this function holding
    // the catalogue mutex.
    seek::SearchResult result = seek::QueryEngine::runExclusive(db, seek::parseQuery(q), std::move(options));

    auto data = std::make_shared<SearchResultData>();
    data->mode = SearchResultData::IdList;
    data->ids = std::make_shared<FileIdList>(std::move(result.ids));
    // A match count of 0 is replaced by the length of the list, read from data->ids because
    // result.ids has been moved from.
    data->totalCount = result.matchCount ? result.matchCount : data->ids->size();
    data->cancelled = result.cancelled;
    data->catalogEpoch = result.epoch;
    return data;
}

void SearchWorker::emitResult(const SearchResultDataPtr &data, qlonglong elapsedMs, qulonglong generation)
{
    // Receivers never get a null pointer: without a catalogue they get a default result in mode
    // NoResult.
    const SearchResultDataPtr out = data ? data : std::make_shared<SearchResultData>();
    const size_t hits = out->ids ? out->ids->size() : size_t(out->totalCount);
    qCDebug(lcSearch, "SearchWorker finish gen=%llu elapsed=%lld ms hits=%zu cancelled=%d", generation, elapsedMs,
            hits, int(out->cancelled));
    Q_EMIT searchFinished(out, elapsedMs, generation);
}
