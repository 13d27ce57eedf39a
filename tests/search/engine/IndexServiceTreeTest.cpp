#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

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
