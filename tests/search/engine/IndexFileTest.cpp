/*
 * Pins the catalogue's file format and the behaviour of saving and loading. Tests fill a Database
 * through fixture helpers, write it with save or serializePayload, and check the raw bytes or what
 * a second Database reads from them. The current layout is a 28-byte little-endian header, a
 * big-endian payload and an 8-byte checksum; the legacy layout is little-endian throughout. Other
 * tests break files, change the catalogue during a save or inject write faults, and expect an
 * error, with the previous index intact when a save fails.
 */
#include "CatalogueFixture.h"
#include "IndexFileBytes.h"

#include "platform/base/atomicfile.h"
#include "search/engine/PayloadTransform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace enginetest;
using namespace indexfiletest;
using seek::Database;

namespace {

// A catalogue with two volumes, a tombstone and saturated times.
void fillSample(Database &db, bool mounts)
{
    db.volumes.push_back({'C', 0xC0FFEE, 77, 1234, 1, mounts ? "/" : ""});
    db.volumes.push_back({'H', 9, 0, 0, 1, mounts ? "/home" : ""});
    const std::uint32_t c = addRoot(db, 'C');
    const std::uint32_t docs = addFolder(db, c, "Docs", 100);
    addFile(db, c, "Docs", 100, 0, 0, true);
    // The record that is removed below. It has id 1, after Docs at id 0, so every later record
    // moves down by one when the catalogue is written.
    addFile(db, docs, "gone.txt", 101, 1, 1);
    addFile(db, docs, "report.pdf", 102, 4096, 1700000000);
    // The largest 32-bit time, which is also what a time too large for the field is held at, has
    // to survive the round trip unchanged.
    db.records.back().ctime = 0xFFFFFFFFu;
    addFile(db, docs, "\xE6\x8A\xA5\xE5\x91\x8A.doc", 103, 1ull << 40, 0xFFFFFFFFu);
    const std::uint32_t h = addRoot(db, 'H', 1);
    addFile(db, h, "notes", 0, 10, 5);
    // Leaves a tombstone in the table instead of closing the gap, so ids in memory and ids in the
    // file differ from here on.
    db.removeRecord(1);
}

// Compares a source catalogue a, which may hold tombstones, with b as loaded from its file.
// Folders must keep their ids, as records refer to them by index; records are matched through the
// list of live ids. A failing ASSERT leaves only this helper, so the caller goes on with its own
// checks.
void expectSameCatalogue(const Database &a, const Database &b)
{
    ASSERT_EQ(a.volumes.size(), b.volumes.size());
    for (std::size_t i = 0; i < a.volumes.size(); ++i) {
        EXPECT_EQ(a.volumes[i].letter, b.volumes[i].letter);
        EXPECT_EQ(a.volumes[i].serial, b.volumes[i].serial);
        EXPECT_EQ(a.volumes[i].journalId, b.volumes[i].journalId);
        EXPECT_EQ(a.volumes[i].nextUsn, b.volumes[i].nextUsn);
        EXPECT_EQ(a.volumes[i].mountPoint, b.volumes[i].mountPoint);
    }
    ASSERT_EQ(a.folders.size(), b.folders.size());
    for (std::uint32_t i = 0; i < a.folders.size(); ++i) {
        EXPECT_EQ(std::uint64_t(a.folders[i].frn), std::uint64_t(b.folders[i].frn));
        EXPECT_EQ(a.folders[i].parent, b.folders[i].parent);
        EXPECT_EQ(a.folders[i].letter, b.folders[i].letter);
        EXPECT_EQ(a.folderPath(i), b.folderPath(i));
    }
    // Position k in live is the id the record must have in b. For the sample, source ids 0, 2, 3,
    // 4 become 0, 1, 2, 3.
    std::vector<std::uint32_t> live;
    for (std::uint32_t id = 0; id < a.records.size(); ++id)
        if (!a.records[id].isTombstone())
            live.push_back(id);
    ASSERT_EQ(live.size(), b.records.size());
    EXPECT_EQ(b.tombstones, 0u);
    for (std::uint32_t k = 0; k < live.size(); ++k) {
        const seek::FileRecord &x = a.records[live[k]];
        const seek::FileRecord &y = b.records[k];
        EXPECT_EQ(std::uint64_t(x.frn), std::uint64_t(y.frn));
        EXPECT_EQ(std::uint64_t(x.size), std::uint64_t(y.size));
        EXPECT_EQ(x.parent, y.parent);
        EXPECT_EQ(x.mtime, y.mtime);
        EXPECT_EQ(x.ctime, y.ctime);
        EXPECT_EQ(x.letter, y.letter);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(nameOf(a, live[k]), nameOf(b, k));
    }
}

} // namespace

// 70 is 28 bytes of header, 34 of payload and 8 of checksum. The payload of an empty catalogue is
// two 4-byte counts and one zero byte for each of the 26 drive slots: 4 + 4 + 26 = 34.
TEST(IndexFile, EmptyCatalogueIsSeventyBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data/searchIndex.db");
    Database empty;
    ASSERT_TRUE(empty.save(path, false));
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(bytes.size(), 70);
    EXPECT_EQ(bytes.left(28), header(seek::IndexFileVersion, seek::IndexFileChecksummed, 34, 34));
    EXPECT_EQ(bytes.mid(28, 34), QByteArray(34, '\0'));
    QByteArray trailer;
    // The checksum is fed the version, the flags and both sizes along with the payload, so damage
    // to those header fields can be noticed as well.
    putLe(trailer,
          seek::PayloadChecksum::of(bytes.constData() + 28, 34, seek::IndexFileVersion, seek::IndexFileChecksummed,
                                    34, 34),
          8);
    EXPECT_EQ(bytes.mid(62), trailer);

    Database loaded;
    // Something to lose: load must replace what the catalogue held, not add to it.
    addRoot(loaded, 'C');
    QString error;
    ASSERT_TRUE(loaded.load(path, &error)) << error.toStdString();
    EXPECT_TRUE(loaded.folders.empty() && loaded.records.empty() && loaded.volumes.empty());
    EXPECT_EQ(loaded.savedEpoch.load(), loaded.epoch.load());
}

// Spells out the payload byte by byte, so a change of field order, width or byte order fails here
// even if writer and reader still agree with each other.
TEST(IndexFile, GoldenBytesOfOneFolderAndOneRecord)
{
    Database db;
    db.volumes.push_back({'C', 0x01020304, 0x1122334455667788ull, 0x99, 1, ""});
    seek::FolderEntry f;
    f.frn = 5;
    f.letter = 'C';
    db.addFolder(f, "ab", 2);
    addFile(db, 0, "x.y", 0x0001000000000020ull, 513, 1600000000);
    db.records[0].ctime = 7;
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(db.serializePayload(payload));

    Bytes expected;
    putBe(expected, 1, 4); // folderCount
    putBe(expected, 1, 4); // recordCount
    // All 26 slots are written in order, an absent volume as a single 0. A present one adds 4 + 8
    // + 8 = 20 bytes after its 1.
    for (char slot = 'A'; slot <= 'Z'; ++slot) {
        if (slot != 'C') {
            expected.push_back(0);
            continue;
        }
        expected.push_back(1);
        putBe(expected, 0x01020304, 4);
        putBe(expected, 0x1122334455667788ull, 8);
        putBe(expected, 0x99, 8);
    }
    expected.push_back('C'); // folder: letter
    putBe(expected, 5, 8);   // frn
    putBe(expected, 0, 4);   // parent
    putBe(expected, 2, 4);   // nameLength
    expected.push_back('a');
    expected.push_back('b');
    putBe(expected, 0, 4);                     // record: parent
    expected.push_back('C');                   // letter
    putBe(expected, 0x0001000000000020ull, 8); // frn
    expected.push_back(0);                     // isDirectory
    putBe(expected, 513, 8);                   // size
    putBe(expected, 1600000000, 8);            // mtime
    putBe(expected, 7, 8);                     // ctime
    putBe(expected, 0, 8);                     // reserved
    putBe(expected, 3, 4);                     // nameLength
    expected.insert(expected.end(), {'x', '.', 'y'});
    EXPECT_EQ(payload, expected);
    // Counts and slots take 34 bytes, the volume's fields 20, the folder's fixed part 17 and its
    // name 2, the record's fixed part 50 and its name 3: 126 in all.
    EXPECT_EQ(payload.size(), 34u + 20u + 17u + 2u + 50u + 3u);
}

// Runs the sample through all four pairings of transform and mount points. Each must give back the
// same catalogue without its tombstone, and the version must depend on the mount points alone.
TEST(IndexFile, RoundTripsThroughBothWritersWithDenseIds)
{
    struct Case
    {
        bool transform;
        bool mounts;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.transform);
        QTemporaryDir dir;
        const QString path = dir.filePath("searchIndex.db");
        Database db;
        fillSample(db, c.mounts);
        ASSERT_TRUE(db.save(path, c.transform));
        EXPECT_EQ(db.savedEpoch.load(), db.epoch.load());
        // Readable by its owner only: no group or other bits.
        const QFileDevice::Permissions perms = QFile::permissions(path);
        // In QFileDevice::Permissions the low byte holds the group and other bits; the owner and
        // user bits lie above it.
        EXPECT_EQ(int(perms & 0x00FF), 0);
        EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"searchIndex.db"});

        const QByteArray bytes = readFile(path);
        // The version sits little-endian at offset 4. Each byte goes through uint8_t first, since
        // a char of 0x80 or more could be negative and spread its sign over the higher bits.
        const std::uint32_t version =
            std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8 | std::uint8_t(bytes[6]) << 16;
        EXPECT_EQ(version, c.mounts ? seek::IndexFileVersionMounts : seek::IndexFileVersion);
        // Flags begin at offset 8, and their lowest bit says that the payload is transformed and
        // has to be decoded.
        EXPECT_EQ(bytes[8] & 1, c.transform ? 1 : 0);

        Database loaded;
        QString error;
        ASSERT_TRUE(loaded.load(path, &error)) << error.toStdString();
        expectSameCatalogue(db, loaded);
        // The records checked here had ids 3 and 2 in the source; the dropped tombstone at id 1
        // moved each down by one.
        EXPECT_EQ(loaded.records[2].mtime, 0xFFFFFFFFu);
        EXPECT_EQ(loaded.records[1].ctime, 0xFFFFFFFFu);
        EXPECT_EQ(loaded.recordPath(1), c.mounts ? "/Docs/report.pdf" : "C:/Docs/report.pdf");
        // Loading builds neither the file-number maps nor the search index; the dirty mark records
        // that the index has still to be made.
        EXPECT_FALSE(loaded.frnMapsBuilt);
        EXPECT_TRUE(loaded.searchIndexDirty);
        EXPECT_TRUE(loaded.tryEnsureSearchIndex(true));
    }
}

namespace {

// A catalogue large enough that its records are read in parts: names of
// every length up to 40 bytes (some empty), in several folders.
void fillLarge(Database &db)
{
    fillSample(db, false);
    const std::uint32_t root = 0;
    std::vector<std::uint32_t> folders{root};
    for (int i = 0; i < 20; ++i)
        folders.push_back(addFolder(db, root, "dir" + std::to_string(i), 500 + i));
    for (std::uint32_t i = 0; i < 70001; ++i) {
        // Every 997th name is empty. The others are an f followed by i % 40 copies of a letter, so
        // lengths run from 1 to 40: i = 41 gives "fp", i = 79 an f and 39 letters.
        const std::string name = i % 997 == 0 ? std::string() : "f" + std::string(i % 40, char('a' + i % 26));
        addFile(db, folders[i % folders.size()], name, 10000 + i, i * 3ull, 1600000000u + i, i % 13 == 0);
    }
}

} // namespace

// The records of a large table are read in parts on every processor; what
// the parts give is the catalogue the file holds, and a record the writer
// cannot have written fails the whole file wherever it stands.
TEST(IndexFile, ALargeTableIsReadExactlyAndRefusedForAnyBadRecord)
{
    Database db;
    fillLarge(db);
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    ASSERT_TRUE(db.save(path, false));
    Database loaded;
    QString error;
    ASSERT_TRUE(loaded.load(path, &error)) << error.toStdString();
    expectSameCatalogue(db, loaded);
    EXPECT_EQ(loaded.names.total(), db.names.total() - 8u) << "all but the removed record's name";

    struct Case
    {
        const char *name;
        std::function<void(Database &, std::uint32_t)> spoil;
    };
    // Both faults are put into the catalogue in memory. serializePayload writes them without
    // complaint, so it is the reader's checks that are under test.
    const std::vector<Case> cases = {
        {"a letter that is no slot", [](Database &d, std::uint32_t id) { d.records[id].letter = 'a'; }},
        {"a folder past the table",
         [](Database &d, std::uint32_t id) { d.records[id].parent = std::uint32_t(d.folders.size()) + 3; }},
    };
    for (const Case &c : cases) {
        // Near the start, further in and at the very end, so a fault in a later part must fail the
        // whole parse too. The last id is 70005: 5 sample slots plus 70001 files, counted from 0.
        for (const std::uint32_t at : {5u, 40000u, 52506u, std::uint32_t(db.records.size() - 1)}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << at);
            Database spoiled;
            fillLarge(spoiled);
            ASSERT_LT(at, spoiled.records.size());
            c.spoil(spoiled, at);
            std::vector<std::uint8_t> payload;
            ASSERT_TRUE(spoiled.serializePayload(payload));
            Database reader;
            EXPECT_FALSE(reader.parsePayload(payload.data(), payload.size(), true, seek::IndexFileVersion));
        }
    }
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(db.serializePayload(payload));
    // The payload must be used up exactly, so the single extra byte pushed below is refused like
    // any cut. The last record is 50 + 1 bytes long, its name being just "f", so a cut of 60
    // removes it and reaches into the one before.
    for (const std::size_t cut : {std::size_t(1), std::size_t(60), payload.size() / 2}) {
        SCOPED_TRACE(testing::Message() << "cut by " << cut);
        Database reader;
        EXPECT_FALSE(reader.parsePayload(payload.data(), payload.size() - cut, true, seek::IndexFileVersion));
    }
    payload.push_back(0);
    Database reader;
    EXPECT_FALSE(reader.parsePayload(payload.data(), payload.size(), true, seek::IndexFileVersion));
}

TEST(IndexFile, ReaderWithoutMountPointsRejectsTheExtendedVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    Database db;
    fillSample(db, true);
    ASSERT_TRUE(db.save(path, false));
    QByteArray bytes = readFile(path);
    // The extended file differs only by its version and the trailing
    // extension; as 0x00020006 the extension would be silently dropped.
    bytes[4] = char(0x08);
    // The patched byte no longer matches the checksum either, so the expected text also shows that
    // the version is checked first.
    ASSERT_TRUE(writeFile(path, bytes));
    Database loaded;
    QString error;
    EXPECT_FALSE(loaded.load(path, &error));
    EXPECT_EQ(error, "unsupported database version");
}

// Builds an old file by hand: both counts stand in the header, and records have no letter, frn or
// ctime of their own. The missing letter and frn must load as 0.
TEST(IndexFile, LoadsTheLegacyLayout)
{
    QByteArray file;
    putLe(file, seek::IndexFileMagic, 4);
    putLe(file, seek::IndexFileLegacyVersion, 4);
    putLe(file, 0, 4);
    putLe(file, 1, 4); // folders
    putLe(file, 2, 4); // records
    for (char slot = 'A'; slot <= 'Z'; ++slot) {
        file.append(char(slot == 'D' ? 1 : 0));
        if (slot == 'D') {
            putLe(file, 42, 4);
            putLe(file, 7, 8);
            putLe(file, 8, 8);
        }
    }
    file.append('D');
    putLe(file, 5, 8);
    putLe(file, 0, 4);
    putLe(file, 0, 4);
    putLe(file, 0, 4); // record 0: parent
    file.append(char(1));
    putLe(file, 0, 8);
    putLe(file, 0, 8);
    putLe(file, 3, 4);
    file.append("sub");
    putLe(file, 0, 4); // record 1
    file.append(char(0));
    putLe(file, 99, 8);
    // 2^33 does not fit the 32-bit time: it must be held at 0xFFFFFFFF, not cut to its low 32
    // bits, which would give 0.
    putLe(file, 1ull << 33, 8);
    putLe(file, 5, 4);
    file.append("f.txt");

    QTemporaryDir dir;
    const QString path = dir.filePath("legacy.db");
    ASSERT_TRUE(writeFile(path, file));
    Database db;
    QString error;
    ASSERT_TRUE(db.load(path, &error)) << error.toStdString();
    ASSERT_EQ(db.volumes.size(), 1u);
    EXPECT_EQ(db.volumes[0].letter, 'D');
    EXPECT_EQ(db.volumes[0].serial, 42u);
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_TRUE(db.records[0].isDirectory());
    EXPECT_EQ(std::uint64_t(db.records[1].frn), 0u);
    EXPECT_EQ(db.records[1].letter, 0);
    EXPECT_EQ(std::uint64_t(db.records[1].size), 99u);
    EXPECT_EQ(db.records[1].mtime, 0xFFFFFFFFu);
    EXPECT_EQ(nameOf(db, 1), "f.txt");

    // Truncated inside a record, or counts the file cannot hold.
    Database again;
    ASSERT_TRUE(writeFile(path, file.left(file.size() - 2)));
    EXPECT_FALSE(again.load(path, &error));
    EXPECT_EQ(error, "legacy database parse failed");
    QByteArray huge = file;
    // The record count is at offset 16, after the magic, the version, a zero field and the folder
    // count, lowest byte first: 0x02FAF080.
    huge[16] = char(0x80);
    huge[17] = char(0xF0);
    huge[18] = char(0xFA);
    huge[19] = char(0x02); // 50,000,000 records
    ASSERT_TRUE(writeFile(path, huge));
    EXPECT_FALSE(again.load(path, &error));
    EXPECT_EQ(error, "legacy database parse failed");
    // The count must be held against the bytes at hand before memory is reserved; otherwise a tiny
    // file could demand room for 50 million records.
    EXPECT_LT(again.records.capacity(), 100u);
}

// The cases follow load through its steps: magic, version, flags, sizes, payload, decoding,
// parsing. The text is compared exactly, so it also proves which step refused the file.
TEST(IndexFile, RejectsBrokenFilesWithTheirErrorText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.db");
    Database sample;
    fillSample(sample, false);
    std::vector<std::uint8_t> payload;
    sample.serializePayload(payload);
    // The flags leave out IndexFileChecksummed, here and in the cases below, so damaged payloads
    // reach the decoder and the parser instead of failing as a checksum mismatch.
    const QByteArray good = fileWith(header(seek::IndexFileVersion, 0, payload.size(), payload.size()), payload);

    Bytes hugeCounts = payload;
    hugeCounts[0] = 0x05;
    hugeCounts[1] = 0xF5;
    hugeCounts[2] = 0xE1;
    hugeCounts[3] = 0x01; // 100,000,001 folders
    Bytes manyRecords = payload;
    manyRecords[4] = 0x02;
    manyRecords[5] = 0xFA;
    manyRecords[6] = 0xF0;
    manyRecords[7] = 0x80; // 50,000,000 records in a few hundred bytes
    Bytes garbage = {'B', 'Z', 'h', '9', 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    Bytes transformed;
    seek::encodePayload(payload.data(), payload.size(), transformed);

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *error;
    };
    // The short headers end inside a field: 6 bytes hold half the version, 10 half the flags, 24
    // all but the last 4 bytes of the sizes. 0x100000000 would become 0 if narrowed to 32 bits;
    // asking for the absent payload shows it was not. In the truncated record the header agrees
    // with the shortened payload, so only the parser can notice.
    const Case cases[] = {
        {"magic", QByteArray("EZDX\x06\0\x02\0", 8), "invalid magic (not an EZDB file)"},
        {"short magic", QByteArray("EZ"), "invalid magic (not an EZDB file)"},
        {"version", header(1, 0, 0, 0).left(6), "cannot read version"},
        {"unsupported", header(0x00020005, 0, 0, 0), "unsupported database version"},
        {"flags", header(seek::IndexFileVersion, 0, 0, 0).left(10), "cannot read flags"},
        {"sizes", header(seek::IndexFileVersion, 0, 0, 0).left(24), "cannot read payload sizes"},
        {"too large", header(seek::IndexFileVersion, 0, 0x200000001ull, 0x200000001ull), "payload too large"},
        {"4 GiB", header(seek::IndexFileVersion, 0, 0x100000000ull, 0x100000000ull), "cannot read payload data"},
        {"short payload", good.left(good.size() - 1).left(28 + 10), "cannot read payload data"},
        {"bad transform", fileWith(header(seek::IndexFileVersion, 1, 1, garbage.size()), garbage),
         "cannot decode the transformed payload"},
        {"raw size",
         fileWith(header(seek::IndexFileVersion, 1, payload.size() + 1, transformed.size()), transformed),
         "payload size mismatch after decoding"},
        {"too many folders",
         fileWith(header(seek::IndexFileVersion, 0, payload.size(), payload.size()), hugeCounts),
         "database payload parse failed"},
        {"counts beyond the file",
         fileWith(header(seek::IndexFileVersion, 0, payload.size(), payload.size()), manyRecords),
         "database payload parse failed"},
        {"truncated record",
         fileWith(header(seek::IndexFileVersion, 0, payload.size() - 3, payload.size() - 3),
                  Bytes(payload.begin(), payload.end() - 3)),
         "database payload parse failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeFile(path, c.bytes));
        Database db;
        fillSample(db, false);
        QString error;
        EXPECT_FALSE(db.load(path, &error)) << c.what;
        EXPECT_EQ(error, QString(c.error)) << c.what;
        if (QString(c.error) == "database payload parse failed") {
            // The old content is not kept, and nothing was sized from the counts.
            EXPECT_LT(db.records.capacity(), 1000u) << c.what;
            EXPECT_TRUE(db.volumes.size() <= 2) << c.what;
        }
    }
    Database db;
    QString error;
    EXPECT_FALSE(db.load(dir.filePath("missing.db"), &error));
    EXPECT_EQ(error, "cannot open file");
}

// A save that lets go of the catalogue between flushes must notice a change made meanwhile and
// give up, since the bytes already written may no longer match.
TEST(IndexFile, StreamingSaveGivesUpWhenTheCatalogueChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("searchIndex.db");
    Database db;
    const std::uint32_t root = addRoot(db, 'C');
    // Enough names for more than one 1 MiB flush.
    for (int i = 0; i < 30000; ++i)
        addFile(db, root, "file-number-" + std::to_string(i) + ".dat", 0, std::uint64_t(i));
    ASSERT_TRUE(db.save(path, false));
    const QByteArray before = readFile(path);
    EXPECT_GT(before.size(), 0x100000);

    bool changed = false;
    // The writer calls this while the mutex is free; locking it here would hang otherwise, as one
    // thread cannot take a std::mutex twice. Only the first call adds a record, so a single change
    // has to be enough.
    db.unlockedReadHook = [&] {
        if (changed)
            return;
        changed = true;
        std::lock_guard<std::mutex> guard(db.catalogueMutex);
        addFile(db, root, "late.txt");
    };
    const std::uint64_t saved = db.savedEpoch.load();
    Database::SaveFailure failure;
    EXPECT_FALSE(db.save(path, false, false, &failure));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(failure.catalogueChanged) << "giving way to a change is no write error";
    EXPECT_TRUE(failure.reason.isEmpty()) << qPrintable(failure.reason);
    // The mark must stay where it was, or the unsaved change would count as saved.
    EXPECT_EQ(db.savedEpoch.load(), saved);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"searchIndex.db"});

    db.unlockedReadHook = nullptr;
    ASSERT_TRUE(db.save(path, false));
    Database loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.records.size(), 30001u);

    // However busy the catalogue, a save that holds it to the end completes.
    int changes = 0;
    // This hook adds a record at each call, so a save that releases the lock cannot finish. The
    // later save passes true as its third argument and keeps the lock, during which the hook must
    // not run.
    db.unlockedReadHook = [&] {
        std::lock_guard<std::mutex> guard(db.catalogueMutex);
        addFile(db, root, "busy-" + std::to_string(changes++) + ".txt");
    };
    EXPECT_FALSE(db.save(path, false));
    const int changesBefore = changes;
    ASSERT_TRUE(db.save(path, false, true));
    EXPECT_EQ(changes, changesBefore) << "nothing changed the catalogue while it was held";
    EXPECT_EQ(db.savedEpoch.load(), db.epoch.load());
    Database again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.records.size(), db.records.size());
}

// The path runs through an ordinary file, so the folder for the index cannot be created, whichever
// writer is used.
TEST(IndexFile, SaveFailsCleanlyWhenTheFolderCannotBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("blocker"), "x"));
    Database db;
    EXPECT_FALSE(db.save(dir.filePath("blocker/searchIndex.db"), false));
    EXPECT_FALSE(db.save(dir.filePath("blocker/searchIndex.db"), true));
    EXPECT_EQ(readFile(dir.filePath("blocker")), QByteArray("x"));
}

// A disk that fills up during a save, or a layer that drops writes it
// reported as done, never costs the index already on the disk: both writers
// give up, the old file stays byte for byte, and no temporary file remains.
TEST(IndexFile, AFailedSaveKeepsThePreviousIndex)
{
    struct Case
    {
        platform::WriteFault fault;
        bool transform;
    };
    for (const Case c :
         {Case{platform::WriteFault::DiskFull, false}, Case{platform::WriteFault::DiskFull, true},
          Case{platform::WriteFault::LostWrite, false}, Case{platform::WriteFault::LostWrite, true}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("searchIndex.db");
        Database db;
        fillSample(db, false);
        ASSERT_TRUE(db.save(path, c.transform));
        const QByteArray before = readFile(path);

        platform::setWriteFaultForTesting(c.fault, 40);
        Database::SaveFailure failure;
        const bool saved = db.save(path, c.transform, false, &failure);
        // The fault stays in force until it is replaced, so it is cleared before the checks and
        // before the next round's first save, which has to succeed.
        platform::setWriteFaultForTesting(platform::WriteFault::None);

        EXPECT_FALSE(saved) << int(c.fault) << c.transform;
        EXPECT_FALSE(failure.catalogueChanged) << int(c.fault) << c.transform;
        EXPECT_FALSE(failure.reason.isEmpty()) << "the writer says what failed";
        EXPECT_EQ(readFile(path), before);
        // Hidden files are listed too, so a temporary file with a leading dot would be found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"searchIndex.db"});
    }
}
