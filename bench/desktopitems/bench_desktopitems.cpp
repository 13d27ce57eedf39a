// Figures for the desktop items: listing a large folder into items (with
// shortcuts among them), sorting a large listing by the item order, and the
// repair of a listing against the previous one.
//
// Usage: bench_desktopitems [entries]   (default: 5000)

#include "bench/common/DesktopItems.h"
#include "core/QFileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qMax(10, atoi(argv[1])) : 5000;
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;

    benchdata::makeDesktopItems(tmp.path(), count, true);

    QElapsedTimer t;
    t.start();
    QList<QFileData> unsorted;
    appendFolderItems(tmp.path(), unsorted);
    std::printf("appendFolderItems: %d items in %.1f ms\n", unsorted.size(), t.nsecsElapsed() / 1e6);
    // "profile" as a second argument: list twenty times more, for a profiler.
    if (argc > 2 && qstrcmp(argv[2], "profile") == 0) {
        for (int i = 0; i < 20; ++i) {
            QList<QFileData> again;
            appendFolderItems(tmp.path(), again);
        }
    }

    t.restart();
    QList<QFileData> items = listFolderItems(tmp.path());
    std::printf("listFolderItems: %d items in %.1f ms\n", items.size(), t.nsecsElapsed() / 1e6);

    std::mt19937 rng(42);
    std::shuffle(items.begin(), items.end(), rng);
    t.restart();
    std::sort(items.begin(), items.end(), fileDataLessThan);
    std::printf("sort by fileDataLessThan: %.1f ms\n", t.nsecsElapsed() / 1e6);

    std::shuffle(items.begin(), items.end(), rng);
    t.restart();
    sortFileDataList(items);
    std::printf("sortFileDataList (keys worked out once): %.1f ms\n", t.nsecsElapsed() / 1e6);

    QList<QFileData> fresh = items;
    fresh.removeLast();
    t.restart();
    const bool complete = mergePreviousListing(tmp.path(), fresh, items);
    std::printf("mergePreviousListing (one item missing, carried over: %s): %.1f ms\n", complete ? "no" : "yes",
                t.nsecsElapsed() / 1e6);
    return 0;
}
