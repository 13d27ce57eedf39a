// The item-order file: its text, reading it back, what a reader forgives, the
// applications card's order from it (also across a restart), and that a
// failed save keeps the previous order.
#include "tests/cards/DesktopCardFixture.h"

#include "platform/base/atomicfile.h"

#include <QDateTime>

namespace {

// Replaces the whole file and returns its path, so the call can stand as the argument of a read.
// The file is closed on return, which puts the text on disk before the reader opens it.
QString writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
}

// Tests the order file at two levels. The first tests call writeItemOrderFile and
// readItemOrderFile directly on a scratch file and look at text, time stamps and damaged input.
// The later ones go through an applications card, which reads its order when created and saves it
// after rows change, so a second card stands for a restart.
class ItemOrderFile : public DesktopCardTest
{
protected:
    QString file(const QString &name = QStringLiteral("order.json")) const
    {
        return m_dir.scratchPath() + QLatin1Char('/') + name;
    }
};

TEST_F(ItemOrderFile, RoundTripInTheStyledLayout)
{
    // Covers three forms of entry: a bare word, a path with a space and non-ASCII letters, and a
    // shell identifier. All must come back unchanged.
    const QStringList paths = {QStringLiteral("computer"), QStringLiteral("/home/u/Desktop/网页 工具"),
                               QStringLiteral("::{59031A47-3F72-44A7-89C5-5595FE6B30EE}")};
    ASSERT_TRUE(writeItemOrderFile(file(), paths));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_LT(text.indexOf("\"index\""), text.indexOf("\"path\"")) << "members in ascending key order";
    // Three entries with two members each need six lines for the members alone, plus lines for the
    // brackets. With one entry per line there would be only about five.
    EXPECT_GT(text.count('\n'), 8) << "one member per line";
    const QMap<int, QString> read = readItemOrderFile(file());
    EXPECT_EQ(read.keys(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(read.values(), paths);

    ASSERT_TRUE(writeItemOrderFile(file(), {}));
    QFile empty(file());
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(empty.readAll(), QByteArray("null\n")) << "a card without rows writes null";
    EXPECT_TRUE(readItemOrderFile(file()).isEmpty());
}

TEST_F(ItemOrderFile, TheSameOrderIsNotWrittenAgain)
{
    // A date 30 days back cannot be confused with the time of a fresh write, so an unchanged stamp
    // shows that the second call left the file alone.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-30);
    ASSERT_TRUE(writeItemOrderFile(file(), {QStringLiteral("/d/a")}));
    QFile f(file());
    // ReadWrite opens the file without truncating it, and setFileTime needs an open file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(writeItemOrderFile(file(), {QStringLiteral("/d/a")}));
    EXPECT_EQ(QFileInfo(file()).lastModified().toUTC(), past) << "the file holds the order already";
    // Another order of the same length is written.
    ASSERT_TRUE(writeItemOrderFile(file(), {QStringLiteral("/d/b")}));
    EXPECT_NE(QFileInfo(file()).lastModified().toUTC(), past);
    EXPECT_EQ(readItemOrderFile(file()).value(0), QStringLiteral("/d/b"));
}

// Unusable parts fall back to defaults instead of spoiling the rest: a missing or wrongly typed
// index reads as 0 and such a path as an empty string. For example, {"index":"7","path":5} gives 0
// with "". Elements that are not objects are passed over, and a repeated index keeps the last
// path.
TEST_F(ItemOrderFile, ReadersForgiveWhatTheyCannotUse)
{
    const struct
    {
        const char *name;
        QByteArray text;
        QMap<int, QString> expected;
    } cases[] = {
        {"later index wins", R"([{"index":1,"path":"a"},{"index":1,"path":"b"}])", {{1, "b"}}},
        {"out of order", R"([{"index":2,"path":"c"},{"index":0,"path":"a"}])", {{0, "a"}, {2, "c"}}},
        {"comments", "// order\n[{\"index\":0,\"path\":\"a\"} /* x */]", {{0, "a"}}},
        {"missing members", R"([{"path":"a"},{"index":3}])", {{0, "a"}, {3, ""}}},
        {"members of another type", R"([{"index":"7","path":5}])", {{0, ""}}},
        {"elements that are no objects", R"([1,"x",{"index":4,"path":"d"}])", {{4, "d"}}},
        {"a root that is no array", R"({"index":0,"path":"a"})", {}},
        {"not JSON", "[{\"index\":0,", {}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readItemOrderFile(writeText(file(), c.text)), c.expected) << c.name;
    EXPECT_TRUE(readItemOrderFile(file(QStringLiteral("missing.json"))).isEmpty());
}

// Reading has a side effect: text that is no usable list is kept under the same name with
// ".broken" added. An object as root counts as damaged even though it is valid JSON, while "null"
// does not, being what a card without rows writes.
TEST_F(ItemOrderFile, ADamagedFileIsKeptBesideAndReadsAsNoOrder)
{
    const struct
    {
        const char *name;
        QByteArray text;
        bool damaged;
    } cases[] = {
        {"cut off", "[{\"index\":0,\"path\":\"a\"},{\"ind", true},
        {"1001 nested arrays", QByteArray(1001, '[') + QByteArray(1001, ']'), true},
        {"a root that is no array", R"({"index":0,"path":"a"})", true},
        {"binary", QByteArray("\x00\xff\xfe[\x01", 5), true},
        {"a card without rows", "null\n", false},
        {"sound", R"([{"index":0,"path":"a"}])", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file();
        // Removes the copy left by the previous case; otherwise a sound file would seem to be
        // damaged.
        QFile::remove(path + QStringLiteral(".broken"));
        readItemOrderFile(writeText(path, c.text));
        QFile broken(path + QStringLiteral(".broken"));
        EXPECT_EQ(broken.exists(), c.damaged);
        if (c.damaged) {
            ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
            // The copy must hold the original bytes, including the unreadable ones.
            EXPECT_EQ(broken.readAll(), c.text);
        }
    }
}

TEST_F(ItemOrderFile, TheApplicationsCardFollowsTheFileAndKeepsItsOrderAcrossARestart)
{
    for (const char *name : {"alpha", "beta", "gamma", "delta"})
        make(QString::fromLatin1(name), "#!/bin/sh\n", true);
    const QString json = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_app.json");
    // Written before the card exists, since the card takes its order from the file when created.
    // Entries are out of sequence and have gaps; only the relative order counts, so gamma with
    // index 5 comes fourth, straight after index 2.
    writeText(json, "[{\"index\":2,\"path\":\"control\"},{\"index\":0,\"path\":\"recycle\"},"
                    "{\"index\":1,\"path\":\"computer\"},{\"index\":5,\"path\":\""
                        + m_desktop.toUtf8() + "/gamma\"},{\"index\":6,\"path\":\"" + m_desktop.toUtf8()
                        + "/gone\"}]");
    publish();
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    EXPECT_EQ(names(apps),
              (QStringList{"[recycle]", "[computer]", "[control]", "gamma", "alpha", "beta", "delta"}))
        << "the file's order first, the others in listing order";
    EXPECT_FALSE(readItemOrderFile(json).values().contains(m_desktop + QStringLiteral("/gone")))
        << "an entry of a program no longer there is gone after the save";

    // The user moves delta in front of gamma; a new card (a restart) shows it so.
    DesktopFileRow *delta = apps->rowForPath(m_desktop + QStringLiteral("/delta"));
    DesktopFileRow *gamma = apps->rowForPath(m_desktop + QStringLiteral("/gamma"));
    apps->resize(520, 420);
    ASSERT_TRUE(waitForTiles(apps));
    const QRect r = apps->listView()->visualRect(apps->listView()->fileModel()->indexOf(gamma));
    ASSERT_TRUE(r.isValid());
    // A point 4 pixels inside gamma's left edge and halfway down lies in its left half, which
    // means inserting before it.
    const QPoint leftHalf = apps->listView()->viewport()->mapToGlobal(r.topLeft() + QPoint(4, r.height() / 2));
    apps->moveRowByDrop(delta, leftHalf);
    const QStringList arranged = {"[recycle]", "[computer]", "[control]", "delta", "gamma", "alpha", "beta"};
    EXPECT_EQ(names(apps), arranged);
    // The first card goes before the second is made, so the new order can only come from the file.
    // Its pointer is also taken off the fixture's list, which would otherwise keep the address of
    // a deleted card.
    delete apps;
    m_cards.removeOne(apps);
    QDialogDesktopCard *restarted = makeCard(CardFilterApps);
    EXPECT_EQ(names(restarted), arranged);
}

TEST_F(ItemOrderFile, DropMarkersShowWhereARowWouldGoAndNeverBeforeTheSpecialRows)
{
    for (const char *name : {"a1", "a2"})
        make(QString::fromLatin1(name), "#!/bin/sh\n", true);
    publish();
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    DesktopFileView *view = apps->listView();
    apps->resize(520, 420); // one line of tiles for all five rows
    ASSERT_TRUE(waitForTiles(apps));
    // Turns a row and a horizontal offset from its left edge into a global point at mid-height,
    // the form dropIndexAt expects.
    const auto at = [view](int row, int dx) {
        const QRect r = view->visualRect(view->fileModel()->index(row));
        return view->viewport()->mapToGlobal(QPoint(r.left() + dx, r.center().y()));
    };
    // Over the computer row: the target moves behind the special rows.
    EXPECT_EQ(apps->dropIndexAt(at(0, 4), true), 3);
    // Right half of a1 (row 3): between a1 and a2, marked on both.
    EXPECT_EQ(apps->dropIndexAt(at(3, 70), true), 4);
    // Edge 2 marks the row before the gap and edge 1 the row after it; 0 means no marker.
    EXPECT_EQ(apps->rows().at(3)->dropEdge(), 2);
    EXPECT_EQ(apps->rows().at(4)->dropEdge(), 1);
    apps->clearDropMarkers();
    EXPECT_EQ(apps->rows().at(3)->dropEdge(), 0);
    // A point outside the viewport belongs to no place in the list and gives -1.
    EXPECT_EQ(apps->dropIndexAt(view->viewport()->mapToGlobal(QPoint(-30, -30)), true), -1);
}

TEST_F(ItemOrderFile, AFailedSaveKeepsThePreviousOrder)
{
    make(QStringLiteral("tool"), "#!/bin/sh\n", true);
    publish();
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    const QString json = apps->deskSettings().jsonPath();
    QFile before(json);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Kept as the reference for comparing the file byte for byte after the failed save.
    const QByteArray good = before.readAll();
    before.close();
    ASSERT_TRUE(good.contains("tool"));

    make(QStringLiteral("second"), "#!/bin/sh\n", true);
    // The fault is active only during the publish that triggers the save, and is switched off
    // before anything else is checked.
    platform::setWriteFaultForTesting(platform::WriteFault::DiskFull, 10);
    publish();
    platform::setWriteFaultForTesting(platform::WriteFault::None);
    // The card itself still shows the new program: the failed save affects the file, not the rows.
    EXPECT_EQ(fileNamesOf(apps), (QStringList{"tool", "second"}));
    QFile after(json);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), good) << "the whole previous file, never a cut-off one";
    // Hidden files are listed too, so a leftover whose name starts with a dot would also be found.
    // The filter keeps every name containing "desktop_app.json", and only the file itself may
    // match.
    EXPECT_EQ(QDir(QFileInfo(json).path())
                  .entryList(QDir::Hidden | QDir::Files)
                  .filter(QStringLiteral("desktop_app.json")),
              QStringList{"desktop_app.json"})
        << "no temporary file left beside it";
}

} // namespace
