// Figures of the search catalogue over synthetic entries made from a fixed
// seed: memory per entry, the memory peak of a name-order rebuild, the load
// speed of a saved index beside a plain read of the same file, and the time
// of a name-order rebuild.
//
//   bench_catalog [entries] [folder for the index file]
//
// The last lines are "figure <name> <value> <unit>".

#include "bench/common/SyntheticEntries.h"
#include "search/engine/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when unknown.
double statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts[1].toDouble() * 1024.0 : 0;
        }
    }
    return 0;
}

// Starts a new peak for VmHWM.
void resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The engine's debug lines would swamp the figures.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    qSetMessagePattern(QString());
    const std::uint32_t entries = argc > 1 ? std::uint32_t(std::stoul(argv[1])) : 1000000u;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/bench_catalog-XXXXXX" : QString());
    const QString path = tmp.filePath("searchIndex.db");

    std::printf("entries %u, hardware threads %u\n", entries, std::thread::hardware_concurrency());
    double nameBytes = 0;
    {
        seek::Database source;
        QElapsedTimer t;
        t.start();
        benchdata::fillSyntheticCatalogue(source, entries);
        std::printf("built synthetic catalogue in %.0f ms: %zu records, %zu folders\n", msSince(t),
                    source.records.size(), source.folders.size());
        std::uint64_t total = 0;
        for (const seek::FileRecord &r : source.records)
            total += r.nameLength;
        nameBytes = double(total) / double(source.records.size());
        t.restart();
        if (!source.save(path, false)) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        std::printf("streaming save %.0f ms\n", msSince(t));
    }
    const double fileBytes = double(QFileInfo(path).size());
    std::printf("average record name %.1f bytes, index file %.1f MB\n", nameBytes, fileBytes / 1e6);

    // A plain sequential read and the load of the same (cached) file, in turns.
    std::vector<double> readMs, loadMs;
    std::vector<char> buffer(1 << 20);
    seek::Database db;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return 1;
        qint64 got = 0;
        while ((got = f.read(buffer.data(), qint64(buffer.size()))) > 0) {}
        readMs.push_back(msSince(t));

        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        db.clear();
        QString error;
        t.restart();
        if (!db.load(path, &error)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
            return 1;
        }
        loadMs.push_back(msSince(t));
    }
    const double readMbS = fileBytes / 1e6 / (median(readMs) / 1e3);
    const double loadMbS = fileBytes / 1e6 / (median(loadMs) / 1e3);
    std::printf("read %.1f ms, load %.1f ms (medians of 5)\n", median(readMs), median(loadMs));

    // The catalogue as the index service keeps it: FRN maps and name order.
    db.buildFrnMaps();
    {
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        db.rebuildSearchIndex(lock);
    }
    // Cross-check of the accounting: the resident set before a rebuild that
    // keeps the old order, and its peak during that rebuild.
    const double rssBefore = statusBytes("VmRSS");
    resetPeakRss();
    {
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        db.searchIndexDirty = 1;
        db.nameIndex.built = 0;
        db.rebuildSearchIndex(lock);
    }
    const double rssPeak = statusBytes("VmHWM");
    std::printf("resident set %.1f MB before a rebuild, %.1f MB at its peak (%.2f x of the process)\n",
                rssBefore / 1e6, rssPeak / 1e6, rssBefore > 0 ? rssPeak / rssBefore : 0.0);
    std::vector<double> rebuildMs;
    std::size_t scratch = 0;
    for (int round = 0; round < 5; ++round) {
        std::unique_lock<std::mutex> lock(db.catalogueMutex);
        db.nameIndex.reset();
        QElapsedTimer t;
        t.start();
        if (!db.rebuildSearchIndex(lock)) {
            std::fprintf(stderr, "rebuild failed\n");
            return 1;
        }
        rebuildMs.push_back(msSince(t));
        scratch = std::max(scratch, db.lastRebuildScratchBytes);
    }
    std::printf("name-order rebuilds (ms):");
    for (double ms : rebuildMs)
        std::printf(" %.1f", ms);
    std::printf("\n");

    const seek::Database::MemoryUsage m = db.memoryUsage();
    {
        QElapsedTimer t;
        t.start();
        db.ensureSizeOrder();
        const double sizeMs = msSince(t);
        t.restart();
        db.ensurePathOrder();
        std::printf("presorted orders: size %.0f ms, path %.0f ms\n", sizeMs, msSince(t));
    }
    const double perEntry = double(m.total()) / double(db.records.size());
    std::printf("bytes: names %zu, records %zu, folders %zu, name order %zu, FRN maps %zu, other %zu\n", m.names,
                m.records, m.folders, m.nameOrder, m.frnMaps, m.volumes + m.presortedOrders + m.extensionBuckets);
    std::printf("rebuild scratch %zu bytes\n", scratch);

    std::printf("figure bytes_per_entry %.1f bytes\n", perEntry);
    std::printf("figure peak_ratio %.2f x\n", double(m.total() + scratch) / double(m.total()));
    std::printf("figure load_mb_s %.0f MB/s\n", loadMbS);
    std::printf("figure read_mb_s %.0f MB/s\n", readMbS);
    std::printf("figure name_order_ms %.1f ms\n", median(rebuildMs));
    return 0;
}
