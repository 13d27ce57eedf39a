// The search program's result model over one large search result, in the
// process, warm: how soon the first screen of rows is there, how long the
// full paths of every row take (copy, export, the context menu of checked
// rows), the same paths one row at a time and through the engine's path
// resolver (as the search and seek_cli print them), sorting by path, and the
// category counts. The catalogue is the synthetic one of bench_catalog, or an
// index file saved by seek_cli build (--index).
//
//   bench_result_model [--entries N] [--index FILE] [--query TEXT] [--runs R]
//
// Output ends with "figure <name> <value> <unit>" lines.

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/SyntheticEntries.h"
#include "search/app/SearchResultModel.h"
#include "search/engine/Database.h"
#include "search/engine/FolderPathCache.h"
#include "search/engine/PathResolver.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RecordPaths.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fractional count on the steady clock, so a change of the system time during a run cannot
// distort a figure.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Nearest-rank percentile, so the value returned is one that was measured, not a blend of two. The
// vector is taken by value because it is sorted here while the caller's stays in run order. It
// must not be empty; main keeps to that by making at least one run.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // With ten values and p = 0.5 the product 5 drops just below 5 and is cut to index 4, the
    // fifth smallest; without the subtraction it would be index 5. For p = 0 the max keeps the
    // index at 0, the minimum.
    const size_t k = size_t(std::max(0.0, double(v.size()) * p - 1e-9));
    return v[std::min(k, v.size() - 1)];
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure %s %.2f %s\n", name, value, unit);
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info messages are dropped; warnings and worse go to stderr, apart from the figures
    // on stdout.
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs the event loop until the condition holds, so that signals queued from other threads reach
// the GUI thread. There is no time limit: a condition that no event can make true hangs the
// program.
template<typename Pred>
void spin(Pred done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication is constructed, which picks the platform plugin then. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    std::uint32_t entries = 1000000;
    std::string query = "img";
    QString index;
    int runs = 10;
    // Arguments are read in pairs of name and value. An unknown name is skipped with its value,
    // and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--entries"))
            entries = std::uint32_t(std::stoul(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--query"))
            query = argv[i + 1];
        else if (!std::strcmp(argv[i], "--index"))
            index = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    seek::Database db;
    if (index.isEmpty()) {
        benchdata::fillSyntheticCatalogue(db, entries);
    } else {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        QString error;
        if (!db.load(index, &error)) {
            std::fprintf(stderr, "bench_result_model: %s: %s\n", qPrintable(index), qPrintable(error));
            return 1;
        }
    }
    {
        // The block gives the mutex back before the search index is asked for. Both steps come
        // before queryStart, so their cost stays out of query_ms.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        db.ensureFrnMaps();
    }
    db.tryEnsureSearchIndex(true);
    // Timed once, not per run, and with the parsing of the query text included.
    const auto queryStart = Clock::now();
    seek::SearchOptions options;
    options.limit = 200000;
    const seek::SearchResult found = seek::QueryEngine::runExclusive(db, seek::parseQuery(query), options);
    const double queryMs = msSince(queryStart);
    const std::size_t live = db.records.size() - db.tombstones;
    std::printf("# %zu entries, %zu folders, query \"%s\": %zu rows (%.1f ms)\n", live, db.folders.size(),
                query.c_str(), found.ids.size(), queryMs);

    // The ids are copied once, outside all timings; each run hands the model this same shared
    // result.
    auto result = std::make_shared<SearchResultData>();
    result->mode = SearchResultData::IdList;
    result->ids = std::make_shared<FileIdList>(found.ids);
    result->totalCount = found.ids.size();
    result->catalogEpoch = found.epoch;
    const int rows = int(found.ids.size());
    QVector<int> allRows(rows);
    for (int row = 0; row < rows; ++row)
        allRows[row] = row;

    SearchResultModel model;
    model.setCatalogue(&db);
    std::vector<double> firstScreen, counts, paths, sortPath;
    for (int run = 0; run < runs; ++run) {
        int counted = 0;
        // Connected before setResults, so a signal sent from within that call is counted too. The
        // lambda refers to a counter of this run alone, hence the disconnect further down.
        const QMetaObject::Connection countWatch =
            QObject::connect(&model, &SearchResultModel::categoryCountsChanged, [&counted] { ++counted; });
        auto start = Clock::now();
        model.setResults(result);
        // What a table shows for its first 20 rows: every text, the tool tip and the icon.
        for (int row = 0; row < std::min(rows, 20); ++row) {
            for (int column = 1; column <= 4; ++column)
                model.index(row, column).data(Qt::DisplayRole);
            model.index(row, 1).data(Qt::ToolTipRole);
            model.index(row, 1).data(Qt::DecorationRole);
        }
        firstScreen.push_back(msSince(start));
        // Off the GUI thread from 20,000 rows on: the total first, the counts second.
        const int wanted =
            rows >= SearchResultModel::CountOffThreadRows && rows <= SearchResultModel::MaxCountedRows ? 2 : 1;
        spin([&] { return counted >= wanted; });
        // The clock was not restarted, so this time contains the first screen as well.
        counts.push_back(msSince(start));
        QObject::disconnect(countWatch);

        start = Clock::now();
        const QStringList texts = model.pathsForRows(allRows);
        paths.push_back(msSince(start));
        // A list of the wrong length ends the program before any figure is printed.
        if (texts.size() != rows)
            return 1;

        bool sorted = false;
        const QMetaObject::Connection sortWatch =
            QObject::connect(&model, &SearchResultModel::sortFinished, [&sorted] { sorted = true; });
        // The sort reports its end by signal. If that comes before sort returns, the flag is
        // already set and spin returns at once.
        start = Clock::now();
        model.sort(SearchResultModel::ColumnPath, Qt::AscendingOrder);
        spin([&] { return sorted; });
        sortPath.push_back(msSince(start));
        QObject::disconnect(sortWatch);
    }

    // For comparison: one row at a time, and the engine's resolver.
    auto start = Clock::now();
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        std::size_t bytes = 0;
        for (std::uint32_t id : found.ids)
            bytes += db.recordPath(id).size();
        // The sum makes use of each path; a total of zero, as from an empty result, counts as
        // failure.
        if (bytes == 0)
            return 1;
    }
    const double perRowMs = msSince(start);
    std::vector<double> texts;
    for (int run = 0; run < runs; ++run) {
        start = Clock::now();
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // A new cache in each run, so no folder resolved earlier shortens a later run. Its
        // construction and the wait for the mutex are in the time.
        seek::FolderPathCache folders(&db);
        const QVector<QString> made = seek::recordPathTexts(folders, found.ids.data(), found.ids.size());
        texts.push_back(msSince(start));
        if (made.size() != rows)
            return 1;
    }
    std::vector<double> resolver;
    for (int run = 0; run < runs; ++run) {
        start = Clock::now();
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        // Also new in each run, but asked for one path at a time, and only the lengths are kept.
        seek::PathResolver paths(&db);
        std::size_t bytes = 0;
        for (std::uint32_t id : found.ids)
            bytes += paths.fullPath(id).size();
        resolver.push_back(msSince(start));
        if (bytes == 0)
            return 1;
    }

    figure("rows", rows, "count");
    figure("query_ms", queryMs, "ms");
    figure("first_screen_ms_p50", percentile(firstScreen, 0.5), "ms");
    // With the default 10 runs p95 is index 9, the slowest run; with 20 runs it is index 18, the
    // second slowest.
    figure("first_screen_ms_p95", percentile(firstScreen, 0.95), "ms");
    figure("category_counts_ms_p50", percentile(counts, 0.5), "ms");
    figure("all_paths_ms_min", percentile(paths, 0.0), "ms");
    figure("all_paths_ms_p50", percentile(paths, 0.5), "ms");
    figure("all_paths_ms_p95", percentile(paths, 0.95), "ms");
    figure("engine_path_texts_ms_min", percentile(texts, 0.0), "ms");
    figure("engine_path_texts_ms_p50", percentile(texts, 0.5), "ms");
    // A single measurement, unlike the figures around it.
    figure("paths_one_row_at_a_time_ms", perRowMs, "ms");
    figure("engine_resolver_paths_ms_min", percentile(resolver, 0.0), "ms");
    figure("engine_resolver_paths_ms_p50", percentile(resolver, 0.5), "ms");
    figure("sort_by_path_ms_p50", percentile(sortPath, 0.5), "ms");
    return 0;
}
