// seek_cli: drives the search engine as a whole over given folders, so that
// it can be measured against other file-name search programs.
//
//   seek_cli build --install DIR [--runs N] ROOT...
//       Builds the index of the folders from scratch through the index
//       service and saves it to DIR/data/searchIndex.db, N times (5), in
//       turns with a plain walk of the same folders as the limit.
//   seek_cli start --install DIR --query TEXT [--probe-ms MS] ROOT...
//       Cold start from the saved index through the service (load, journal
//       check, folder map, name order) to the first answer. Then the record
//       map and the refresh that follow the ready signal: a probe thread
//       answers the query every 50 ms, first for MS (2000) without the
//       refresh, then while the refresh runs; the refresh's CPU seconds
//       (the process's less the probe's), wall time and peak resident set
//       (counted from the ready signal on) are printed beside the probe's
//       p95 in both phases.
//       With --no-probe no query runs meanwhile and the refresh's CPU seconds
//       are the whole process's (the refresh may use the query engine's
//       threads, which the probe's share would otherwise hide). With
//       --no-refresh it ends after the first answer.
//   --inotify makes the journal follow the folders with inotify, as for a
//   user without fanotify.
//   seek_cli query --install DIR [--runs N] [--writer FOLDER] [--queries FILE] ROOT...
//       Loads the index through the service, starts the change monitors and
//       answers every query of FILE (lines "class<TAB>query") N times,
//       printing the matching paths to /dev/null. With --writer, a thread
//       creates and renames files in FOLDER meanwhile; --min-ms makes every
//       query class run at least that long (so that the monitors poll), and
//       --gap-ms waits between queries as the view's debounce does.
//   seek_cli watch --install DIR ROOT...
//       Builds, starts the monitors, creates a file in the first folder and
//       waits until a query finds it (exit code 1 when not within one poll).
//
// Every command ends its output with "figure <name> <value> <unit>" lines.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "search/engine/Database.h"
#include "search/engine/FolderPathCache.h"
#include "search/engine/IndexService.h"
#include "search/engine/NameOrderFile.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/RecordPaths.h"
#include "search/engine/SystemIndexVolumes.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

bool g_verbose = false;

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_verbose || (type != QtDebugMsg && type != QtInfoMsg))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A "<field>: <n> kB" line of /proc/self/status, bytes.
double statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr) * 1024.0;
    }
    return 0;
}

// Peak resident set of this process (VmHWM), bytes.
double peakRssBytes()
{
    return statusBytes("VmHWM");
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t k = size_t(std::max(0.0, double(v.size()) * p - 1e-9));
    return v[std::min(k, v.size() - 1)];
}

struct Options
{
    std::string command;
    QString install;
    QStringList roots;
    std::string query;
    std::string queriesFile;
    std::string writerFolder;
    int runs = 0;  // 0: the command's own (query 20, build 5)
    int minMs = 0; // each query class runs at least this long
    int gapMs = 0; // pause between two queries, as between keystrokes
    int probeMs = 2000;
    bool probe = true;   // --no-probe: the refresh alone, its CPU the whole process's
    bool refresh = true; // --no-refresh: stop once the first answer is measured
};

int usage()
{
    std::fprintf(
        stderr,
        "usage: seek_cli build|start|query|watch --install DIR [--query TEXT] [--queries FILE] "
        "[--runs N] [--min-ms MS] [--gap-ms MS] [--writer FOLDER] [--probe-ms MS] [--no-probe] [--no-refresh] "
        "[--inotify] "
        "[--verbose] ROOT...\n");
    return 2;
}

bool parse(int argc, char **argv, Options &o)
{
    if (argc < 2)
        return false;
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--install" && value(v))
            o.install = QString::fromLocal8Bit(v.c_str());
        else if (a == "--query" && value(v))
            o.query = v;
        else if (a == "--queries" && value(v))
            o.queriesFile = v;
        else if (a == "--writer" && value(v))
            o.writerFolder = v;
        else if (a == "--runs" && value(v))
            o.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--gap-ms" && value(v))
            o.gapMs = std::max(0, std::atoi(v.c_str()));
        else if (a == "--min-ms" && value(v))
            o.minMs = std::max(0, std::atoi(v.c_str()));
        else if (a == "--probe-ms" && value(v))
            o.probeMs = std::max(100, std::atoi(v.c_str()));
        else if (a == "--no-probe")
            o.probe = false;
        else if (a == "--no-refresh")
            o.refresh = false;
        else if (a == "--inotify")
            platform::setDefaultJournalMode(platform::JournalMode::Inotify);
        else if (a == "--verbose")
            g_verbose = true;
        else if (!a.empty() && a[0] != '-')
            o.roots << QString::fromLocal8Bit(a.c_str());
        else
            return false;
    }
    return !o.install.isEmpty();
}

// The service over the given folders, with its own catalogue.
struct Engine
{
    seek::Database db;
    IndexService service;
    bool ok = false;
    QString message;
    Clock::time_point created = Clock::now();

    explicit Engine(const QStringList &roots)
        : service(&db, std::make_unique<seek::SystemIndexVolumes>(roots))
    {
        QObject::connect(&service, &IndexService::indexReady, [this](bool success, const QString &text) {
            ok = success;
            message = text;
        });
        QObject::connect(&service, &IndexService::statusChanged, [this](const QString &text) {
            if (g_verbose)
                std::fprintf(stderr, "[status] %8.1f ms %s\n", msSince(created), qPrintable(text));
        });
    }

    bool ensure()
    {
        service.ensureIndex();
        if (!ok)
            std::fprintf(stderr, "seek_cli: %s\n", qPrintable(message));
        else if (!message.isEmpty())
            std::fprintf(stderr, "seek_cli: warning: %s\n", qPrintable(message));
        return ok;
    }

    std::uint32_t live()
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        return std::uint32_t(db.records.size() - db.tombstones);
    }
};

// Answers one query the way the search worker does (monitors paused), and
// optionally writes every matching path to `sink`.
size_t answer(Engine &engine, const std::string &text, std::FILE *sink)
{
    engine.service.pauseMonitors();
    seek::SearchOptions options;
    const seek::SearchResult r = seek::QueryEngine::runExclusive(engine.db, seek::parseQuery(text), options);
    engine.service.resumeMonitors();
    if (sink) {
        // The paths are made as the result views make them: in bulk, each
        // folder resolved once, on the scan pool's threads.
        QVector<QString> paths;
        {
            std::lock_guard<std::mutex> lock(engine.db.catalogueMutex);
            seek::FolderPathCache folders(&engine.db);
            paths = seek::recordPathTexts(folders, r.ids.data(), r.ids.size());
        }
        for (const QString &text : paths) {
            if (text.isEmpty())
                continue;
            const QByteArray path = QFile::encodeName(text);
            std::fwrite(path.constData(), 1, std::size_t(path.size()), sink);
            std::fputc('\n', sink);
        }
    }
    return r.ids.size();
}

// The machine's limit of a build: the platform walk with metadata of the
// same folders, on one thread per processor as the build walks, without
// following changes. Returns the milliseconds, or a negative value.
double walkOnce(const QStringList &roots, std::uint64_t *entries)
{
    const auto start = Clock::now();
    std::uint64_t count = 0;
    for (const QString &root : roots) {
        auto volume = platform::openVolume(root, platform::JournalMode::Inotify);
        if (!volume)
            return -1;
        platform::EnumerateOptions options;
        options.watch = false;
        if (!volume->enumerate(
                options, [&count](const platform::VolumeEntry *, std::size_t n) { count += n; }, nullptr))
            return -1;
    }
    *entries = count;
    return msSince(start);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int commandBuild(const Options &o)
{
    if (o.roots.isEmpty())
        return usage();
    // Builds and walks in turns, after one walk that warms the caches, so
    // that the ratio of their medians holds on a busy machine.
    std::uint64_t walked = 0;
    if (walkOnce(o.roots, &walked) < 0) {
        std::fprintf(stderr, "seek_cli: cannot walk the folders\n");
        return 1;
    }
    std::vector<double> buildMs, walkMs;
    std::uint32_t entries = 0;
    std::size_t bytes = 0;
    QString indexPath;
    for (int run = 0; run < (o.runs ? o.runs : 5); ++run) {
        const double walk = walkOnce(o.roots, &walked);
        if (walk < 0)
            return 1;
        walkMs.push_back(walk);
        Engine engine(o.roots);
        indexPath = engine.service.processIndexFilePath();
        QFile::remove(indexPath);
        QFile::remove(seek::nameOrderFilePath(indexPath));
        const auto start = Clock::now();
        if (!engine.ensure())
            return 1;
        buildMs.push_back(msSince(start));
        entries = engine.live();
        std::lock_guard<std::mutex> lock(engine.db.catalogueMutex);
        bytes = engine.db.memoryUsage().total();
    }
    const double peak = peakRssBytes();
    std::printf("# %u entries in %s (%llu walked); medians of %zu builds and walks in turns\n", entries,
                qPrintable(indexPath), static_cast<unsigned long long>(walked), buildMs.size());
    figure("build_s", median(buildMs) / 1000.0, "s");
    figure("build_limit_walk_s", median(walkMs) / 1000.0, "s");
    figure("build_ratio", median(buildMs) / std::max(0.001, median(walkMs)), "x");
    figure("entries", entries, "count");
    figure("catalogue_bytes_per_entry", entries ? double(bytes) / entries : 0, "B");
    figure("peak_rss_mb", peak / 1048576.0, "MB");
    figure("peak_rss_bytes_per_entry", entries ? peak / entries : 0, "B");
    return 0;
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A user typing while the engine works: one query every 50 ms on a thread of
// its own, until told to stop; keeps the latencies and its own CPU time.
class QueryProbe
{
public:
    QueryProbe(Engine &engine, std::string query)
        : m_engine(engine)
        , m_query(std::move(query))
    {
        m_thread = std::thread([this] {
            const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            while (!m_stop.load()) {
                const auto t = Clock::now();
                answer(m_engine, m_query, nullptr);
                m_latencies.push_back(msSince(t));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            m_cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        });
    }
    // Stops the probe; its latencies and CPU seconds are then final.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    ~QueryProbe() { stop(); }
    const std::vector<double> &latencies() const { return m_latencies; }
    double cpu() const { return m_cpu; }

private:
    Engine &m_engine;
    std::string m_query;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<double> m_latencies;
    double m_cpu = 0;
};

// CPU seconds of every thread of this process but the main one, by thread id.
std::map<int, double> otherThreadsCpu()
{
    std::map<int, double> out;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const QString &entry :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int tid = entry.toInt();
        if (tid == ::getpid())
            continue;
        std::ifstream stat("/proc/self/task/" + entry.toStdString() + "/stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the command name, which ends with the last ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::string field;
        for (std::size_t i = close + 2; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field.push_back(line[i]);
            }
        }
        // utime and stime are fields 14 and 15 of the line, 12 and 13 here.
        if (fields.size() > 13)
            out[tid] = (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / tick;
    }
    return out;
}

// Resets the peak resident set (VmHWM) to the resident set now.
void resetPeakRss()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

int commandStart(const Options &o)
{
    if (o.roots.isEmpty())
        return usage();
    const auto start = Clock::now();
    Engine engine(o.roots);
    if (!QFile::exists(engine.service.processIndexFilePath())) {
        std::fprintf(stderr, "seek_cli: no saved index at %s (run build first)\n",
                     qPrintable(engine.service.processIndexFilePath()));
        return 1;
    }
    // Load, catch-up check, folder map and name order, as the program does
    // before it answers; the record map and the volumes that must be read
    // again come after.
    if (!engine.ensure())
        return 1;
    const double readyMs = msSince(start);
    const size_t hits = answer(engine, o.query.empty() ? "report" : o.query, nullptr);
    const double firstMs = msSince(start);
    std::size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(engine.db.catalogueMutex);
        bytes = engine.db.memoryUsage().total();
    }
    const std::uint32_t entries = engine.live();
    const double residentNow = statusBytes("VmRSS");
    std::printf("# %u entries, first answer %zu hits\n", entries, hits);
    figure("cold_ready_ms", readyMs, "ms");
    figure("cold_first_query_ms", firstMs - readyMs, "ms");
    figure("cold_start_ms", firstMs, "ms");
    // The catalogue as a start from the saved index leaves it, and the
    // process's peak resident set beside what stays resident once it answers.
    figure("cold_catalogue_bytes_per_entry", entries ? double(bytes) / entries : 0, "B");
    figure("cold_peak_rss_mb", peakRssBytes() / 1048576.0, "MB");
    figure("cold_rss_mb", residentNow / 1048576.0, "MB");
    figure("cold_peak_rss_ratio", residentNow > 0 ? peakRssBytes() / residentNow : 0, "x");
    if (!o.refresh)
        return 0;

    // The same probe without and with the refresh that the ready signal
    // queued (it runs from the event loop, as on the index thread).
    const std::string probeQuery = o.query.empty() ? "report" : o.query;
    const std::string pending = engine.service.pendingLetters();
    if (o.probe) {
        QueryProbe idle(engine, probeQuery);
        std::this_thread::sleep_for(std::chrono::milliseconds(o.probeMs));
        idle.stop();
        std::printf("# probe without refresh: %zu queries\n", idle.latencies().size());
        figure("no_refresh_query_p95_ms", percentile(idle.latencies(), 0.95), "ms");
        figure("no_refresh_query_p50_ms", percentile(idle.latencies(), 0.5), "ms");
    }
    resetPeakRss();
    const double rssBefore = statusBytes("VmRSS");
    // The threads that run already (the query engine's scan threads among
    // them) work for the probe; what the refresh starts ends with it.
    const std::map<int, double> threadsBefore = otherThreadsCpu();
    const double processCpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto refreshStart = Clock::now();
    std::unique_ptr<QueryProbe> busy;
    if (o.probe)
        busy = std::make_unique<QueryProbe>(engine, probeQuery);
    // Done once no volume waits for a read and the service follows the
    // volumes again (its monitors run, or none can).
    const auto refreshDone = [&] {
        return engine.service.pendingLetters().empty() && engine.service.monitorCount() > 0;
    };
    while (!refreshDone() && msSince(refreshStart) < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double refreshWall = msSince(refreshStart) / 1000.0;
    double probeCpu = 0;
    if (busy) {
        busy->stop();
        probeCpu = busy->cpu();
        for (const auto &thread : otherThreadsCpu()) {
            const auto before = threadsBefore.find(thread.first);
            if (before != threadsBefore.end())
                probeCpu += thread.second - before->second;
        }
    }
    const double refreshCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuStart - probeCpu;
    std::printf("# refresh of \"%s\": %zu probe queries, %u entries after\n", pending.c_str(),
                busy ? busy->latencies().size() : 0, engine.live());
    figure("refresh_cpu_s", refreshCpu, "s");
    figure("refresh_probe_cpu_s", probeCpu, "s");
    figure("refresh_wall_s", refreshWall, "s");
    figure("refresh_peak_rss_mb", peakRssBytes() / 1048576.0, "MB");
    figure("refresh_rss_before_mb", rssBefore / 1048576.0, "MB");
    if (busy) {
        figure("refresh_query_p95_ms", percentile(busy->latencies(), 0.95), "ms");
        figure("refresh_query_p50_ms", percentile(busy->latencies(), 0.5), "ms");
    }
    engine.service.stopMonitors();
    return 0;
}

// Creates and renames files in `folder` until told to stop.
class Writer
{
public:
    explicit Writer(const std::string &folder)
        : m_folder(folder)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Writer()
    {
        m_stop = true;
        m_thread.join();
    }
    std::uint64_t changes() const { return m_changes.load(); }

private:
    void run()
    {
        std::uint64_t i = 0;
        while (!m_stop.load()) {
            const std::string a = m_folder + "/stream_" + std::to_string(i) + ".tmp";
            if (std::FILE *f = std::fopen(a.c_str(), "w")) {
                std::fputs("x", f);
                std::fclose(f);
                ++m_changes;
            }
            if (i % 2 == 1) {
                const std::string previous = m_folder + "/stream_" + std::to_string(i - 1) + ".tmp";
                const std::string renamed = m_folder + "/renamed_" + std::to_string(i - 1) + ".txt";
                if (std::rename(previous.c_str(), renamed.c_str()) == 0)
                    ++m_changes;
            }
            ++i;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string m_folder;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_changes{0};
};

std::vector<std::pair<std::string, std::string>> readQueries(const Options &o)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!o.queriesFile.empty()) {
        std::ifstream in(o.queriesFile);
        std::string line;
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
    } else if (!o.query.empty()) {
        out.emplace_back("query", o.query);
    }
    return out;
}

int commandQuery(const Options &o)
{
    const auto queries = readQueries(o);
    if (queries.empty() || o.roots.isEmpty())
        return usage();
    Engine engine(o.roots);
    const auto start = Clock::now();
    if (!engine.ensure())
        return 1;
    std::printf("# ready from the saved index in %.0f ms, %u entries\n", msSince(start), engine.live());
    engine.service.startBackgroundMonitor();
    QCoreApplication::processEvents();

    std::FILE *sink = std::fopen("/dev/null", "w");
    std::unique_ptr<Writer> writer;
    if (!o.writerFolder.empty()) {
        QDir().mkpath(QString::fromLocal8Bit(o.writerFolder.c_str()));
        writer = std::make_unique<Writer>(o.writerFolder);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const char *suffix = writer ? "_live" : "";
    const std::uint32_t entriesBefore = engine.live();
    for (const auto &q : queries) {
        size_t hits = answer(engine, q.second, sink); // warm-up (buckets, caches)
        std::vector<double> plain, printed;
        const auto classStart = Clock::now();
        for (int run = 0; run < (o.runs ? o.runs : 20) || msSince(classStart) < o.minMs; ++run) {
            if (o.gapMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(o.gapMs));
            QCoreApplication::processEvents();
            auto t = Clock::now();
            hits = answer(engine, q.second, nullptr);
            plain.push_back(msSince(t));
            QCoreApplication::processEvents();
            t = Clock::now();
            answer(engine, q.second, sink);
            printed.push_back(msSince(t));
        }
        std::printf("# %s \"%s\": %zu hits\n", q.first.c_str(), q.second.c_str(), hits);
        figure((q.first + "_p95_ms" + suffix).c_str(), percentile(plain, 0.95), "ms");
        figure((q.first + "_printed_p95_ms" + suffix).c_str(), percentile(printed, 0.95), "ms");
        figure((q.first + "_printed_p50_ms" + suffix).c_str(), percentile(printed, 0.5), "ms");
    }
    if (writer) {
        figure("writer_changes", double(writer->changes()), "count");
        writer.reset();
        figure("entries_added_while_measuring", double(engine.live()) - double(entriesBefore), "count");
    }
    std::fclose(sink);
    engine.service.stopMonitors();
    figure("query_peak_rss_mb", peakRssBytes() / 1048576.0, "MB");
    return 0;
}

int commandWatch(const Options &o)
{
    if (o.roots.isEmpty())
        return usage();
    Engine engine(o.roots);
    QFile::remove(engine.service.processIndexFilePath());
    if (!engine.ensure())
        return 1;
    engine.service.startBackgroundMonitor();
    QCoreApplication::processEvents();

    const std::string name = "seek_cli_fresh_" + std::to_string(::getpid()) + ".txt";
    const QString path = QDir(o.roots.first()).filePath(QString::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("new");
    file.close();
    const auto start = Clock::now();
    const double limitMs = 5000 + 2000; // one poll interval and slack
    bool found = false;
    while (msSince(start) < limitMs) {
        QCoreApplication::processEvents();
        if (answer(engine, name, nullptr) > 0) {
            found = true;
            break;
        }
        // A user types now and then; a query every few milliseconds would
        // keep the monitors paused for good.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const double foundMs = msSince(start);
    QFile::remove(path);
    engine.service.stopMonitors();
    std::printf("# %s %s\n", name.c_str(), found ? "found" : "not found within one poll");
    figure("new_file_found_ms", found ? foundMs : -1, "ms");
    return found ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    Options o;
    if (!parse(argc, argv, o))
        return usage();
    qputenv("NORVO_INSTALL_DIR", QFile::encodeName(QFileInfo(o.install).absoluteFilePath()));
    if (o.command == "build")
        return commandBuild(o);
    if (o.command == "start")
        return commandStart(o);
    if (o.command == "query")
        return commandQuery(o);
    if (o.command == "watch")
        return commandWatch(o);
    return usage();
}
