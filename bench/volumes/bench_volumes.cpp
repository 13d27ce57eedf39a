// Figures of the volume reader over a folder tree (see run_bench.sh):
//   walk_ms      the platform walk with metadata alone (best of the runs)
//   read_ms      a full read into a catalogue, journal started (best of the runs)
//   entries      entries read
//   change_polls polls needed until a create, a rename and a delete were seen
// Usage: bench_volumes TREE [threads] [runs] [inotify|fanotify]

#include "platform/volumes/volumehandle.h"
#include "platform/volumes/volumetesthooks_p.h"
#include "search/engine/Database.h"
#include "search/engine/Indexer.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool hasPath(seek::Database &db, const std::string &path)
{
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    for (std::uint32_t id = 0; id < db.records.size(); ++id)
        if (!db.records[id].isTombstone() && db.records[id].nameLength > 0 && db.recordPath(id) == path)
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE [threads] [runs]\n", argv[0]);
        return 2;
    }
    const std::string tree = argv[1];
    const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString root = QFile::decodeName(QByteArray(argv[1]));
    if (argc > 4)
        platform::setDefaultJournalMode(std::string(argv[4]) == "inotify" ? platform::JournalMode::Inotify
                                                                          : platform::JournalMode::Fanotify);

    // The walk alone, as the notifier-free read of the file table.
    double walkBest = 1e30;
    std::uint64_t entries = 0;
    for (int run = 0; run <= runs; ++run) { // run 0 warms the caches
        auto volume = platform::openVolume(root, platform::JournalMode::Inotify);
        if (!volume) {
            std::fprintf(stderr, "cannot open %s\n", tree.c_str());
            return 1;
        }
        std::uint64_t count = 0;
        platform::EnumerateOptions options;
        options.threads = threads;
        options.watch = false;
        const auto start = std::chrono::steady_clock::now();
        volume->enumerate(
            options, [&count](const platform::VolumeEntry *, std::size_t n) { count += n; }, nullptr);
        const double ms = msSince(start);
        if (run > 0)
            walkBest = std::min(walkBest, ms);
        entries = count;
    }

    // A full read into the catalogue, with the journal started and watching.
    double readBest = 1e30;
    seek::Database db;
    for (int run = 0; run < runs; ++run) {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        db.clear();
        seek::Indexer indexer(&db);
        seek::IndexOptions options;
        options.threads = threads;
        const auto start = std::chrono::steady_clock::now();
        if (!indexer.indexTree('B', tree, options, {})) {
            std::fprintf(stderr, "read failed\n");
            return 1;
        }
        readBest = std::min(readBest, msSince(start));
    }

    // A create, a rename and a delete, each looked for after one poll.
    seek::Indexer indexer(&db);
    auto poll = [&] {
        platform::settleJournal(root, 10000);
        bool changed = false, rebuild = false;
        indexer.applyUsnChanges(tree, &db.volumes[0], &changed, &rebuild, {});
    };
    const std::string a = tree + "/bench-change-a.txt", b = tree + "/bench-change-b.txt";
    int polls = 0;
    ::close(::open(a.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    poll();
    polls += hasPath(db, a) ? 1 : 100;
    ::rename(a.c_str(), b.c_str());
    poll();
    polls += hasPath(db, b) && !hasPath(db, a) ? 1 : 100;
    ::unlink(b.c_str());
    poll();
    polls += !hasPath(db, b) ? 1 : 100;

    std::printf("figure entries %llu count\n", static_cast<unsigned long long>(entries));
    std::printf("figure walk_ms %.1f ms\n", walkBest);
    std::printf("figure read_ms %.1f ms\n", readBest);
    std::printf("figure change_polls %d polls\n", polls);
    return 0;
}
