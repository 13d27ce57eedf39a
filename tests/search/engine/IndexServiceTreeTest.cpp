#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <set>

#include "platform/volumes/volumetesthooks_p.h"
#include "search/engine/Database.h"
#include "search/engine/IndexService.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"
#include "search/engine/SystemIndexVolumes.h"
#include "tests/support/TempInstallDir.h"

namespace {

bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

std::vector<std::string> find(seek::Database &db, const std::string &query)
{
    const seek::SearchResult r = seek::QueryEngine::runExclusive(db, seek::parseQuery(query), {});
    std::vector<std::string> paths;
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    for (std::uint32_t id : r.ids)
        paths.push_back(db.recordPath(id));
    return paths;
}

// Every live entry of the catalogue with what is stored of it.
std::set<std::string> content(seek::Database &db)
{
    std::set<std::string> out;
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    for (std::uint32_t id = 0; id < db.records.size(); ++id) {
        const seek::FileRecord &r = db.records[id];
        if (r.isTombstone())
            continue;
        out.insert(db.recordPath(id) + (r.isDirectory() ? "/ " : " ") + std::to_string(r.size) + " "
                   + std::to_string(r.mtime) + " " + std::to_string(r.ctime));
    }
    return out;
}

bool ensure(IndexService &service)
{
    QSignalSpy ready(&service, &IndexService::indexReady);
    service.ensureIndex();
    return ready.count() == 1 && ready.at(0).at(0).toBool();
}

} // namespace

// Real folders through the system's volume reader, journal and monitors.
TEST(IndexServiceTreeTest, BuildsSavesLoadsQueriesAndFollowsANewFile)
{
    testsupport::TempInstallDir install;
    const QString tree = install.scratchPath() + "/tree";
    ASSERT_TRUE(touch(tree + "/docs/report-2024.pdf"));
    ASSERT_TRUE(touch(tree + "/docs/notes.txt"));
    ASSERT_TRUE(touch(tree + "/photos/holiday/beach.jpg"));
    const std::string root = QFile::encodeName(QDir::cleanPath(tree)).toStdString();

    {
        seek::Database db;
        IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}));
        ASSERT_TRUE(ensure(service));
        EXPECT_EQ(find(db, "report"), std::vector<std::string>{root + "/docs/report-2024.pdf"});
        // A folder carries the last-write time the walk read, as a file does.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        const auto folderTime = QFileInfo(tree + "/docs").lastModified().toSecsSinceEpoch();
        bool seen = false;
        for (std::uint32_t id = 0; id < db.records.size(); ++id) {
            if (db.records[id].isTombstone() || db.recordPath(id) != root + "/docs")
                continue;
            seen = true;
            EXPECT_TRUE(db.records[id].isDirectory());
            EXPECT_EQ(db.records[id].mtime, std::uint32_t(folderTime));
        }
        EXPECT_TRUE(seen);
    }
    // Made while no program ran: the loaded index does not know it yet.
    ASSERT_TRUE(touch(tree + "/docs/minutes.txt"));

    seek::Database db;
    IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}));
    ASSERT_TRUE(QFile::exists(service.processIndexFilePath()));
    ASSERT_TRUE(ensure(service));
    EXPECT_EQ(find(db, "beach"), std::vector<std::string>{root + "/photos/holiday/beach.jpg"});

    // Caught up from the journal, or read again in the background after the
    // ready signal where the journal cannot be followed.
    service.startBackgroundMonitor();
    EXPECT_TRUE(QTest::qWaitFor([&] { return find(db, "*.txt").size() == 2; }, 20000));
    EXPECT_EQ(find(db, "minutes"), std::vector<std::string>{root + "/docs/minutes.txt"});

    ASSERT_TRUE(touch(tree + "/photos/holiday/sunset.jpg"));
    // One poll is 5 s; the wait leaves ample slack.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(db, "sunset").empty(); }, 20000));
    EXPECT_EQ(find(db, "sunset"), std::vector<std::string>{root + "/photos/holiday/sunset.jpg"});
    service.stopMonitors();
}

// A start in a new process cannot follow the journal of the last one: the
// volume is read again after the ready signal. The read brings the loaded
// catalogue up to date in place, exactly as a fresh build would read the
// volume, and entries that did not change keep their ids.
TEST(IndexServiceTreeTest, TheReadAfterTheReadySignalUpdatesTheLoadedCatalogueInPlace)
{
    platform::setDefaultJournalMode(platform::JournalMode::Inotify);
    testsupport::TempInstallDir install;
    const QString tree = install.scratchPath() + "/tree";
    ASSERT_TRUE(touch(tree + "/docs/report-2024.pdf"));
    ASSERT_TRUE(touch(tree + "/docs/notes.txt"));
    ASSERT_TRUE(touch(tree + "/photos/holiday/beach.jpg"));
    ASSERT_TRUE(touch(tree + "/photos/holiday/dunes.jpg"));
    ASSERT_TRUE(touch(tree + "/old/kept.txt"));
    const std::string root = QFile::encodeName(QDir::cleanPath(tree)).toStdString();
    {
        seek::Database db;
        IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}));
        ASSERT_TRUE(ensure(service));
    }

    // The tree's folder is another one now (as a new process has another
    // journal), holding the same entries, and they changed meanwhile.
    const QString moved = install.scratchPath() + "/moved";
    ASSERT_TRUE(QDir().rename(tree, moved));
    ASSERT_TRUE(QDir().mkpath(tree));
    for (const QString &name : {"docs", "photos", "old"})
        ASSERT_TRUE(QDir().rename(moved + "/" + name, tree + "/" + name));
    ASSERT_TRUE(touch(tree + "/docs/minutes.txt"));
    ASSERT_TRUE(QFile::remove(tree + "/docs/notes.txt"));
    {
        QFile grown(tree + "/photos/holiday/beach.jpg");
        ASSERT_TRUE(grown.open(QIODevice::Append));
        ASSERT_EQ(grown.write("more bytes"), 10);
    }
    ASSERT_TRUE(QDir().rename(tree + "/photos/holiday", tree + "/photos/summer"));
    ASSERT_TRUE(QDir(tree + "/old").removeRecursively());
    ASSERT_TRUE(touch(tree + "/old/new.txt")); // another folder of the same name

    seek::Database db;
    IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}));
    ASSERT_TRUE(ensure(service));
    const std::uint64_t generation = db.layoutGeneration.load();
    const seek::SearchResult report = seek::QueryEngine::runExclusive(db, seek::parseQuery("report"), {});
    ASSERT_EQ(report.ids.size(), 1u);
    ASSERT_FALSE(service.pendingLetters().empty());

    service.startBackgroundMonitor();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return service.pendingLetters().empty() && service.monitorCount() > 0; }, 20000));

    seek::Database fresh;
    seek::SystemIndexVolumes volumes(QStringList{tree});
    const std::vector<seek::VolumeRoot> roots = volumes.listRoots({});
    ASSERT_EQ(roots.size(), 1u);
    {
        std::lock_guard<std::mutex> lock(fresh.catalogueMutex);
        ASSERT_TRUE(volumes.indexRoot(fresh, roots[0], {}, {}));
    }
    EXPECT_EQ(content(db), content(fresh));
    EXPECT_EQ(find(db, "beach"), std::vector<std::string>{root + "/photos/summer/beach.jpg"});
    EXPECT_TRUE(find(db, "notes").empty());
    EXPECT_TRUE(find(db, "kept").empty());

    // Nothing was renumbered: the unchanged entry keeps its id.
    EXPECT_EQ(db.layoutGeneration.load(), generation);
    EXPECT_EQ(seek::QueryEngine::runExclusive(db, seek::parseQuery("report"), {}).ids, report.ids);

    // The journal of this process follows the volume from the read on.
    ASSERT_TRUE(touch(tree + "/docs/agenda.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(db, "agenda").empty(); }, 20000));
    service.stopMonitors();
    platform::setDefaultJournalMode(platform::JournalMode::Automatic);
}

// Past the system's limit of watched folders no journal follows the volume:
// it is read again every refresh period, and the status line says once that
// live updates are limited, naming the setting to raise.
TEST(IndexServiceTreeTest, PastTheWatchLimitTheVolumeIsReadAgainEveryPeriod)
{
    platform::setDefaultJournalMode(platform::JournalMode::Inotify);
    platform::setInotifyWatchLimit(2);
    testsupport::TempInstallDir install;
    const QString tree = install.scratchPath() + "/tree";
    ASSERT_TRUE(touch(tree + "/a/one.txt"));
    ASSERT_TRUE(touch(tree + "/b/two.txt"));
    ASSERT_TRUE(touch(tree + "/c/deep/three.txt"));

    seek::Database db;
    IndexService service(&db, std::make_unique<seek::SystemIndexVolumes>(QStringList{tree}));
    service.setRefreshIntervalMs(200);
    QStringList limitTexts;
    QObject::connect(&service, &IndexService::statusChanged, [&limitTexts](const QString &text) {
        if (text.contains(QLatin1String("fs.inotify.max_user_watches")))
            limitTexts << text;
    });
    ASSERT_TRUE(ensure(service));
    EXPECT_EQ(find(db, "three").size(), 1u);
    service.startBackgroundMonitor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !limitTexts.isEmpty(); }, 20000));

    // In a folder past the limit, twice: the read comes back every period.
    ASSERT_TRUE(touch(tree + "/c/deep/first-change.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(db, "first-change").empty(); }, 20000));
    ASSERT_TRUE(QFile::remove(tree + "/c/deep/first-change.txt"));
    ASSERT_TRUE(touch(tree + "/c/deep/second-change.txt"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !find(db, "second-change").empty() && find(db, "first-change").empty(); }, 20000));

    EXPECT_EQ(limitTexts.size(), 1);
    EXPECT_EQ(service.monitorCount(), 0);
    service.stopMonitors();
    platform::setInotifyWatchLimit(0);
    platform::setDefaultJournalMode(platform::JournalMode::Automatic);
}
