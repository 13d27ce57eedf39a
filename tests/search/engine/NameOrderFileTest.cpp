// The name-order file beside the index file: a start takes the order from it
// only when it belongs to the loaded index and is exactly the sorted order;
// anything else is ignored and the names are sorted as without it.

#include "CatalogueFixture.h"
#include "IndexFileBytes.h"

#include "search/engine/NameOrderFile.h"
#include "search/engine/QueryEngine.h"
#include "search/engine/QueryParser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

using namespace enginetest;
using namespace indexfiletest;
using seek::Database;

namespace {

// Enough records for the checks to run on several threads, with the names
// that make the order hard: case variants, equal names, long shared
// prefixes (past the 16 bytes the sort keys hold), UTF-8, a 0x80 byte,
// folders among the files, and removed records.
void fillMixed(Database &db, std::uint32_t files)
{
    // The catalogue needs a volume entry and its root folder before records can be added, since
    // records and folders name a parent folder.
    db.volumes.push_back({'C', 1, 0, 0, 1, "/"});
    const std::uint32_t root = addRoot(db, 'C');
    // The fixed seed makes the catalogue a function of `files` alone, so two calls with the same
    // count build the same names under the same ids.
    std::mt19937 rng(61);
    std::vector<std::uint32_t> folders{root};
    static const char *const stems[] = {
        "report", "Report", "REPORT", "IMG_20230101_0000", "a", "\xE6\x8A\xA5\xE5\x91\x8A",
        "x\x80y", "notes",  "Notes"};
    // One draw picks the stem and later draws pick the suffix, extension, parent and kind. The
    // parent comes from the folders made so far, so folders nest to varying depths.
    for (std::uint32_t i = 0; i < files; ++i) {
        std::string name = stems[rng() % (sizeof stems / sizeof *stems)];
        // One name in four keeps its bare stem and the others get one of only 500 numbers. With
        // 40000 records, many names are therefore equal or differ only in case, and only the id
        // can order them.
        if (rng() % 4 != 0)
            name += std::to_string(rng() % 500);
        if (rng() % 3 == 0)
            name += ".txt";
        const std::uint32_t parent = folders[rng() % folders.size()];
        // About one record in twelve is a folder. It is entered in the folder table and also as a
        // record with the same `frn`. Folder numbers start at 1000 and file numbers at 100000, so
        // with the 40000 records used at most the highest folder number is 40999 and the two
        // ranges do not meet.
        if (rng() % 12 == 0) {
            const std::uint64_t frn = 1000 + i;
            folders.push_back(addFolder(db, parent, name, frn));
            addFile(db, parent, name, frn, 0, 0, true);
        } else {
            addFile(db, parent, name, 100000 + i, i, i);
        }
    }
    // Removes ids 5, 102, 199 and so on. Even the catalogue of 30 files loses a record, id 5, so a
    // saved index has fewer records than the catalogue it was saved from.
    for (std::uint32_t id = 5; id < db.records.size(); id += 97)
        db.removeRecord(id);
}

// The order a load without the order file sorts for the index at `path`.
std::vector<std::uint32_t> sortedOrderOf(const QString &path, std::uint32_t *dirCount)
{
    // Only the index is copied, into a directory of its own, so no order file lies beside the copy
    // and the load has none to take.
    QTemporaryDir dir;
    const QString copy = dir.filePath("searchIndex.db");
    QFile::copy(path, copy);
    Database db;
    {
        // The lock covers the load and the check after it, and ends with the block, before the
        // sort is asked for.
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        EXPECT_TRUE(db.load(copy));
        // Shows that the order returned below comes from a sort and not from a file, which is what
        // makes it a fair reference for the other tests.
        EXPECT_FALSE(db.searchIndexUsable());
    }
    EXPECT_TRUE(db.tryEnsureSearchIndex(true));
    *dirCount = db.nameIndex.nameDirCount;
    return db.nameIndex.nameOrder;
}

// What one start from an index file yields, gathered so that a test can compare the taken order
// with the sorted one after the database is gone.
struct Start
{
    bool loaded = false;
    bool orderTaken = false; // usable before any sort
    std::vector<std::uint32_t> order;
    // Directories stand at the front of `order`, at positions 0 up to `dirCount`, and the files
    // follow. Each group is sorted by itself.
    std::uint32_t dirCount = 0;
    // Number of hits for "report", to see that a query run on the resulting order answers as it
    // should.
    std::size_t hits = 0;
};

// Loads the index into a new database and notes whether an order was usable at once. It then asks
// for the order in any case, so `order` is filled both when the file was taken and when it was
// refused.
Start startFrom(const QString &path)
{
    Start s;
    Database db;
    {
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        s.loaded = db.load(path);
        // Must be read before tryEnsureSearchIndex below, after which the order is usable whether
        // it came from the file or from a sort.
        s.orderTaken = db.searchIndexUsable();
    }
    db.tryEnsureSearchIndex(true);
    s.order = db.nameIndex.nameOrder;
    s.dirCount = db.nameIndex.nameDirCount;
    s.hits = seek::QueryEngine::runExclusive(db, seek::parseQuery("report"), {}).ids.size();
    return s;
}

// Inverts the lowest bit of one byte. An XOR always changes the byte, whereas writing a fixed
// value might leave it as it was.
void flip(QByteArray &b, int at)
{
    b[at] = char(b[at] ^ 1);
}

// The four bytes of a value with the lowest first, as the header fields are stored: 0x12345678
// becomes 78 56 34 12.
QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    putLe(b, v, 4);
    return b;
}

} // namespace

// Saves one generated catalogue in several ways and starts from each result. The order taken must
// equal the one sorted from the same index file, not the saving database's own order, because the
// removed records leave the saved ids numbered differently from those in memory.
TEST(NameOrderFile, AStartFromASavedIndexTakesItsSortedOrder)
{
    struct Case
    {
        const char *name;
        bool transform;
        bool holdCatalogue;
        std::uint32_t files;
    };
    // The first three cases hold the same 40000 records and differ only in the arguments to save.
    // The last has 30, to cover a catalogue far too small to need several threads.
    for (const Case c : {Case{"streaming", false, false, 40000}, Case{"held", false, true, 40000},
                         Case{"compressed", true, false, 40000}, Case{"small", false, false, 30}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("searchIndex.db");
        Database db;
        fillMixed(db, c.files);
        // The order has to exist before the save, since a save without a sorted order writes no
        // order file.
        ASSERT_TRUE(db.tryEnsureSearchIndex(true));
        // Guards the set-up: without removed records the ids in memory and in the file would
        // agree, and a missing renumbering would go unnoticed.
        ASSERT_GT(db.tombstones, 0u);
        ASSERT_TRUE(db.save(path, c.transform, c.holdCatalogue));
        EXPECT_TRUE(QFile::exists(seek::nameOrderFilePath(path)));
        EXPECT_TRUE(db.indexOnDisk.orderCurrent);
        // In Qt's permission flags the group and other bits lie in the low byte, and the owner
        // bits above it. The mask 0x00FF thus picks out just the rights that nobody but the owner
        // should have.
        const QFileDevice::Permissions perms = QFile::permissions(seek::nameOrderFilePath(path));
        EXPECT_EQ(int(perms & 0x00FF), 0) << "owner only, as the index";

        std::uint32_t sortedDirs = 0;
        const std::vector<std::uint32_t> sorted = sortedOrderOf(path, &sortedDirs);
        const Start s = startFrom(path);
        ASSERT_TRUE(s.loaded);
        EXPECT_TRUE(s.orderTaken);
        EXPECT_EQ(s.order, sorted);
        EXPECT_EQ(s.dirCount, sortedDirs);
        // Counts are compared and not ids, because the database that saved still has its removed
        // records and so numbers the rest differently.
        EXPECT_EQ(s.hits, seek::QueryEngine::runExclusive(db, seek::parseQuery("report"), {}).ids.size());
    }
}

// Puts the good order file in place, damages it in one way and starts from it, case by case. The
// start must load the index, refuse the order and arrive at the sorted order by itself.
TEST(NameOrderFile, AnOrderFileThatDoesNotFitIsIgnoredAndTheNamesAreSorted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    const QString orderPath = seek::nameOrderFilePath(path);
    Database db;
    fillMixed(db, 40000);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    ASSERT_TRUE(db.save(path, false));
    // Kept to show after each case that the start left the index file as it was.
    const QByteArray indexBytes = readFile(path);
    const QByteArray good = readFile(orderPath);
    // The file is a header followed by one four-byte id for each live record. The byte offsets
    // used by the cases below build on this layout.
    ASSERT_EQ(good.size(), int(seek::NameOrderFileHeaderBytes + 4 * (db.records.size() - db.tombstones)));
    std::uint32_t dirs = 0;
    const std::vector<std::uint32_t> sorted = sortedOrderOf(path, &dirs);
    // Ties an order to its index by the file's size and checksum. The crafted files carry this
    // stamp, so they are refused for their content and not as belonging to another index.
    const seek::IndexFileStamp stamp{std::uint64_t(indexBytes.size()), db.indexOnDisk.stamp.checksum};
    // The catalogue as the file numbers it, to compare the names of its ids.
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath("searchIndex.db");
    ASSERT_TRUE(QFile::copy(path, copy));
    Database saved;
    {
        std::lock_guard<std::mutex> lock(saved.catalogueMutex);
        ASSERT_TRUE(saved.load(copy));
    }
    // The order the names must follow: by name without regard to case, then by id. The id makes it
    // a total order, so "Report" with id 3 comes before "report" with id 9, and exactly one
    // arrangement of the ids is right.
    auto before = [&saved](std::uint32_t a, std::uint32_t b) {
        const auto na = saved.recordName(saved.records[a]);
        const auto nb = saved.recordName(saved.records[b]);
        const int c = seek::compareNameCaseless(na.first, na.second, nb.first, nb.second);
        return c < 0 || (c == 0 && a < b);
    };

    // Orders with a valid checksum and the right stamp that are still not
    // the sorted order. With `namesChecked` the file says its names were
    // compared: what the ids and the count of directories say is still
    // checked.
    auto craftedAs = [&](std::uint32_t flags,
                         std::function<void(std::vector<std::uint32_t> &, std::uint32_t &)> change) {
        // Captures by value, since the function returned here runs in the loop further down, long
        // after `flags` and `change` have gone out of scope. Each run starts from a new copy of
        // the sorted order, so no case inherits the change of another.
        return [=] {
            std::vector<std::uint32_t> order = sorted;
            std::uint32_t dirCount = dirs;
            change(order, dirCount);
            ASSERT_TRUE(seek::writeNameOrderFile(orderPath, stamp, order, dirCount, flags));
        };
    };
    // Without the flag, an order whose only fault is in its names has to be found out by comparing
    // them.
    auto crafted = [&](std::function<void(std::vector<std::uint32_t> &, std::uint32_t &)> change) {
        return craftedAs(0, change);
    };
    // Cases with this flag damage only the ids or the count of directories. Plain swaps of names
    // are tried without the flag.
    auto namesChecked = [&](std::function<void(std::vector<std::uint32_t> &, std::uint32_t &)> change) {
        return craftedAs(seek::NameOrderNamesChecked, change);
    };
    // Moves the first file whose name sorts after the last directory to the front of the files,
    // and counts it as a directory. With directories b, f and files a, c, g, k the order becomes
    // b, f, g, then a, c, k, and the count goes from 2 to 3. Both groups are still ascending.
    auto oneDirectoryMoreAscending = [before](std::vector<std::uint32_t> &o, std::uint32_t &d) {
        const auto file =
            std::find_if(o.begin() + d, o.end(), [&](std::uint32_t id) { return before(o[d - 1], id); });
        ASSERT_NE(file, o.end());
        // The rotation shifts the files in between by one place and keeps their order. A swap
        // would drop the first file into the middle and make the names themselves wrong.
        std::rotate(o.begin() + d, file, file + 1);
        ++d;
    };
    // Edits the bytes of the good file directly, so the stored checksum is not worked out again as
    // it is for the crafted orders.
    auto bytes = [&](std::function<void(QByteArray &)> change) {
        return [=] {
            QByteArray b = good;
            change(b);
            ASSERT_TRUE(writeFile(orderPath, b));
        };
    };
    struct Case
    {
        const char *name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"missing", [&] { QFile::remove(orderPath); }},
        {"empty", bytes([](QByteArray &b) { b.clear(); })},
        {"header only", bytes([](QByteArray &b) { b.truncate(int(seek::NameOrderFileHeaderBytes)); })},
        {"cut by one id", bytes([](QByteArray &b) { b.chop(4); })},
        {"cut by one byte", bytes([](QByteArray &b) { b.chop(1); })},
        {"a byte more", bytes([](QByteArray &b) { b.append('\0'); })},
        {"flipped id bit", bytes([](QByteArray &b) { flip(b, int(seek::NameOrderFileHeaderBytes) + 9); })},
        {"flipped checksum bit", bytes([](QByteArray &b) { flip(b, 40); })},
        {"flipped flag bit", bytes([](QByteArray &b) { flip(b, 32); })},
        {"unknown flag", bytes([](QByteArray &b) { b[33] = char(b[33] | 1); })},
        {"other magic", bytes([](QByteArray &b) { b.replace(0, 4, le32(0x12345678)); })},
        {"other version", bytes([](QByteArray &b) { b.replace(4, 4, le32(seek::NameOrderFileVersion + 1)); })},
        {"the first version's layout under the current version",
         [&] {
             // Takes out the eight bytes from 32 to 39, where the flags lie, so the checksum
             // follows the first 32 bytes directly. The version field at byte 4 still names the
             // current version, so the layout contradicts it.
             QByteArray b = good.left(32) + good.mid(40, 8) + good.mid(int(seek::NameOrderFileHeaderBytes));
             ASSERT_TRUE(writeFile(orderPath, b));
         }},
        {"record count one more", bytes([n = std::uint32_t(sorted.size())](QByteArray &b) {
             // The count is at byte 24. An id is appended as well, so that the file's length fits
             // the raised count. The ids run from 0 to n - 1, which makes the added n the first
             // one outside the table.
             b.replace(24, 4, le32(n + 1));
             b.append(le32(n));
         })},
        {"other index size",
         [&] {
             // Order and checksum are right and only the size in the stamp is off by one. The next
             // case does the same with the checksum, so each half of the stamp is seen to matter
             // by itself.
             ASSERT_TRUE(seek::writeNameOrderFile(orderPath, {stamp.size + 1, stamp.checksum}, sorted, dirs));
         }},
        {"other index checksum",
         [&] {
             ASSERT_TRUE(seek::writeNameOrderFile(orderPath, {stamp.size, stamp.checksum ^ 1}, sorted, dirs));
         }},
        {"two neighbours swapped",
         crafted([](std::vector<std::uint32_t> &o, std::uint32_t &d) { std::swap(o[d + 100], o[d + 101]); })},
        {"last two swapped", crafted([](std::vector<std::uint32_t> &o, std::uint32_t &) {
             // The last pair is the one that a comparison of neighbours would miss if it stopped
             // one step early.
             std::swap(o[o.size() - 1], o[o.size() - 2]);
         })},
        {"an id twice", crafted([](std::vector<std::uint32_t> &o, std::uint32_t &d) { o[d + 5] = o[d + 4]; })},
        {"an id past the table",
         crafted([](std::vector<std::uint32_t> &o, std::uint32_t &) { o.back() = std::uint32_t(o.size()); })},
        {"one directory more", crafted([](std::vector<std::uint32_t> &, std::uint32_t &d) { ++d; })},
        {"one directory less", crafted([](std::vector<std::uint32_t> &, std::uint32_t &d) { --d; })},
        // The names stay ascending across the count's new end: only the
        // count of directories tells that the order is wrong.
        {"one directory more, a file after it by name", crafted(oneDirectoryMoreAscending)},
        {"files before directories", crafted([](std::vector<std::uint32_t> &o, std::uint32_t &d) {
             // Puts the files first and sets the count to 0, so the file claims to have no
             // directories at all.
             std::rotate(o.begin(), o.begin() + d, o.end());
             d = 0;
         })},
        {"reversed", crafted([](std::vector<std::uint32_t> &o, std::uint32_t &d) {
             // Reverses the two groups separately, so the count and the set of directories remain
             // right and only the order of the names is wrong.
             std::reverse(o.begin(), o.begin() + d);
             std::reverse(o.begin() + d, o.end());
         })},
        {"names checked, an id twice",
         namesChecked([](std::vector<std::uint32_t> &o, std::uint32_t &d) { o[d + 5] = o[d + 4]; })},
        {"names checked, an id past the table",
         namesChecked([](std::vector<std::uint32_t> &o, std::uint32_t &) { o.back() = std::uint32_t(o.size()); })},
        {"names checked, one directory more",
         namesChecked([](std::vector<std::uint32_t> &, std::uint32_t &d) { ++d; })},
        {"names checked, one directory more, a file after it by name", namesChecked(oneDirectoryMoreAscending)},
        {"names checked, one directory less",
         namesChecked([](std::vector<std::uint32_t> &, std::uint32_t &d) { --d; })},
        {"names checked, files before directories",
         namesChecked([](std::vector<std::uint32_t> &o, std::uint32_t &d) {
             std::rotate(o.begin(), o.begin() + d, o.end());
             d = 0;
         })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have damaged or removed the file, so the good bytes are written back
        // first.
        ASSERT_TRUE(writeFile(orderPath, good));
        c.damage();
        const Start s = startFrom(path);
        ASSERT_TRUE(s.loaded) << "the index itself is sound";
        EXPECT_FALSE(s.orderTaken);
        // Refusing the file must cost nothing but the sort: the result is the same as if no order
        // file had been there.
        EXPECT_EQ(s.order, sorted);
        EXPECT_EQ(s.dirCount, dirs);
        EXPECT_EQ(readFile(path), indexBytes);
    }
    // Counterpart to the cases above: with the good bytes back in the same place the order is
    // taken, so the refusals were due to the damage and not to the set-up.
    ASSERT_TRUE(writeFile(orderPath, good));
    EXPECT_TRUE(startFrom(path).orderTaken) << "the good file is taken";
}

// The index is saved while its order is not sorted yet (a build saves
// beside the sort); the order file follows once the order is sorted, and
// only for the content the index file holds.
TEST(NameOrderFile, FollowsTheIndexOnceTheOrderIsSortedAndOnlyForItsContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    const QString orderPath = seek::nameOrderFilePath(path);
    Database db;
    fillMixed(db, 2000);
    // Saved before any order was asked for, so only the index file is written.
    ASSERT_TRUE(db.save(path, false));
    EXPECT_FALSE(QFile::exists(orderPath)) << "no order to write yet";
    EXPECT_FALSE(db.saveNameOrder());

    // A change after the save: the catalogue is no longer what the file holds.
    {
        // The record is added in memory only. From here on the catalogue and the file differ by
        // "late.txt".
        std::lock_guard<std::mutex> lock(db.catalogueMutex);
        addFile(db, 0, "late.txt", 999999);
    }
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    // The order is sorted now, but it includes a record the index file does not hold. Written
    // beside that file it would name an id the index lacks, so nothing is written.
    EXPECT_FALSE(db.saveNameOrder());
    EXPECT_FALSE(QFile::exists(orderPath));

    // The next save writes both; the start takes the order.
    ASSERT_TRUE(db.save(path, false));
    EXPECT_TRUE(db.saveNameOrder()) << "already current";
    const Start s = startFrom(path);
    EXPECT_TRUE(s.orderTaken);
    // Removed records have no place in the order, so its length is the number of live ones.
    EXPECT_EQ(s.order.size(), db.records.size() - db.tombstones);

    // An index file saved by a program that does not know the order file
    // (same format, other content) leaves the old order file behind.
    Database other;
    // The same generator with fewer files gives an index with other content, and so another stamp
    // than the one in the order file left at `path`.
    fillMixed(other, 1500);
    ASSERT_TRUE(other.save(dir.filePath("other.db"), false));
    // QFile::copy does not overwrite an existing file, so the old index has to go first. The order
    // file beside it stays.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(dir.filePath("other.db"), path));
    EXPECT_FALSE(startFrom(path).orderTaken);

    // A load of that index writes the order file for it once sorted.
    Database loaded;
    {
        std::lock_guard<std::mutex> lock(loaded.catalogueMutex);
        ASSERT_TRUE(loaded.load(path));
    }
    ASSERT_TRUE(loaded.tryEnsureSearchIndex(true));
    // A database that was loaded and not changed since still matches its file, so its order can be
    // written although this database never saved the index.
    EXPECT_TRUE(loaded.saveNameOrder());
    EXPECT_TRUE(startFrom(path).orderTaken);
}

// The writer compares the names before its file says so: an order that
// does not hold is not written but sorted again.
TEST(NameOrderFile, TheFileSaysItsNamesWereComparedOnlyWhenTheyHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    const QString orderPath = seek::nameOrderFilePath(path);
    Database db;
    fillMixed(db, 40000);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    ASSERT_TRUE(db.save(path, false));
    std::vector<std::uint32_t> order;
    std::uint32_t dirs = 0, flags = 0;
    // Reads the file directly to see its flags. The stamp and the number of live records are
    // passed in as what the file is expected to fit.
    ASSERT_TRUE(seek::readNameOrderFile(orderPath, db.indexOnDisk.stamp,
                                        std::uint32_t(db.records.size() - db.tombstones), &order, &dirs, &flags));
    EXPECT_EQ(flags, seek::NameOrderNamesChecked);
    const std::vector<std::uint32_t> sorted = order;

    // Without the file the load below has to sort, and any order file found later must come from
    // saveNameOrder.
    ASSERT_TRUE(QFile::remove(orderPath));
    Database loaded;
    {
        std::lock_guard<std::mutex> lock(loaded.catalogueMutex);
        ASSERT_TRUE(loaded.load(path));
    }
    ASSERT_TRUE(loaded.tryEnsureSearchIndex(true));
    ASSERT_EQ(loaded.nameIndex.nameOrder, sorted);
    // Two files of different names trade places.
    std::vector<std::uint32_t> &live = loaded.nameIndex.nameOrder;
    // A position 1000 places into the files, so the swap leaves the directories and their count
    // alone.
    const std::size_t at = loaded.nameIndex.nameDirCount + 1000;
    const auto name = [&loaded](std::uint32_t id) {
        const auto n = loaded.recordName(loaded.records[id]);
        return std::string(n.first, n.second);
    };
    // Skips files with exactly the same name. If the name found differs only in case, the swap is
    // still wrong, because the ids of equal names must ascend.
    std::size_t other = at + 1;
    while (name(live[other]) == name(live[at]))
        ++other;
    std::swap(live[at], live[other]);
    // The refused save also drops the order in memory, as the check of searchIndexUsable below
    // shows. Otherwise searches would go on using an order known to be wrong.
    EXPECT_FALSE(loaded.saveNameOrder());
    EXPECT_FALSE(QFile::exists(orderPath));
    EXPECT_FALSE(loaded.searchIndexUsable());
    // Sorts again after the drop, which restores the right order and lets the save go through.
    ASSERT_TRUE(loaded.tryEnsureSearchIndex(true));
    EXPECT_EQ(loaded.nameIndex.nameOrder, sorted);
    EXPECT_TRUE(loaded.saveNameOrder());
    EXPECT_TRUE(startFrom(path).orderTaken);
}

// A file of the first version carries no flags: its order is taken only
// after the names were compared.
TEST(NameOrderFile, AFileOfTheFirstVersionIsTakenOnceItsNamesAreCompared)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    const QString orderPath = seek::nameOrderFilePath(path);
    Database db;
    fillMixed(db, 40000);
    ASSERT_TRUE(db.tryEnsureSearchIndex(true));
    ASSERT_TRUE(db.save(path, false));
    std::uint32_t dirs = 0;
    const std::vector<std::uint32_t> sorted = sortedOrderOf(path, &dirs);
    // Builds a file of the first version by hand, for an order that may be wrong. The header is 4
    // + 4 + 8 + 8 + 4 + 4 + 8 = 40 bytes, and the ids follow.
    auto firstVersion = [&](const std::vector<std::uint32_t> &order) -> QByteArray {
        QByteArray ids;
        for (const std::uint32_t id : order)
            putLe(ids, id, 4);
        QByteArray b;
        putLe(b, seek::NameOrderFileMagic, 4);
        putLe(b, seek::NameOrderFileVersion1, 4);
        putLe(b, db.indexOnDisk.stamp.size, 8);
        putLe(b, db.indexOnDisk.stamp.checksum, 8);
        putLe(b, order.size(), 4);
        putLe(b, dirs, 4);
        // Worked out over the ids as given, so even a wrong order gets a checksum that fits it.
        putLe(b,
              seek::PayloadChecksum::of(ids.constData(), std::size_t(ids.size()), seek::NameOrderFileVersion1, 0,
                                        std::uint64_t(ids.size()), std::uint64_t(ids.size())),
              8);
        EXPECT_EQ(b.size(), int(seek::NameOrderFileVersion1HeaderBytes));
        return b + ids;
    };
    ASSERT_TRUE(writeFile(orderPath, firstVersion(sorted)));
    Start s = startFrom(path);
    EXPECT_TRUE(s.orderTaken);
    EXPECT_EQ(s.order, sorted);

    std::vector<std::uint32_t> swapped = sorted;
    // Stamp, counts and checksum all fit this file and it holds the same ids. Only comparing the
    // names can tell that two of them are in the wrong place.
    std::swap(swapped[dirs + 100], swapped[dirs + 101]);
    ASSERT_TRUE(writeFile(orderPath, firstVersion(swapped)));
    s = startFrom(path);
    EXPECT_FALSE(s.orderTaken);
    EXPECT_EQ(s.order, sorted);
}
