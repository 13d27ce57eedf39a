// Cold start of the search engine: a saved index of N synthetic entries
// (1,000,000 by default, the entries of bench_catalog) is loaded by a fresh
// process, which makes its name order usable and answers one query: once
// with the name-order file beside the index, once without it. Beside them,
// as the machine's limit, a fresh process reads the same files and does
// nothing else. Both run in turns, several times, and the medians are
// printed, so that the ratio holds on a busy machine.
//
//   bench_coldstart [--entries N] [--runs R] [--query TEXT]
//
// Output ends with "figure <name> <value> <unit>" lines.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/common/SyntheticEntries.h"
#include "search/engine/Database.h"
#include "search/engine/NameOrderFile.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The child's work; prints the milliseconds from its start to the answer.
int childLoad(const char *path, const char *query)
{
    const auto start = Clock::now();
    seek::Database db;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        QString error;
        if (!db.load(QString::fromLocal8Bit(path), &error)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    const auto loaded = Clock::now();
    db.tryEnsureSearchIndex(true);
    const auto ordered = Clock::now();
    const seek::SearchResult r = seek::QueryEngine::runExclusive(db, seek::parseQuery(query), {});
    const auto answered = Clock::now();
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    std::printf("%.3f %zu %.3f %.3f %.3f\n", ms(start, answered), r.ids.size(), ms(start, loaded),
                ms(loaded, ordered), ms(ordered, answered));
    return 0;
}

int childRead(int count, char **paths)
{
    const auto start = Clock::now();
    std::vector<char> buffer(1 << 20);
    qint64 total = 0, got = 0;
    for (int i = 0; i < count; ++i) {
        QFile f(QString::fromLocal8Bit(paths[i]));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        while ((got = f.read(buffer.data(), qint64(buffer.size()))) > 0)
            total += got;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%.3f %lld\n", ms, static_cast<long long>(total));
    return 0;
}

// Runs this program again with `arguments`; the child's first number, the
// wall time of the whole child (process start included) in `wallMs`.
bool runChild(const QStringList &arguments, double *childMs, double *wallMs, std::string *rest)
{
    QProcess child;
    const auto start = Clock::now();
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return false;
    *wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const QByteArray out = child.readAllStandardOutput().trimmed();
    const int space = out.indexOf(' ');
    *childMs = out.left(space).toDouble();
    *rest = out.mid(space + 1).toStdString();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    if (argc >= 3 && !std::strcmp(argv[1], "--child-load"))
        return childLoad(argv[2], argc >= 4 ? argv[3] : "report");
    if (argc >= 3 && !std::strcmp(argv[1], "--child-read"))
        return childRead(argc - 2, argv + 2);

    QCoreApplication app(argc, argv);
    std::uint32_t entries = 1000000;
    int runs = 7;
    std::string query = "report";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            entries = std::uint32_t(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--query") && i + 1 < argc)
            query = argv[++i];
    }
    // The same index twice: once with the name-order file that the program
    // writes beside it once its order is sorted (every start after the
    // first), once without it (the first start after an older version wrote
    // the index), which sorts at load.
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("sorted"));
    QDir(folder.path()).mkdir(QStringLiteral("plain"));
    const QString path = folder.filePath(QStringLiteral("sorted/searchIndex.db"));
    const QString plainPath = folder.filePath(QStringLiteral("plain/searchIndex.db"));
    {
        seek::Database db;
        benchdata::fillSyntheticCatalogue(db, entries);
        if (!db.save(plainPath, false) || !db.tryEnsureSearchIndex(true) || !db.save(path, false)
            || !QFile::exists(seek::nameOrderFilePath(path))) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    struct Start
    {
        std::vector<double> total, wall, load, order, query;
        std::string hits;
    };
    auto loadOnce = [&query](const QString &index, Start *s) {
        double child = 0, wall = 0;
        std::string rest;
        if (!runChild({QStringLiteral("--child-load"), index, QString::fromStdString(query)}, &child, &wall,
                      &rest))
            return false;
        const QStringList phases = QString::fromStdString(rest).split(QLatin1Char(' '));
        if (phases.size() != 4)
            return false;
        s->hits = phases[0].toStdString();
        s->load.push_back(phases[1].toDouble());
        s->order.push_back(phases[2].toDouble());
        s->query.push_back(phases[3].toDouble());
        s->total.push_back(child);
        s->wall.push_back(wall);
        return true;
    };
    Start sorted, plain;
    std::vector<double> readMs, readWallMs;
    for (int run = 0; run < runs; ++run) {
        double child = 0, wall = 0;
        std::string rest;
        if (!runChild({QStringLiteral("--child-read"), path, seek::nameOrderFilePath(path)}, &child, &wall, &rest))
            return 1;
        readMs.push_back(child);
        readWallMs.push_back(wall);
        if (!loadOnce(path, &sorted) || !loadOnce(plainPath, &plain))
            return 1;
    }
    if (sorted.hits != plain.hits) {
        std::fprintf(stderr, "answers differ: %s with the order file, %s without\n", sorted.hits.c_str(),
                     plain.hits.c_str());
        return 1;
    }
    std::printf("# %u entries, index file %lld bytes, order file %lld bytes, query \"%s\" answers %s ids; "
                "medians of %d fresh processes each\n",
                entries, static_cast<long long>(QFile(path).size()),
                static_cast<long long>(QFile(seek::nameOrderFilePath(path)).size()), query.c_str(),
                sorted.hits.c_str(), runs);
    auto print = [](const char *prefix, const Start &s) {
        std::printf("figure %s_ms %.1f ms\n", prefix, median(s.total));
        std::printf("figure %s_load_ms %.1f ms\n", prefix, median(s.load));
        std::printf("figure %s_name_order_ms %.1f ms\n", prefix, median(s.order));
        std::printf("figure %s_query_ms %.1f ms\n", prefix, median(s.query));
        std::printf("figure %s_process_ms %.1f ms\n", prefix, median(s.wall));
    };
    print("cold_start", sorted);
    print("cold_start_unsorted", plain);
    std::printf("figure cold_start_limit_read_ms %.1f ms\n", median(readMs));
    std::printf("figure cold_start_limit_read_process_ms %.1f ms\n", median(readWallMs));
    std::printf("figure cold_start_ratio %.2f x\n", median(sorted.total) / std::max(0.001, median(readMs)));
    std::printf("figure cold_start_unsorted_ratio %.2f x\n",
                median(plain.total) / std::max(0.001, median(readMs)));
    return 0;
}
