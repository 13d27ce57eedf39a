// Background cost of keeping a large catalogue current while files come and
// go, as on a machine that builds software: the index service reads a volume
// of N entries (1,000,000 and 10,000,000 by default), follows its change
// journal with its monitors and runs its idle maintenance, while a writer
// adds 200 creates and 200 deletes a second to the journal for 60 s while
// nobody searches. A probe runs four queries a second for 20 s before the
// churn and for 20 s beside it, to see whether the answers slow down.
//
// The volume is a scripted one behind the volume layer's opener, so that
// the figures are the engine's: the journal, monitors, compaction and name
// order, without the kernel's notification cost.
//
// The cost is the CPU time of the process (all threads, user + system),
// less what the writer spent itself, over the wall time of the quiet 60 s:
// on a shared, loaded machine CPU time is what the work costs, where wall
// time would count the waits for a core. (The probe's scans run on threads
// of their own, so its phase is not part of the cost.)
//
//   bench_churn [--entries N[,N...]] [--seconds S] [--rate R]
//
// Output ends with "figure <name> <value> <unit>" lines.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include "bench/common/SyntheticEntries.h"
#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/SystemIndexVolumes.h"

namespace {

using Clock = std::chrono::steady_clock;

bool g_verbose = false;
constexpr int ProbeSeconds = 20;

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_verbose || (type != QtDebugMsg && type != QtInfoMsg))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t k = size_t(std::max(0.0, double(v.size()) * 0.95 - 1e-9));
    return v[std::min(k, v.size() - 1)];
}

// The volume: N synthetic entries (one in twelve a folder) and a journal the
// writer appends to.
struct ChurnScript
{
    std::uint32_t entries = 0;
    std::mutex mutex;
    std::deque<platform::JournalEntry> journal; // entries from `lowest` on
    std::uint64_t lowest = 1;
    std::uint64_t next = 1;
    std::vector<std::uint64_t> folderFrns; // every folder the walk gave, root first
    std::vector<std::uint64_t> fileFrns;   // files of the walk, for the first deletes
    std::vector<std::uint64_t> fileParents;
    std::vector<std::string> fileNames;

    void append(platform::JournalEntry e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        e.usn = next++;
        journal.push_back(std::move(e));
    }
};

class ChurnVolume : public platform::VolumeHandle
{
public:
    ChurnVolume(QString root, ChurnScript *script)
        : m_root(std::move(root))
        , m_s(script)
    {}
    QString rootPath() const override { return m_root; }
    std::uint32_t serial() const override { return 0xC0FFEE; }
    bool queryJournal(platform::JournalData *data, int *) override
    {
        std::lock_guard<std::mutex> lock(m_s->mutex);
        *data = {0x5EED, 1, m_s->next, m_s->lowest};
        return true;
    }
    bool readJournal(std::uint64_t start, std::uint64_t, std::size_t max, std::vector<platform::JournalEntry> *out,
                     std::uint64_t *next, int *error) override
    {
        out->clear();
        std::lock_guard<std::mutex> lock(m_s->mutex);
        if (start < m_s->lowest) {
            *error = platform::JournalEntryDeleted;
            return false;
        }
        // What was read once is not asked for again: the writer's list stays short.
        while (!m_s->journal.empty() && m_s->journal.front().usn < start) {
            m_s->journal.pop_front();
            m_s->lowest = m_s->journal.empty() ? m_s->next : m_s->journal.front().usn;
        }
        for (const platform::JournalEntry &e : m_s->journal) {
            if (out->size() >= max)
                break;
            if (e.usn >= start)
                out->push_back(e);
        }
        *next = out->empty() ? std::max(start, m_s->next) : out->back().usn + 1;
        return true;
    }
    bool enumerate(const platform::EnumerateOptions &, const platform::VolumeEntrySink &sink, int *) override
    {
        benchdata::SyntheticNames names(20261219);
        platform::VolumeEntry root;
        root.frn = root.parentFrn = platform::RootFrn;
        root.name = "";
        root.directory = true;
        sink(&root, 1);
        m_s->folderFrns = {platform::RootFrn};
        std::uint64_t inode = 1000;
        std::vector<platform::VolumeEntry> batch;
        std::vector<std::string> held;
        batch.reserve(1024);
        held.reserve(1024);
        auto flush = [&] {
            for (std::size_t i = 0; i < batch.size(); ++i)
                batch[i].name = held[i].data();
            sink(batch.data(), batch.size());
            batch.clear();
            held.clear();
        };
        for (std::uint32_t made = 0; made < m_s->entries; ++made) {
            platform::VolumeEntry e;
            e.frn = ++inode;
            e.parentFrn = m_s->folderFrns[names.next() % m_s->folderFrns.size()];
            e.metadata.valid = true;
            e.metadata.mtime = 1500000000 + names.next() % 200000000;
            if (names.next() % 12 == 0) {
                held.push_back(names.folderName());
                e.directory = true;
                m_s->folderFrns.push_back(e.frn);
            } else {
                held.push_back(names.fileName());
                e.metadata.size = names.next() % 10000000;
                if (m_s->fileFrns.size() < 100000) {
                    m_s->fileFrns.push_back(e.frn);
                    m_s->fileParents.push_back(e.parentFrn);
                    m_s->fileNames.push_back(held.back());
                }
            }
            e.nameLength = std::uint32_t(held.back().size());
            batch.push_back(e);
            if (batch.size() == 1024)
                flush();
        }
        flush();
        return true;
    }
    bool readMetadata(const std::string &, std::uint64_t, platform::FileMetadata *) override { return false; }

private:
    QString m_root;
    ChurnScript *m_s;
};

struct RunFigures
{
    double cpuPercent = 0;
    double p95Before = 0;
    double p95During = 0;
    std::uint64_t renumberings = 0;
    std::size_t liveEnd = 0;
    double noiseLoad = 0;
    double mainThreadCpu = 0; // the index service's thread: idle maintenance
};

const std::vector<std::string> &probeQueries()
{
    static const std::vector<std::string> queries = {
        "report", "IMG_2023", "*.pdf", "ext:cpp", "notes draft", "会议", "summary | invoice", "regex:^lib.*\\.so"};
    return queries;
}

double runProbe(seek::Database &db, std::size_t index)
{
    const auto &queries = probeQueries();
    const auto start = Clock::now();
    seek::QueryEngine::runExclusive(db, seek::parseQuery(queries[index % queries.size()]), {});
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

RunFigures runOnce(std::uint32_t entries, int seconds, int rate)
{
    RunFigures figures;
    ChurnScript script;
    script.entries = entries;
    platform::setVolumeOpener([&script](const QString &root, platform::JournalMode, int *) {
        return std::unique_ptr<platform::VolumeHandle>(new ChurnVolume(root, &script));
    });
    QTemporaryDir install;
    qputenv("NORVO_INSTALL_DIR", install.path().toUtf8());

    seek::Database db;
    IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{"/churn"}));
    const auto built = Clock::now();
    service.ensureIndex();
    db.tryEnsureSearchIndex(true);
    // What the service queues once the catalogue is ready (the name lookup
    // of the monitors) is part of the start, not of the churn.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    std::fprintf(stderr, "catalogue of %u entries ready in %.1f s\n", entries,
                 std::chrono::duration<double>(Clock::now() - built).count());

    service.startBackgroundMonitor();
    const std::uint64_t generation = db.layoutGeneration.load();
    // 0: the probe alone, 1: the churn alone (the cost), 2: the probe beside the churn.
    std::atomic<int> phase{0};
    std::atomic<bool> stop{false};
    std::atomic<double> writerCpu{0};
    std::vector<double> before, during;

    // The writer: every 10 ms rate/100 creates in random folders and as many
    // deletes of files made a second earlier (of the walk's files at first).
    std::thread writer([&] {
        benchdata::SyntheticNames names(7);
        struct Made
        {
            std::uint64_t frn, parent;
            std::string name;
        };
        std::deque<Made> made;
        std::size_t walkFile = 0;
        std::uint64_t inode = 1ull << 40;
        const int perTick = std::max(1, rate / 100);
        while (phase.load() == 0 && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto tick = Clock::now();
        while (!stop.load()) {
            for (int i = 0; i < perTick; ++i) {
                platform::JournalEntry create;
                create.frn = ++inode;
                create.parentFrn = script.folderFrns[names.next() % script.folderFrns.size()];
                create.reasons = platform::JournalFileCreate | platform::JournalClose;
                create.name = names.fileName() + ".o";
                create.metadata.valid = true;
                create.metadata.size = names.next() % 100000;
                create.metadata.mtime = 1700000000;
                made.push_back({create.frn, create.parentFrn, create.name});
                script.append(std::move(create));

                platform::JournalEntry gone;
                gone.reasons = platform::JournalFileDelete | platform::JournalClose;
                if (made.size() > std::size_t(rate)) {
                    gone.frn = made.front().frn;
                    gone.parentFrn = made.front().parent;
                    gone.name = made.front().name;
                    made.pop_front();
                } else if (walkFile < script.fileFrns.size()) {
                    gone.frn = script.fileFrns[walkFile];
                    gone.parentFrn = script.fileParents[walkFile];
                    gone.name = script.fileNames[walkFile];
                    ++walkFile;
                } else {
                    continue;
                }
                script.append(std::move(gone));
            }
            tick += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(tick);
        }
        writerCpu.store(threadCpuSeconds());
    });
    // The probe: four queries a second, before the churn and beside it, at
    // the same pace, so that both sets meet the same machine.
    std::thread probe([&] {
        std::size_t i = 0;
        auto tick = Clock::now();
        while (!stop.load()) {
            const int now = phase.load();
            if (now != 1) {
                const double ms = runProbe(db, i++);
                (now == 0 ? before : during).push_back(ms);
            }
            tick += std::chrono::milliseconds(250);
            std::this_thread::sleep_until(tick);
        }
    });

    double cpuStart = 0, mainStart = 0, loadStart = 0;
    Clock::time_point wallStart;
    double cpu = 0, wall = 0;
    QTimer::singleShot(ProbeSeconds * 1000, qApp, [&] {
        cpuStart = processCpuSeconds();
        mainStart = threadCpuSeconds();
        wallStart = Clock::now();
        loadStart = loadAverage();
        phase.store(1);
        QTimer::singleShot(seconds * 1000, qApp, [&] {
            wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
            // The writer's clock is read when it ends; it runs at a steady
            // rate, so the quiet phase's share of it is left out below.
            cpu = processCpuSeconds() - cpuStart;
            figures.mainThreadCpu = threadCpuSeconds() - mainStart;
            phase.store(2);
            QTimer::singleShot(ProbeSeconds * 1000, qApp, &QCoreApplication::quit);
        });
    });
    QCoreApplication::exec();
    stop.store(true);
    writer.join();
    probe.join();
    const double writerShare = writerCpu.load() * seconds / (seconds + ProbeSeconds);
    cpu -= writerShare;
    figures.noiseLoad = (loadStart + loadAverage()) / 2;
    service.stopMonitors();
    figures.cpuPercent = 100.0 * cpu / wall;
    figures.p95Before = p95(before);
    figures.p95During = p95(during);
    figures.renumberings = db.layoutGeneration.load() - generation;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        figures.liveEnd = db.records.size() - db.tombstones;
    }
    std::fprintf(stderr,
                 "%u entries: cpu %.2f s in %.1f s (index service thread %.2f s, writer %.2f s left out), %llu "
                 "compactions, %zu live, "
                 "load %.1f\n",
                 entries, cpu, wall, figures.mainThreadCpu, writerShare, (unsigned long long)figures.renumberings,
                 figures.liveEnd, figures.noiseLoad);
    platform::setVolumeOpener({});
    return figures;
}

std::vector<std::uint32_t> parseList(const char *text)
{
    std::vector<std::uint32_t> out;
    for (const char *p = text; *p;) {
        out.push_back(std::uint32_t(std::strtoul(p, const_cast<char **>(&p), 10)));
        if (*p == ',')
            ++p;
        else
            break;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::uint32_t> sizes = {1000000, 10000000};
    int seconds = 60;
    int rate = 200;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            sizes = parseList(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rate") && i + 1 < argc)
            rate = std::max(100, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--verbose"))
            g_verbose = true;
    }
    qInstallMessageHandler(quietMessages);
    QCoreApplication app(argc, argv);
    std::vector<std::string> lines;
    for (std::uint32_t entries : sizes) {
        const RunFigures f = runOnce(entries, seconds, rate);
        const std::string suffix =
            entries >= 1000000 ? std::to_string(entries / 1000000) + "m" : std::to_string(entries / 1000) + "k";
        char line[160];
        std::snprintf(line, sizeof line, "figure churn_cpu_%s %.2f %%core (goal 2)", suffix.c_str(), f.cpuPercent);
        lines.push_back(line);
        std::snprintf(line, sizeof line, "figure churn_query_p95_before_%s %.2f ms", suffix.c_str(), f.p95Before);
        lines.push_back(line);
        std::snprintf(line, sizeof line, "figure churn_query_p95_during_%s %.2f ms", suffix.c_str(), f.p95During);
        lines.push_back(line);
        std::snprintf(line, sizeof line, "figure churn_compactions_%s %llu count", suffix.c_str(),
                      (unsigned long long)f.renumberings);
        lines.push_back(line);
        std::snprintf(line, sizeof line, "figure churn_load_average_%s %.1f load", suffix.c_str(), f.noiseLoad);
        lines.push_back(line);
    }
    for (const std::string &line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}
