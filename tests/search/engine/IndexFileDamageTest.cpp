// Damaged and crafted index files: each is refused, so that the catalogue is
// built afresh instead of being trusted with part of its entries.

#include "CatalogueFixture.h"
#include "IndexFileBytes.h"

#include "search/engine/PayloadTransform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

using namespace enginetest;
using namespace indexfiletest;
using seek::Database;

namespace {

// One volume C (mounted at "/m" when asked) with its root folder and the
// files "a.txt", "b.txt" and "c.txt". In its payload the slot of C starts at
// 10, the root folder at 54 and the first record at 71.
void fillTiny(Database &db, bool mount = false)
{
    db.volumes.push_back({'C', 7, 9, 11, 1, mount ? "/m" : ""});
    const std::uint32_t root = addRoot(db, 'C');
    addFile(db, root, "a.txt", 100, 1);
    addFile(db, root, "b.txt", 101, 2);
    addFile(db, root, "c.txt", 102, 3);
}

Bytes tinyPayload(bool mount = false)
{
    Database db;
    fillTiny(db, mount);
    Bytes payload;
    db.serializePayload(payload);
    return payload;
}

// Offsets into tinyPayload(), fixed by hand, so a layout change must be followed here. A record is
// 46 bytes, a four-byte name length and the name: "a.txt" starts at 71 + 50 = 121 and the second
// record at 126.
constexpr std::size_t SlotC = 10, Folder = 54, Record = 71;
constexpr std::size_t RecordName = Record + 50; // the name bytes of "a.txt"

// Counts and name lengths in the payload are big-endian, unlike the little-endian file header:
// 65535 becomes 00 00 FF FF.
void setBe32(Bytes &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// Works on its own copy, so the caller's bytes stay intact. The default mask changes the lowest
// bit; mask 2 turns a 3 into a 1.
QByteArray flipped(QByteArray bytes, int at, int mask = 1)
{
    bytes[at] = char(bytes[at] ^ mask);
    return bytes;
}

struct Loaded
{
    bool ok = false;
    QString error;
    std::size_t records = 0;
};

// Loads the bytes through a real file into a fresh Database, so the record count holds only what
// this load left behind. It is taken after a refusal too, which lets tests check that nothing
// stays. A failed write gives ok false with an empty error.
Loaded loadBytes(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath("searchIndex.db");
    Loaded out;
    if (!writeFile(path, bytes))
        return out;
    Database db;
    std::lock_guard<std::mutex> lock(db.catalogueMutex);
    out.ok = db.load(path, &out.error);
    out.records = db.records.size();
    return out;
}

// Bytes that end right where an unreadable page begins: a read of one byte
// past them ends the process, in every build.
class GuardedBytes
{
public:
    explicit GuardedBytes(const Bytes &bytes)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages and adds one for the guard. With pages of 4096 bytes, 236 bytes
        // need two pages in all, and the data starts at offset 4096 - 236 = 3860.
        m_pages = (bytes.size() + page - 1) / page + 1;
        m_length = m_pages * page;
        void *mapped = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        m_base = static_cast<std::uint8_t *>(mapped);
        std::uint8_t *guard = m_base + (m_pages - 1) * page;
        // On failure m_data stays null, which the test asserts against, while m_base is already
        // set so that the destructor still unmaps the pages.
        if (mprotect(guard, page, PROT_NONE) != 0)
            return;
        m_data = guard - bytes.size();
        std::copy(bytes.begin(), bytes.end(), m_data);
    }
    ~GuardedBytes()
    {
        if (m_base)
            munmap(m_base, m_length);
    }
    // A copy would hold the same mapping and unmap it a second time.
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;
    const std::uint8_t *data() const { return m_data; }

private:
    std::uint8_t *m_base = nullptr;
    std::uint8_t *m_data = nullptr;
    std::size_t m_pages = 0, m_length = 0;
};

} // namespace

TEST(IndexFileDamage, ChecksumIsTheSameInPiecesAndBoundToTheHeader)
{
    Bytes data(1000);
    std::mt19937 rng(3);
    for (std::uint8_t &b : data)
        b = std::uint8_t(rng());
    const std::uint64_t whole = seek::PayloadChecksum::of(data.data(), data.size(), 6, 2, 1000, 1000);
    // How the bytes are cut must not change the sum, not even with a short last piece: pieces of 7
    // end with 6 bytes, pieces of 999 with a single one.
    for (std::size_t piece : {1, 7, 31, 32, 33, 100, 999}) {
        seek::PayloadChecksum sum;
        for (std::size_t at = 0; at < data.size(); at += piece)
            sum.add(data.data() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(sum.finish(6, 2, 1000, 1000), whole) << "pieces of " << piece;
    }
    // One thing differs at a time: the version, the flags, the raw size, and last the data itself,
    // one byte shorter under unchanged header sizes.
    EXPECT_NE(seek::PayloadChecksum::of(data.data(), data.size(), 7, 2, 1000, 1000), whole);
    EXPECT_NE(seek::PayloadChecksum::of(data.data(), data.size(), 6, 3, 1000, 1000), whole);
    EXPECT_NE(seek::PayloadChecksum::of(data.data(), data.size(), 6, 2, 999, 1000), whole);
    EXPECT_NE(seek::PayloadChecksum::of(data.data(), 999, 6, 2, 1000, 1000), whole);
}

TEST(IndexFileDamage, EverySingleBitFlipOfASavedFileIsRefused)
{
    QTemporaryDir dir;
    for (bool transform : {false, true}) {
        SCOPED_TRACE(testing::Message() << transform);
        const QString saved = dir.filePath("saved.db");
        Database db;
        fillTiny(db, true);
        ASSERT_TRUE(db.save(saved, transform));
        const QByteArray good = readFile(saved);
        // The untouched file has to load, or the refusals below would say nothing about the
        // flipped bit.
        ASSERT_TRUE(loadBytes(dir, good).ok);
        for (int byte = 0; byte < good.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray bad = good;
                bad[byte] = char(bad[byte] ^ (1 << bit));
                EXPECT_FALSE(loadBytes(dir, bad).ok)
                    << (transform ? "transformed" : "plain") << " file, byte " << byte << " bit " << bit;
            }
        }
    }
}

TEST(IndexFileDamage, FilesWithoutTheTrailerAreStillRead)
{
    QTemporaryDir dir;
    const Bytes payload = tinyPayload(true);
    Bytes transformed;
    ASSERT_TRUE(seek::encodePayload(payload.data(), payload.size(), transformed));
    // Neither header sets IndexFileChecksummed, so the loader must not expect eight more bytes
    // after the payload. The second one states two different things as sizes: the decoded length
    // and the stored length.
    const QByteArray files[] = {
        plainFile(seek::IndexFileVersionMounts, payload),
        fileWith(
            header(seek::IndexFileVersionMounts, seek::IndexFileTransformed, payload.size(), transformed.size()),
            transformed),
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString path = dir.filePath("old.db");
        ASSERT_TRUE(writeFile(path, file));
        Database db;
        QString error;
        ASSERT_TRUE(db.load(path, &error)) << error.toStdString();
        ASSERT_EQ(db.records.size(), 3u);
        // Needs the mount point, the root folder and the third name together, so all parts of the
        // payload must have been read.
        EXPECT_EQ(db.recordPath(2), "/m/c.txt");
    }
}

TEST(IndexFileDamage, WrongCountsVersionsAndTrailingBytesAreRefused)
{
    QTemporaryDir dir;
    const Bytes payload = tinyPayload();
    const Bytes extended = tinyPayload(true);
    auto withRecordCount = [](Bytes b, std::uint32_t n) {
        setBe32(b, 4, n);
        return b;
    };
    auto withFolderCount = [](Bytes b, std::uint32_t n) {
        setBe32(b, 0, n);
        return b;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // Compared exactly, so a case passes only when the intended check refuses the file, not
        // some other one on the way.
        const char *error;
    };
    // The header takes 28 bytes: three fields of 4 and two of 8. So 28 + 7 is the low byte of the
    // record count, where mask 2 makes 3 into 1; byte 4 is the low byte of the version; and 28
    // plus the payload size is the first byte of the trailer.
    const Case cases[] = {
        // Written before the trailer: the payload alone must say it is damaged.
        {"old file, record count 3 read as 1", plainFile(seek::IndexFileVersion, withRecordCount(payload, 1)),
         "database payload parse failed"},
        {"old file, record count 3 read as 2", plainFile(seek::IndexFileVersion, withRecordCount(payload, 2)),
         "database payload parse failed"},
        {"old file, folder count 1 read as 0", plainFile(seek::IndexFileVersion, withFolderCount(payload, 0)),
         "database payload parse failed"},
        {"old file, mount points read as the plain version", plainFile(seek::IndexFileVersion, extended),
         "database payload parse failed"},
        {"old file, one byte more", plainFile(seek::IndexFileVersion, payload) + QByteArray(1, '\0'),
         "bytes after the payload"},
        // Written with the trailer.
        {"record count read as 1", flipped(checksummedFile(seek::IndexFileVersion, payload), 28 + 7, 2),
         "payload checksum mismatch"},
        {"mount points read as the plain version",
         flipped(checksummedFile(seek::IndexFileVersionMounts, extended), 4), "payload checksum mismatch"},
        {"one byte more", checksummedFile(seek::IndexFileVersion, payload) + QByteArray(1, '\0'),
         "bytes after the payload"},
        {"trailer cut", checksummedFile(seek::IndexFileVersion, payload).chopped(1), "cannot read payload data"},
        {"trailer bit", flipped(checksummedFile(seek::IndexFileVersion, payload), 28 + int(payload.size())),
         "payload checksum mismatch"},
        {"unknown flag", fileWith(header(seek::IndexFileVersion, 4, payload.size(), payload.size()), payload),
         "unsupported database flags"},
    };
    for (const Case &c : cases) {
        const Loaded loaded = loadBytes(dir, c.bytes);
        EXPECT_FALSE(loaded.ok) << c.what;
        EXPECT_EQ(loaded.error, QString(c.error)) << c.what;
        EXPECT_EQ(loaded.records, 0u) << c.what << ": nothing of a refused file is kept";
    }
}

// Crafted content with a correct checksum: what the loader relies on is
// checked on its own.
TEST(IndexFileDamage, StructurallyInvalidContentIsRefused)
{
    QTemporaryDir dir;
    using Edit = std::function<void(Bytes &)>;
    auto byteAt = [](std::size_t at, std::uint8_t value) -> Edit { return [=](Bytes &b) { b[at] = value; }; };
    // Writes the length and inserts the missing bytes before the five of "a.txt", so the name
    // really is that long: 65535 inserts 65530. The later records move but stay whole, which
    // leaves the length limit as the only thing tested.
    auto nameOfLength = [](std::uint32_t length) -> Edit {
        return [=](Bytes &b) {
            setBe32(b, RecordName - 4, length);
            b.insert(b.begin() + RecordName, length - 5, 'x');
        };
    };
    // The mount-point entry is the last: letter, two length bytes, "/m".
    auto mountLetter = [](std::uint8_t letter) -> Edit { return [=](Bytes &b) { b[b.size() - 5] = letter; }; };
    struct Case
    {
        const char *what;
        bool mount;
        Edit edit;
        bool loads;
    };
    // With one folder in the table, parent 1 is already past its end. '@' and '[' are the
    // neighbours of 'A' and 'Z', so both ends of the letter range are tested. Letter 0 is accepted
    // for a record yet refused for a folder.
    const Case cases[] = {
        {"as written", false, [](Bytes &) {}, true},
        {"present byte 2", false, byteAt(SlotC, 2), false},
        {"folder parent past the table", false, byteAt(Folder + 12, 1), false},
        {"record parent past the table", false, byteAt(Record + 3, 1), false},
        {"folder letter '@'", false, byteAt(Folder, '@'), false},
        {"folder letter '['", false, byteAt(Folder, '['), false},
        {"folder letter 0", false, byteAt(Folder, 0), false},
        {"folder letter 'A'", false, byteAt(Folder, 'A'), true},
        {"folder letter 'Z'", false, byteAt(Folder, 'Z'), true},
        {"record letter '@'", false, byteAt(Record + 4, '@'), false},
        {"record letter '['", false, byteAt(Record + 4, '['), false},
        {"record letter 0xC3", false, byteAt(Record + 4, 0xC3), false},
        {"record letter 'A'", false, byteAt(Record + 4, 'A'), true},
        {"record letter 'Z'", false, byteAt(Record + 4, 'Z'), true},
        {"record letter 0 (a legacy record saved again)", false, byteAt(Record + 4, 0), true},
        {"name of 65,535 bytes", false, nameOfLength(65535), true},
        {"name of 65,536 bytes", false, nameOfLength(65536), false},
        {"mount point of slot '@'", true, mountLetter('@'), false},
        {"mount point of slot '['", true, mountLetter('['), false},
        {"mount point of slot 'A'", true, mountLetter('A'), true},
        {"mount point of slot 'Z'", true, mountLetter('Z'), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes payload = tinyPayload(c.mount);
        // The edits use fixed offsets, so a changed layout has to stop here before they hit other
        // bytes. The mount point adds 6 bytes to the 236.
        ASSERT_EQ(payload.size(), c.mount ? 242u : 236u);
        c.edit(payload);
        const std::uint32_t version = c.mount ? seek::IndexFileVersionMounts : seek::IndexFileVersion;
        // Both forms must give the same verdict: a matching checksum does not replace the
        // structure checks, and a file without one still gets them.
        for (const QByteArray &file : {checksummedFile(version, payload), plainFile(version, payload)}) {
            const Loaded loaded = loadBytes(dir, file);
            EXPECT_EQ(loaded.ok, c.loads) << c.what << ": " << loaded.error.toStdString();
            if (!c.loads)
                EXPECT_EQ(loaded.error, "database payload parse failed") << c.what;
        }
    }
}

// The last record's name length promises bytes past the payload's end: the
// load is refused before one byte past it is read (the payload parsed from
// bytes that an unreadable page follows; a sanitizer build also reads the
// decoded payload from a buffer of its exact size).
TEST(IndexFileDamage, ANameCrossingThePayloadEndIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    // Each record is 50 bytes plus a five-byte name, so the third starts at 71 + 110 = 181 and its
    // name length at 227. Four length bytes and five name bytes later the payload ends at 236.
    constexpr std::size_t LastRecord = Record + 2 * (50 + 5);
    constexpr std::size_t LastNameLength = LastRecord + 46;
    // One byte too many, 4096 too many, and the longest length that loads when its bytes exist.
    // The last shows that the refusal comes from the missing bytes and not from the length limit.
    for (const std::uint32_t length : {6u, 5u + 4096u, 65535u}) {
        SCOPED_TRACE(length);
        Bytes payload = tinyPayload();
        ASSERT_EQ(payload.size(), LastNameLength + 4 + 5) << "the name of c.txt ends the payload";
        setBe32(payload, LastNameLength, length);
        {
            const GuardedBytes guarded(payload);
            ASSERT_NE(guarded.data(), nullptr);
            Database db;
            std::lock_guard<std::mutex> lock(db.catalogueMutex);
            EXPECT_FALSE(db.parsePayload(guarded.data(), payload.size(), true, seek::IndexFileVersion));
        }
        // Encoded after the edit, so the transform and the sizes in the header agree with the
        // altered payload and only the parser can refuse it.
        Bytes transformed;
        ASSERT_TRUE(seek::encodePayload(payload.data(), payload.size(), transformed));
        const QByteArray files[] = {
            plainFile(seek::IndexFileVersion, payload),
            checksummedFile(seek::IndexFileVersion, payload),
            fileWith(
                header(seek::IndexFileVersion, seek::IndexFileTransformed, payload.size(), transformed.size()),
                transformed),
        };
        for (const QByteArray &file : files) {
            const Loaded loaded = loadBytes(dir, file);
            EXPECT_FALSE(loaded.ok);
            EXPECT_EQ(loaded.error, QString("database payload parse failed"));
            EXPECT_EQ(loaded.records, 0u);
        }
    }
}
