// The index file of seek::Database: serialising, parsing, saving and
// loading (layout in IndexFileFormat.h).

#include "Database.h"
#include "search/engine/SearchLog.h"

#include "IndexFileFormat.h"
#include "ParallelSort_p.h"
#include "PayloadChecksum.h"
#include "PayloadTransform.h"
#include "platform/base/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

namespace seek {

namespace {

// Payload integers are big-endian, while the header and trailer use the little-endian putLe
// helpers further down. Returning the position after the written bytes lets a caller chain fields
// without tracking offsets.
inline std::uint8_t *putBe32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
    return p + 4;
}

// The inner call writes the high half and returns where the low half goes, so the eight bytes come
// out most significant first.
inline std::uint8_t *putBe64(std::uint8_t *p, std::uint64_t v)
{
    return putBe32(putBe32(p, std::uint32_t(v >> 32)), std::uint32_t(v));
}

// Each byte that is shifted is widened to an unsigned 32-bit value first. Left as a promoted int,
// a top byte of 0x80 or more shifted by 24 would reach the sign bit.
inline std::uint32_t getBe32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline std::uint64_t getBe64(const std::uint8_t *p)
{
    return (std::uint64_t(getBe32(p)) << 32) | getBe32(p + 4);
}

// A name length the writer writes: the catalogue keeps at most MaxNameLength
// bytes of a name, so a longer one would be cut short silently.
inline bool plausibleName(std::uint32_t n)
{
    return n <= MaxNameLength;
}

// Slots are the letters A to Z, matching the 26 presence bytes of the payload. A folder with
// another letter makes the parse fail.
inline bool isSlotLetter(std::uint8_t letter)
{
    return letter >= 'A' && letter <= 'Z';
}

// Times take 64 bits in the file but 32 in a record. A plain cast would turn 0x100000000 into 0, a
// time that looks valid, so a value that does not fit becomes TimeOutOfRange.
inline std::uint32_t saturate32(std::uint64_t v)
{
    return v > 0xFFFFFFFFull ? TimeOutOfRange : std::uint32_t(v);
}

// Appends `n` bytes to `out` and returns where they start.
inline std::uint8_t *grow(std::vector<std::uint8_t> &out, std::size_t n)
{
    // The position is kept as an offset because resize() may move the buffer. For the same reason
    // the returned pointer holds only until the vector grows again.
    const std::size_t at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

// Appends entries to a payload buffer through a write position: the buffer
// grows (and is zero-filled) in large steps rather than once per entry, and
// content() cuts it to the bytes written, for a flush or the end.
class PayloadWriter
{
public:
    // Writing starts behind what the buffer already holds, so the counts and volume entries that
    // serializePayload() put there first are kept.
    explicit PayloadWriter(std::vector<std::uint8_t> &out)
        : m_out(out)
        , m_used(out.size())
    {}
    // Returns room for n bytes, valid until the next call, which may reallocate. A first entry of
    // 60 bytes in an empty buffer sizes it to 65536 bytes, and the entries after it then fill that
    // space without a resize. The max() covers an entry larger than one step.
    std::uint8_t *grow(std::size_t n)
    {
        if (m_used + n > m_out.size())
            m_out.resize(std::max(m_used + n, m_out.size() + Step));
        std::uint8_t *const at = m_out.data() + m_used;
        m_used += n;
        return at;
    }
    std::size_t size() const { return m_used; }
    // Between calls the buffer is usually longer than what was written, with zeros at its end.
    // Anything that reads or appends to the vector directly has to go through here first, or those
    // zeros would end up in the payload.
    std::vector<std::uint8_t> &content()
    {
        m_out.resize(m_used);
        return m_out;
    }
    // After a flush emptied the buffer.
    void resume() { m_used = m_out.size(); }

private:
    // The growth step is 64 KiB.
    static constexpr std::size_t Step = 0x10000;
    std::vector<std::uint8_t> &m_out;
    std::size_t m_used;
};

// Used for the header and the trailer, which load() reads back with its own little-endian lambdas.
void putLe32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void putLe64(std::uint8_t *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Fields by offset: magic at 0, version at 4, flags at 8, decoded size at 12, stored size at 20.
// load() reads them in this order, so a change here needs the same change there. The two sizes
// differ only when the payload is transformed.
QByteArray headerBytes(std::uint32_t version, std::uint32_t flags, std::uint64_t rawSize, std::uint64_t storedSize)
{
    QByteArray h(int(IndexFileHeaderBytes), '\0');
    auto *p = reinterpret_cast<std::uint8_t *>(h.data());
    putLe32(p, IndexFileMagic);
    putLe32(p + 4, version);
    putLe32(p + 8, flags);
    putLe64(p + 12, rawSize);
    putLe64(p + 20, storedSize);
    return h;
}

// The trailer is the eight-byte checksum directly after the payload. load() finds it at the header
// size plus the stored size.
QByteArray trailerBytes(std::uint64_t checksum)
{
    QByteArray t(int(IndexFileTrailerBytes), '\0');
    putLe64(reinterpret_cast<std::uint8_t *>(t.data()), checksum);
    return t;
}

// Creates the missing folders above the target; failures show up when the
// file itself cannot be created.
void makeParentFolders(const QString &target)
{
    const QFileInfo info(target);
    QDir().mkpath(info.absolutePath());
}

// The catalogue lists every file name of the user: owner only, from the
// moment the temporary file exists. The writer flushes and checks the size
// before the old file is replaced, so a full disk keeps the old index.
bool openForSaving(platform::AtomicFileWriter &file)
{
    file.setOwnerOnly(true);
    if (file.open())
        return true;
    qCWarning(lcSearch, "cannot save the index: %s", qUtf8Printable(file.errorString()));
    return false;
}

bool writeAll(platform::AtomicFileWriter &file, const void *data, std::size_t length)
{
    return file.write(static_cast<const char *>(data), qint64(length));
}

// Both paths of save() store savedEpoch only after this has succeeded, so a failed commit leaves
// the catalogue counted as unsaved.
bool commitSaved(platform::AtomicFileWriter &file)
{
    if (file.commit())
        return true;
    qCWarning(lcSearch, "cannot save the index: %s", qUtf8Printable(file.errorString()));
    return false;
}

// Little-endian reader over a QFile for the legacy layout.
class LegacyReader
{
public:
    explicit LegacyReader(QFile &file)
        : m_file(file)
    {}
    // A short read counts as failure, so a truncated file stops the load at the first field that
    // is incomplete. A request for no bytes succeeds without touching the file.
    bool bytes(void *out, std::size_t n)
    {
        return n == 0 || m_file.read(static_cast<char *>(out), qint64(n)) == qint64(n);
    }
    bool u8(std::uint8_t &v) { return bytes(&v, 1); }
    bool u32(std::uint32_t &v)
    {
        std::uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        v = std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16)
            | (std::uint32_t(b[3]) << 24);
        return true;
    }
    // The low half comes first in the file. Both halves are read before v is assigned, so a failed
    // read leaves v unchanged.
    bool u64(std::uint64_t &v)
    {
        std::uint32_t lo = 0, hi = 0;
        if (!u32(lo) || !u32(hi))
            return false;
        v = (std::uint64_t(hi) << 32) | lo;
        return true;
    }

private:
    QFile &m_file;
};

} // namespace

// Writes the counts, the volume states, the folders, the live records and, when some slot has one,
// the mount points. Without `flush` the whole payload ends up in `out`. With it, full buffers are
// handed over on the way and `out` holds just the unflushed tail on return, which the caller still
// has to write. The caller holds catalogueMutex.
bool Database::serializePayload(std::vector<std::uint8_t> &out,
                                const std::function<bool(std::vector<std::uint8_t> &)> &flush)
{
    out.clear();
    const bool mounts = anyMountPoint();
    std::uint32_t live = 0;
    // The record count stands at the front of the payload, ahead of the records, so the live ones
    // have to be counted before anything is written.
    for (const FileRecord &r : records)
        live += !r.isTombstone();
    if (flush) {
        // One megabyte, at which a flush is due, plus the 64 KiB step the writer grows by.
        out.reserve(0x110000);
    } else {
        // The 34 bytes are the two counts (8) and one presence byte for each of the 26 letters. A
        // present volume adds 20: serial 4, journal id 8, next USN 8. A mount point adds a letter
        // and a two-byte length before its text, and the extra byte in the reserve is for the
        // mount count.
        std::size_t bytes = 34;
        for (const VolumeState &v : volumes)
            if (v.letter >= 'A' && v.letter <= 'Z')
                bytes += 20 + (mounts ? 3 + v.mountPoint.size() : 0);
        for (const FolderEntry &f : folders)
            bytes += FolderFixedBytes + f.nameLength;
        for (const FileRecord &r : records)
            if (!r.isTombstone())
                bytes += RecordFixedBytes + r.nameLength;
        out.reserve(bytes + 1);
    }

    std::uint8_t *p = grow(out, 8);
    p = putBe32(p, std::uint32_t(folders.size()));
    putBe32(p, live);
    // Volumes are written in letter order with a presence byte for each letter, so the letter
    // itself is not stored. When two states share a letter the first one is written, and a state
    // whose letter is outside A to Z is left out.
    for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
        const VolumeState *state = nullptr;
        for (const VolumeState &v : volumes) {
            if (v.letter == letter) {
                state = &v;
                break;
            }
        }
        if (!state) {
            out.push_back(0);
            continue;
        }
        p = grow(out, 21);
        *p++ = 1;
        p = putBe32(p, state->serial);
        p = putBe64(p, state->journalId);
        putBe64(p, state->nextUsn);
    }

    // Indices, not iterators: the callback releases the mutex, and a changed
    // catalogue makes it return false before the tables are touched again.
    PayloadWriter writer(out);
    // Hands over exactly the bytes written so far. The callback empties the vector, and resume()
    // then sets the write position back to its new size; without that the next entry would land
    // behind a gap.
    auto flushed = [&]() {
        if (!flush(writer.content()))
            return false;
        writer.resume();
        return true;
    };
    // The complete folder table is written in its order, because records and folders refer to a
    // parent by its index here. Leaving one out would shift the indices after it.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // A copy, so that no reference into the table is held across a flush, during which the
        // mutex may be released.
        const FolderEntry f = folders[i];
        const auto name = folderName(f);
        p = writer.grow(FolderFixedBytes + name.second);
        *p++ = f.letter;
        p = putBe64(p, f.frn);
        p = putBe32(p, f.parent);
        p = putBe32(p, name.second);
        if (name.second)
            std::memcpy(p, name.first, name.second);
        // The check comes after the entry has been copied into the buffer, so the name pointer
        // into the pool is no longer needed when the mutex is let go. Flushes therefore fall
        // between entries, once the buffer has reached 0x100000 bytes.
        if (flush && writer.size() > 0xFFFFF && !flushed())
            return false;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FileRecord r = records[i];
        // Skipping tombstones renumbers the records: the third live record is read back with id 2,
        // whatever its id was here. nameOrderAsSaved() numbers the order file by the same rule,
        // and the two must stay in step.
        if (r.isTombstone())
            continue;
        const auto name = recordName(r);
        p = writer.grow(RecordFixedBytes + name.second);
        // Offsets within a record: parent 0, letter 4, FRN 5, directory flag 13, size 14, mtime
        // 22, ctime 30, eight zero bytes at 38, name length 46, then the name. parsePayload()
        // reads by these fixed offsets, so a field cannot be moved or resized in one place alone.
        p = putBe32(p, r.parent);
        *p++ = r.letter;
        p = putBe64(p, r.frn);
        *p++ = r.isDirectory() ? 1 : 0;
        p = putBe64(p, r.size);
        p = putBe64(p, r.mtime);
        p = putBe64(p, r.ctime);
        // parsePayload() does not read these eight bytes, but they must be written, since it
        // expects the name length at offset 46.
        p = putBe64(p, 0);
        p = putBe32(p, name.second);
        if (name.second)
            std::memcpy(p, name.first, name.second);
        if (flush && writer.size() > 0xFFFFF && !flushed())
            return false;
    }

    // Cuts off the writer's unused zeros before the mount table is appended to the vector
    // directly.
    writer.content();
    // save() chooses the format version from anyMountPoint() under the same hold of the mutex in
    // which `mounts` was set. A payload with this table is thus marked as the mounts version, the
    // one version for which the reader looks for it.
    if (mounts) {
        std::vector<std::pair<std::uint8_t, std::string>> entries;
        for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
            std::string mount = mountPoint(letter);
            // A mount point that is empty or longer than the limit is left out, as the reader
            // would reject the whole file for it. At most 26 entries remain, so the count fits its
            // byte.
            if (!mount.empty() && mount.size() <= MaxMountPointBytes)
                entries.emplace_back(letter, std::move(mount));
        }
        out.push_back(std::uint8_t(entries.size()));
        for (const auto &e : entries) {
            out.push_back(e.first);
            out.push_back(std::uint8_t(e.second.size() >> 8));
            out.push_back(std::uint8_t(e.second.size()));
            out.insert(out.end(), e.second.begin(), e.second.end());
        }
    }
    return true;
}

// Rebuilds the tables from a payload that may be damaged: load() can run this before the checksum
// is known. Counts, lengths, letters and parent indices are therefore checked before they are
// used. The old content goes once the counts look plausible, and a later false leaves the tables
// partly filled, which load() then clears.
bool Database::parsePayload(const std::uint8_t *bytes, std::size_t length, bool presizePool, std::uint32_t version)
{
    if (!bytes || length < 8)
        return false;
    const std::uint32_t folderCount = getBe32(bytes);
    const std::uint32_t recordCount = getBe32(bytes + 4);
    // The sum is taken in 64 bits so that two large counts cannot wrap round to a small one.
    if (folderCount > MaxTableEntries || recordCount > MaxTableEntries
        || std::uint64_t(folderCount) + recordCount > MaxTableEntries)
        return false;

    clear();
    const std::uint8_t *p = bytes + 8;
    const std::uint8_t *const end = bytes + length;
    for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
        if (p >= end)
            return false;
        // The writer puts 0 or 1 here, so another value means damage or a lost position in the
        // payload.
        const std::uint8_t present = *p++;
        if (present > 1)
            return false;
        if (!present)
            continue;
        if (end - p < 20)
            return false;
        VolumeState v;
        v.letter = letter;
        v.serial = getBe32(p);
        v.journalId = getBe64(p + 4);
        v.nextUsn = getBe64(p + 12);
        v.present = 1;
        p += 20;
        volumes.push_back(std::move(v));
    }

    // Every entry has a fixed part: a file whose counts promise more than
    // it holds is rejected before anything is sized from them.
    const std::uint64_t fixedBytes =
        std::uint64_t(folderCount) * FolderFixedBytes + std::uint64_t(recordCount) * RecordFixedBytes;
    if (std::uint64_t(end - p) < fixedBytes)
        return false;
    folders.reserve(folderCount);
    records.reserve(recordCount);
    // A large table of records is read in parts (below); its entries are
    // made (their pages zeroed) on another thread meanwhile, while the
    // folders are read and the records walked. It is joined before any
    // return.
    const unsigned parts = recordCount < 65536 ? 1u : std::min(8u, detail::sortThreadCount());
    std::thread sizing;
    // Destroying a std::thread that is still joinable ends the program, and there are several
    // early returns below. This object is declared after `sizing`, so it is destroyed first and
    // joins on those paths too. Until the join, `records` belongs to the sizing thread and must
    // not be touched here.
    struct Join
    {
        std::thread &thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } joinSizing{sizing};
    if (parts > 1) {
        try {
            // Within the capacity reserved above: nothing is allocated.
            sizing = std::thread([this, recordCount] { records.resize(recordCount); });
        } catch (const std::system_error &) {
            // No thread could be started, so the entries are made here and the code below finds
            // the same state.
            records.resize(recordCount);
        }
    }
    if (presizePool) {
        // What is left after the fixed parts is the names, plus the mount table if there is one,
        // so this is enough for the names and slightly more than needed when mount points follow.
        const std::uint64_t nameBytes = std::uint64_t(end - p) - fixedBytes;
        if (names.total() < nameBytes)
            names.reserveChunk(std::uint32_t(std::min<std::uint64_t>(nameBytes, 0xFFFFFFFFull)));
    }

    for (std::uint32_t i = 0; i < folderCount; ++i) {
        if (end - p < std::ptrdiff_t(FolderFixedBytes))
            return false;
        FolderEntry f;
        f.letter = p[0];
        f.frn = getBe64(p + 1);
        f.parent = getBe32(p + 9);
        const std::uint32_t nameLength = getBe32(p + 13);
        p += FolderFixedBytes;
        // The parent is compared with the announced count and not with the folders read so far,
        // because a folder may stand before its parent in the table. The bytes left are checked
        // before the name is taken from them.
        if (std::uint64_t(end - p) < nameLength || !isSlotLetter(f.letter) || f.parent >= folderCount
            || !plausibleName(nameLength))
            return false;
        const auto stored = names.append(reinterpret_cast<const char *>(p), nameLength);
        f.nameOffset = stored.first;
        f.nameLength = stored.second;
        p += nameLength;
        folders.push_back(f);
    }
    // A record as the file holds it, its name at p + RecordFixedBytes; false
    // for one the writer cannot have written.
    auto readRecord = [folderCount](const std::uint8_t *at, FileRecord &r) {
        // The fixed part only. The caller has checked that its bytes are there and handles the
        // name itself, since the two ways of reading place names differently.
        r.parent = getBe32(at);
        r.letter = at[4];
        r.frn = getBe64(at + 5);
        r.flags = at[13] ? RecordDirectory : 0;
        r.size = getBe64(at + 14);
        r.mtime = saturate32(getBe64(at + 22));
        r.ctime = saturate32(getBe64(at + 30));
        // Unlike a folder, a record may have letter 0. Its parent must exist, so a payload with
        // records but no folders is refused.
        return (r.letter == 0 || isSlotLetter(r.letter)) && r.parent < folderCount;
    };
    // A large table is read in two passes: one over the name lengths finds
    // where each part of the records starts and where its names go, then
    // the parts are read on every processor into their places, the names
    // into one run of the pool (as appending them one by one places them).
    std::vector<const std::uint8_t *> partStart(parts + 1, nullptr);
    // For each part, the number of name bytes before it, which is where its names start within the
    // shared run. The extra last entry holds the total.
    std::vector<std::uint64_t> partNames(parts + 1, 0);
    std::uint64_t recordNameBytes = 0;
    if (parts > 1) {
        const std::uint8_t *q = p;
        unsigned part = 0;
        for (std::uint32_t i = 0; i < recordCount; ++i) {
            // With 100000 records and 8 parts, the parts begin at records 0, 12500, 25000 and so
            // on. The workers below use the same formula, so the ranges meet without gap or
            // overlap. After the last part has begun, the formula gives recordCount, which i does
            // not reach, so nothing is written past the arrays.
            if (i == std::uint64_t(recordCount) * part / parts) {
                partStart[part] = q;
                partNames[part] = recordNameBytes;
                ++part;
            }
            if (end - q < std::ptrdiff_t(RecordFixedBytes))
                return false;
            // This walk checks bounds and lengths for the whole table, which is why the workers
            // can follow the lengths without checking them again.
            const std::uint32_t nameLength = getBe32(q + 46);
            q += RecordFixedBytes;
            if (std::uint64_t(end - q) < nameLength || !plausibleName(nameLength))
                return false;
            q += nameLength;
            recordNameBytes += nameLength;
        }
        partStart[parts] = q;
        partNames[parts] = recordNameBytes;
    }
    // The workers write into `records` by index, so its entries must exist before they start.
    if (sizing.joinable())
        sizing.join();
    if (parts > 1 && recordNameBytes > 0) {
        // One run for the names of all parts, reserved before the workers start, so that they do
        // not append to the pool concurrently.
        const std::pair<char *, std::uint32_t> run = names.appendSpace(std::size_t(recordNameBytes));
        // One byte for each part, written by that part alone. A vector<bool> would pack the flags
        // into shared words, and the threads would race on them.
        std::vector<std::uint8_t> good(parts, 1);
        detail::runParts(parts, [&](unsigned part) {
            const std::uint8_t *q = partStart[part];
            std::uint64_t at = partNames[part];
            const std::uint32_t hi = std::uint32_t(std::uint64_t(recordCount) * (part + 1) / parts);
            for (std::uint32_t i = std::uint32_t(std::uint64_t(recordCount) * part / parts); i < hi; ++i) {
                FileRecord &r = records[i];
                if (!readRecord(q, r)) {
                    good[part] = 0;
                    return;
                }
                const std::uint32_t nameLength = getBe32(q + 46);
                q += RecordFixedBytes;
                // A record without a name keeps the offset and length that a fresh FileRecord has.
                if (nameLength > 0) {
                    std::memcpy(run.first + at, q, nameLength);
                    r.nameOffset = run.second + std::uint32_t(at);
                    r.nameLength = std::uint16_t(nameLength);
                }
                q += nameLength;
                at += nameLength;
            }
        });
        if (std::find(good.begin(), good.end(), 0) != good.end())
            return false;
        // The workers moved their own positions, so `p` still points at the first record. It is
        // set to the end of the table, where the mount table or the end of the payload must
        // follow.
        p = partStart[parts];
    } else {
        // Also reached for a large table whose names are all empty. The entries sized in advance
        // are dropped and the records read again from `p`, which the walk left alone.
        records.clear();
        for (std::uint32_t i = 0; i < recordCount; ++i) {
            if (end - p < std::ptrdiff_t(RecordFixedBytes))
                return false;
            FileRecord r;
            const bool valid = readRecord(p, r);
            const std::uint32_t nameLength = getBe32(p + 46);
            p += RecordFixedBytes;
            // `valid` is looked at only here, after the length has been read, so that a bad record
            // and a bad name leave through one test before anything is appended to the pool.
            if (std::uint64_t(end - p) < nameLength || !valid || !plausibleName(nameLength))
                return false;
            const auto stored = names.append(reinterpret_cast<const char *>(p), nameLength);
            r.nameOffset = stored.first;
            r.nameLength = stored.second;
            p += nameLength;
            records.push_back(r);
        }
    }

    if (version == IndexFileVersionMounts) {
        if (p >= end)
            return false;
        // There are 26 slots, so a higher count cannot come from the writer.
        const std::uint8_t count = *p++;
        if (count > 26)
            return false;
        for (std::uint8_t i = 0; i < count; ++i) {
            if (end - p < 3)
                return false;
            const std::uint8_t letter = p[0];
            // The length is two bytes, high byte first: 0 and 5 stand for a five-byte path such as
            // "/home". A length of zero is refused, since the writer leaves out slots without a
            // mount point.
            const std::uint32_t mountLength = (std::uint32_t(p[1]) << 8) | p[2];
            p += 3;
            if (letter < 'A' || letter > 'Z' || mountLength == 0 || mountLength > MaxMountPointBytes
                || std::uint64_t(end - p) < mountLength)
                return false;
            // The result is ignored: a mount point for a slot that has no volume state is dropped
            // and does not fail the load.
            setMountPoint(letter, std::string(reinterpret_cast<const char *>(p), mountLength));
            p += mountLength;
        }
    }
    // Bytes left over mean that the counts or the version are not those the
    // writer wrote (a flipped bit in a count leaves most of the entries unread).
    if (p != end)
        return false;

    // The maps and the name order describe the tables as they were before. They are marked as not
    // built, and load() may then adopt a saved name order in place of a sort.
    dropFrnMaps();
    nameIndex.reset();
    searchIndexReady = 0;
    searchIndexDirty = 1;
    shrinkToFit();
    return true;
}

// Reads the older layout, little-endian throughout and field by field from the file, which stands
// just behind the version word. Its records hold no letter, file reference number or creation
// time, so those members stay as a fresh FileRecord has them. As with parsePayload(), a false
// return can leave partly filled tables for load() to clear.
bool Database::loadLegacy(QFile &file)
{
    LegacyReader in(file);
    std::uint32_t ignored = 0, folderCount = 0, recordCount = 0;
    if (!in.u32(ignored) || !in.u32(folderCount) || !in.u32(recordCount))
        return false;
    // The same limits as the current layout: counts bounded, and the rest of
    // the file must hold the fixed part of every entry before tables grow.
    if (folderCount > MaxTableEntries || recordCount > MaxTableEntries
        || std::uint64_t(folderCount) + recordCount > MaxTableEntries)
        return false;
    clear();
    for (std::uint8_t letter = 'A'; letter <= 'Z'; ++letter) {
        std::uint8_t present = 0;
        if (!in.u8(present))
            return false;
        if (present > 1)
            return false;
        if (!present)
            continue;
        VolumeState v;
        v.letter = letter;
        if (!in.u32(v.serial) || !in.u64(v.journalId) || !in.u64(v.nextUsn))
            return false;
        volumes.push_back(std::move(v));
    }
    // The file position now stands behind the volume entries, so this is what remains for folders
    // and records.
    const qint64 left = file.size() - file.pos();
    const std::uint64_t fixedBytes =
        std::uint64_t(folderCount) * FolderFixedBytes + std::uint64_t(recordCount) * LegacyRecordFixedBytes;
    if (left < 0 || std::uint64_t(left) < fixedBytes)
        return false;
    folders.reserve(folderCount);
    records.reserve(recordCount);

    std::vector<char> name;
    // The length is compared with what is left of the file before the buffer is resized, so a
    // damaged length cannot ask for more memory than the file has bytes. The buffer is reused from
    // one name to the next.
    auto readName = [&](std::uint32_t length) {
        if (std::uint64_t(file.size() - file.pos()) < length)
            return false;
        name.resize(length);
        return in.bytes(name.data(), length);
    };
    for (std::uint32_t i = 0; i < folderCount; ++i) {
        FolderEntry f;
        std::uint32_t nameLength = 0;
        // The fields are read inside the condition in file order, which works because || evaluates
        // from left to right and stops at the first failure. Reordering these calls would misread
        // the file. The checks of the values come last, when the file stands behind the name.
        if (!in.u8(f.letter) || !in.u64(f.frn) || !in.u32(f.parent) || !in.u32(nameLength) || !readName(nameLength)
            || !isSlotLetter(f.letter) || f.parent >= folderCount || !plausibleName(nameLength))
            return false;
        const auto stored = names.append(name.data(), nameLength);
        f.nameOffset = stored.first;
        f.nameLength = stored.second;
        folders.push_back(f);
    }
    for (std::uint32_t i = 0; i < recordCount; ++i) {
        FileRecord r;
        std::uint8_t isDirectory = 0;
        std::uint64_t mtime = 0;
        std::uint32_t nameLength = 0;
        if (!in.u32(r.parent) || !in.u8(isDirectory) || !in.u64(r.size) || !in.u64(mtime) || !in.u32(nameLength)
            || !readName(nameLength) || r.parent >= folderCount || !plausibleName(nameLength))
            return false;
        r.flags = isDirectory ? RecordDirectory : 0;
        r.mtime = saturate32(mtime);
        const auto stored = names.append(name.data(), nameLength);
        r.nameOffset = stored.first;
        r.nameLength = stored.second;
        records.push_back(r);
    }
    // Bytes left over mean the counts do not match the content, so the file is refused, as in
    // parsePayload().
    if (file.pos() != file.size())
        return false;
    dropFrnMaps();
    nameIndex.reset();
    searchIndexReady = 0;
    searchIndexDirty = 1;
    shrinkToFit();
    return true;
}

// There are two ways to write the same layout. With `transform` the payload is built whole under
// one hold of catalogueMutex and encoded afterwards, so `holdCatalogue` makes no difference there.
// Without it the payload is streamed in pieces, and a change between two pieces ends a plain save,
// since the file would mix two states.
bool Database::save(const QString &targetPath, bool transform, bool holdCatalogue, SaveFailure *failure)
{
    SaveFailure ignored;
    SaveFailure &why = failure ? *failure : ignored;
    // Cleared at the start, so a struct the caller uses again does not show the reason of an
    // earlier failure.
    why = SaveFailure();
    // The error text is read before cancel(), while it still describes the failure.
    auto fail = [&why](platform::AtomicFileWriter &file) {
        why.reason = file.errorString();
        file.cancel();
        return false;
    };
    std::lock_guard<std::mutex> saveLock(saveMutex);
    makeParentFolders(targetPath);

    if (transform) {
        std::vector<std::uint8_t> payload;
        std::uint64_t notedEpoch = 0;
        std::uint64_t notedGeneration = 0;
        std::uint32_t version = IndexFileVersion;
        {
            std::lock_guard<std::mutex> lock(catalogueMutex);
            // Noted under the same hold of the mutex as the payload is built, so these numbers
            // describe exactly the content that is written.
            notedEpoch = epoch.load();
            notedGeneration = layoutGeneration.load();
            version = anyMountPoint() ? IndexFileVersionMounts : IndexFileVersion;
            serializePayload(payload);
        }
        std::vector<std::uint8_t> stored;
        std::uint32_t flags = IndexFileTransformed | IndexFileChecksummed;
        // If encoding fails or yields nothing, the plain payload is stored instead and the
        // transformed flag is dropped, so that load() does not try to decode it.
        if (!encodePayload(payload.data(), payload.size(), stored) || stored.empty()) {
            qCWarning(lcSearch, "compressing the index failed; it is saved uncompressed");
            flags = IndexFileChecksummed;
        }
        const std::vector<std::uint8_t> &body = (flags & IndexFileTransformed) ? stored : payload;
        platform::AtomicFileWriter file(targetPath);
        if (!openForSaving(file))
            return fail(file);
        const QByteArray header = headerBytes(version, flags, payload.size(), body.size());
        // The sum is taken over the stored bytes, so load() can check them before decoding. The
        // version, flags and sizes go in as well, and load() passes the values it read from the
        // header.
        const std::uint64_t checksum =
            PayloadChecksum::of(body.data(), body.size(), version, flags, payload.size(), body.size());
        const QByteArray trailer = trailerBytes(checksum);
        if (!writeAll(file, header.constData(), std::size_t(header.size()))
            || !writeAll(file, body.data(), body.size())
            || !writeAll(file, trailer.constData(), std::size_t(trailer.size())) || !commitSaved(file))
            return fail(file);
        // The noted epoch is stored and not the current one: a change made while the file was
        // being written leaves the two different, and the catalogue still counts as unsaved.
        savedEpoch.store(notedEpoch);
        // The size is that of the whole file, header and trailer included, because load() builds
        // its stamp from file.size() and the two have to match for the order file to be accepted.
        noteSaved(targetPath, {IndexFileHeaderBytes + body.size() + IndexFileTrailerBytes, checksum}, notedEpoch,
                  notedGeneration);
        return true;
    }

    // Streaming save: at most about 1 MiB of payload in memory, the mutex
    // released around each write.
    platform::AtomicFileWriter file(targetPath);
    if (!openForSaving(file))
        return fail(file);
    // The sizes and the final version are not known yet, so this header just holds the place. The
    // real one is written over it once the payload and the trailer are in the file.
    const QByteArray placeholder = headerBytes(IndexFileVersion, 0, 0, 0);
    if (!writeAll(file, placeholder.constData(), std::size_t(placeholder.size())))
        return fail(file);
    std::unique_lock<std::mutex> lock(catalogueMutex);
    // The state that the finished file stands for. The callback compares against it each time it
    // has taken the mutex back.
    const std::uint64_t notedEpoch = epoch.load();
    const std::uint64_t notedGeneration = layoutGeneration.load();
    const std::uint32_t version = anyMountPoint() ? IndexFileVersionMounts : IndexFileVersion;
    std::uint64_t total = 0;
    PayloadChecksum checksum;
    std::vector<std::uint8_t> out;
    // Called for each full buffer with the mutex held, and returns with it held again, as
    // serializePayload() expects. Returning false ends the serialising before the tables are read
    // again.
    const bool complete = serializePayload(out, [&](std::vector<std::uint8_t> &bytes) {
        checksum.add(bytes.data(), bytes.size());
        total += bytes.size();
        // Here the mutex is kept, so the catalogue cannot change between pieces and there is
        // nothing to compare.
        if (holdCatalogue) {
            const bool written = writeAll(file, bytes.data(), bytes.size());
            bytes.clear();
            return written;
        }
        lock.unlock();
        const bool written = writeAll(file, bytes.data(), bytes.size());
        if (unlockedReadHook)
            unlockedReadHook();
        bytes.clear();
        lock.lock();
        // If the numbers are unchanged, the indices and counts that serializePayload() works with
        // still fit the tables. A failed write is not reported as a change, so the caller can tell
        // the two apart.
        if (written && (epoch.load() != notedEpoch || layoutGeneration.load() != notedGeneration))
            why.catalogueChanged = true;
        return written && !why.catalogueChanged;
    });
    // The tail is already copied into `out`. A change from here on does not affect the file, and
    // the remaining writes can go without the mutex.
    lock.unlock();
    if (!complete || !writeAll(file, out.data(), out.size()))
        return fail(file);
    checksum.add(out.data(), out.size());
    total += out.size();
    // Nothing is encoded on this path, so the decoded and the stored size are both `total`.
    const std::uint64_t sum = checksum.finish(version, IndexFileChecksummed, total, total);
    const QByteArray trailer = trailerBytes(sum);
    const QByteArray header = headerBytes(version, IndexFileChecksummed, total, total);
    // The header is rewritten before the commit, so the placeholder with its zero sizes does not
    // reach the target path.
    if (!writeAll(file, trailer.constData(), std::size_t(trailer.size()))
        || !file.rewrite(0, header.constData(), header.size()) || !commitSaved(file))
        return fail(file);
    savedEpoch.store(notedEpoch);
    noteSaved(targetPath, {IndexFileHeaderBytes + total + IndexFileTrailerBytes, sum}, notedEpoch,
              notedGeneration);
    return true;
}

// The index file is already in place when this runs, so the result of writing the order file is
// ignored. Without one, a load leaves the name order to be sorted.
void Database::noteSaved(const QString &path, const IndexFileStamp &stamp, std::uint64_t savedAt,
                         std::uint64_t generation)
{
    {
        // Released before writeNameOrderHeld() is called, because that takes catalogueMutex itself
        // and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(catalogueMutex);
        indexOnDisk = IndexOnDisk{path, stamp, savedAt, generation, true, false};
    }
    writeNameOrderHeld();
}

bool Database::saveNameOrder()
{
    std::lock_guard<std::mutex> saveLock(saveMutex);
    return writeNameOrderHeld();
}

namespace {

// Compares path, size and checksum. The epoch is left out: this asks whether the same file is
// meant, not whether the catalogue still equals it.
bool sameIndexFile(const Database::IndexOnDisk &a, const Database::IndexOnDisk &b)
{
    return a.known && b.known && a.path == b.path && a.stamp.size == b.stamp.size
           && a.stamp.checksum == b.stamp.checksum;
}

} // namespace

// Copies the order under the mutex, has it checked with the mutex released in between, writes the
// file without the mutex, then takes it again to mark the order as current. As other threads can
// act in those gaps, the state is compared again after each one.
bool Database::writeNameOrderHeld()
{
    std::vector<std::uint32_t> order;
    std::uint32_t dirCount = 0;
    IndexOnDisk target;
    {
        std::unique_lock<std::mutex> lock(catalogueMutex);
        if (!indexOnDisk.known)
            return false;
        if (indexOnDisk.orderCurrent)
            return true;
        // The order belongs to the index file only while the catalogue has the epoch and layout
        // generation noted for that file. After even one added record the ids of the two could
        // differ.
        auto current = [this] {
            return epoch.load() == indexOnDisk.epoch && layoutGeneration.load() == indexOnDisk.layoutGeneration
                   && searchIndexUsable();
        };
        if (!current())
            return false;
        // A copy, since a load can replace indexOnDisk while the mutex is released. It is also
        // what the unlocked write below uses.
        target = indexOnDisk;
        try {
            order = nameOrderAsSaved(&dirCount);
            // The file says its names were compared, so they are, over the
            // content the index file holds (outside the mutex, on a copy).
            const bool holds = savedNameOrderHolds(lock, order, dirCount);
            const bool same = sameIndexFile(indexOnDisk, target);
            // This test must come before `holds` is acted on. After a change, a failed check says
            // nothing about the order the catalogue has now, and resetting it would discard a good
            // one.
            if (!same || !current())
                return false; // changed meanwhile: a later save writes the file
            if (!holds) {
                // An order that does not hold is sorted again instead.
                qCWarning(lcSearch, "the name order is not sorted; it is sorted again");
                nameIndex.reset();
                searchIndexReady = 0;
                searchIndexDirty = 1;
                return false;
            }
        } catch (const std::bad_alloc &) {
            // Running out of memory costs only the order file; the index file and the order in
            // memory stay as they are.
            return false;
        }
    }
    QString error;
    // NameOrderNamesChecked records that the names were compared just now, which lets a later load
    // adopt the order without comparing them again.
    if (!writeNameOrderFile(nameOrderFilePath(target.path), target.stamp, order, dirCount, NameOrderNamesChecked,
                            &error)) {
        qCWarning(lcSearch, "cannot save the name order: %s", qUtf8Printable(error));
        return false;
    }
    // A load meanwhile may have put another index file in its place.
    std::lock_guard<std::mutex> lock(catalogueMutex);
    // orderCurrent is set only if indexOnDisk still means the file this order was written for.
    // Otherwise the flag would vouch for an order file beside some other index file.
    const bool same = sameIndexFile(indexOnDisk, target);
    if (same)
        indexOnDisk.orderCurrent = true;
    return same;
}

// Translates ids of the table into the ids the records will have when the index file is read back,
// where tombstones are missing.
std::vector<std::uint32_t> Database::nameOrderAsSaved(std::uint32_t *dirCount) const
{
    const std::vector<std::uint32_t> &order = nameIndex.nameOrder;
    // Without tombstones both numberings are the same, so a copy of the order is enough.
    if (tombstones == 0) {
        *dirCount = nameIndex.nameDirCount;
        return order;
    }
    // The file numbers the live records densely in table order.
    std::vector<std::uint32_t> savedId(records.size());
    std::uint32_t live = 0;
    for (std::size_t id = 0; id < records.size(); ++id) {
        savedId[id] = live;
        live += !records[id].isTombstone();
    }
    std::vector<std::uint32_t> saved;
    saved.reserve(live);
    std::uint32_t dirs = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (records[order[i]].isTombstone())
            continue;
        // Directories come first in the order, so a position below nameDirCount is a directory.
        // Counting just the live ones gives the count that fits the shortened order.
        dirs += i < nameIndex.nameDirCount;
        saved.push_back(savedId[order[i]]);
    }
    *dirCount = dirs;
    return saved;
}

// indexOnDisk must be set before the call, since the path and the stamp come from it. False is no
// failure of the load: the name order is then sorted later.
bool Database::takeSavedNameOrder(SavedNameOrder *preRead)
{
    std::vector<std::uint32_t> order;
    std::uint32_t dirCount = 0;
    std::uint32_t flags = 0;
    try {
        // With matching counts the earlier read is final: if it found no usable order file, the
        // file is not tried a second time.
        if (preRead && preRead->recordCount == records.size()) {
            return preRead->read
                   && adoptNameOrder(preRead->order, preRead->dirCount,
                                     (preRead->flags & NameOrderNamesChecked) != 0);
        }
        return readNameOrderFile(nameOrderFilePath(indexOnDisk.path), indexOnDisk.stamp,
                                 std::uint32_t(records.size()), &order, &dirCount, &flags)
               && adoptNameOrder(order, dirCount, (flags & NameOrderNamesChecked) != 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Checks the header first, then takes one of two ways. A plain payload is mapped and parsed in
// place, with the checksum and the order file handled on other threads. A transformed payload, or
// one that cannot be mapped, is read into memory, checked, decoded if need be and parsed.
bool Database::load(const QString &path, QString *errorText)
{
    // Used for failures at any stage, so even a file that cannot be opened leaves the catalogue
    // empty and not with its former content.
    auto fail = [this, errorText](const char *text) {
        // Nothing of a file that failed is kept.
        clear();
        if (errorText)
            *errorText = QString::fromLatin1(text);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot open file");
    auto readLe = [&file](void *out, int n) { return file.read(static_cast<char *>(out), n) == n; };
    std::uint8_t word[8];
    auto le32 = [&word] {
        return std::uint32_t(word[0]) | std::uint32_t(word[1]) << 8 | std::uint32_t(word[2]) << 16
               | std::uint32_t(word[3]) << 24;
    };
    auto le64 = [&word] {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | word[i];
        return v;
    };
    if (!readLe(word, 4) || le32() != IndexFileMagic)
        return fail("invalid magic (not an EZDB file)");
    if (!readLe(word, 4))
        return fail("cannot read version");
    const std::uint32_t version = le32();

    try {
        if (version == IndexFileLegacyVersion) {
            if (!loadLegacy(file))
                return fail("legacy database parse failed");
            // A legacy file has no checksum to identify it by, so indexOnDisk is not set and no
            // order file is looked for. The first save in the current layout changes that.
            savedEpoch.store(epoch.load());
            return true;
        }
        if (version != IndexFileVersion && version != IndexFileVersionMounts)
            return fail("unsupported database version");
        if (!readLe(word, 4))
            return fail("cannot read flags");
        const std::uint32_t flags = le32();
        if (!readLe(word, 8))
            return fail("cannot read payload sizes");
        const std::uint64_t rawSize = le64();
        if (!readLe(word, 8))
            return fail("cannot read payload sizes");
        const std::uint64_t storedSize = le64();
        // An unknown flag could change how the payload has to be read, so the file is refused
        // instead of being misread.
        if (flags & ~(IndexFileTransformed | IndexFileChecksummed))
            return fail("unsupported database flags");
        // Bounds the sizes before they are used in offsets and signed conversions below.
        if (rawSize > MaxPayloadBytes || storedSize > MaxPayloadBytes)
            return fail("payload too large");

        // The file holds the header, the payload, the trailer and nothing else.
        const bool checksummed = (flags & IndexFileChecksummed) != 0;
        // The header is 28 bytes and the trailer 8, so a checksummed file of 1036 bytes must state
        // a stored size of exactly 1000. Less in the file means it was cut short, more means
        // something was added.
        const qint64 available =
            file.size() - qint64(IndexFileHeaderBytes) - (checksummed ? qint64(IndexFileTrailerBytes) : 0);
        if (available < 0 || std::uint64_t(available) < storedSize)
            return fail("cannot read payload data");
        if (std::uint64_t(available) > storedSize)
            return fail("bytes after the payload");
        std::uint64_t expectedChecksum = 0;
        if (checksummed) {
            // Fetches the checksum from behind the payload and then goes back to its start, where
            // the read into memory further down continues.
            if (!file.seek(qint64(IndexFileHeaderBytes + storedSize)) || !readLe(word, 8)
                || !file.seek(qint64(IndexFileHeaderBytes)))
                return fail("cannot read payload data");
            expectedChecksum = le64();
        }
        // The catalogue is now what the file holds; the order file beside
        // it, when it belongs to this file, gives the name order.
        const IndexFileStamp stamp{std::uint64_t(file.size()), expectedChecksum};
        // Storing the current epoch as saved makes a freshly loaded catalogue count as unchanged.
        // indexOnDisk is filled before the order is taken, because takeSavedNameOrder() reads the
        // path and stamp from it.
        auto noteLoaded = [&](SavedNameOrder *preRead) {
            savedEpoch.store(epoch.load());
            if (!checksummed)
                return;
            indexOnDisk = IndexOnDisk{path, stamp, epoch.load(), layoutGeneration.load(), true, false};
            indexOnDisk.orderCurrent = takeSavedNameOrder(preRead);
        };
        // A file without the checksum flag passes here, and then only the checks of the parse
        // apply.
        auto checksumMatches = [&](const std::uint8_t *bytes, std::uint64_t length) {
            return !checksummed
                   || PayloadChecksum::of(bytes, std::size_t(length), version, flags, rawSize, storedSize)
                          == expectedChecksum;
        };

        if (!(flags & IndexFileTransformed)) {
            if (rawSize != storedSize)
                return fail("payload size mismatch after decoding");
            if (storedSize == 0)
                return fail("database payload parse failed");
            // When the file cannot be mapped, the code goes on below and reads the payload into
            // memory.
            uchar *mapped = file.map(IndexFileHeaderBytes, qint64(storedSize));
            if (mapped) {
                // The checksum is summed beside the parse, which it is faster
                // than, and the order file is read meanwhile for the record
                // count the payload gives (taken only when the parse agrees).
                bool intact = false;
                std::thread summing;
                try {
                    summing = std::thread([&] { intact = checksumMatches(mapped, storedSize); });
                } catch (const std::system_error &) {
                    intact = checksumMatches(mapped, storedSize);
                }
                SavedNameOrder saved;
                std::thread ordering;
                bool reading = false;
                if (checksummed && storedSize >= 8) {
                    // The count is taken from the payload before it has been checked, so it serves
                    // as a guess for reading the order file. The size test above makes sure its
                    // four bytes exist.
                    saved.recordCount = getBe32(mapped + 4);
                    auto readOrder = [&saved, &path, stamp] {
                        // The exception has to be caught inside the lambda, since one that leaves
                        // a thread's function ends the program.
                        try {
                            saved.read = readNameOrderFile(nameOrderFilePath(path), stamp, saved.recordCount,
                                                           &saved.order, &saved.dirCount, &saved.flags);
                        } catch (const std::bad_alloc &) {
                            saved.read = false;
                        }
                        if (!saved.read)
                            std::vector<std::uint32_t>().swap(saved.order);
                    };
                    try {
                        ordering = std::thread(readOrder);
                        reading = true;
                    } catch (const std::system_error &) {
                        // Read after the parse, as without a thread.
                    }
                }
                // Both threads work on the mapping or on locals of this block, so they must have
                // finished before the file is unmapped or the block is left, whether the parse
                // returns or throws.
                auto joinAll = [&] {
                    if (summing.joinable())
                        summing.join();
                    if (ordering.joinable())
                        ordering.join();
                };
                bool parsed = false;
                // parsePayload() can throw std::bad_alloc. The threads are joined and the mapping
                // released first, then the outer handler turns it into an error text.
                try {
                    parsed = parsePayload(mapped, std::size_t(storedSize), true, version);
                } catch (...) {
                    joinAll();
                    file.unmap(mapped);
                    throw;
                }
                joinAll();
                file.unmap(mapped);
                // Tested before the result of the parse, so that a damaged file is reported as a
                // checksum mismatch even if the damage also made the parse fail.
                if (!intact)
                    return fail("payload checksum mismatch");
                if (!parsed)
                    return fail("database payload parse failed");
                // If no thread could be started for the order file, null is passed and it is read
                // now.
                noteLoaded(reading ? &saved : nullptr);
                return true;
            }
        }

        // Nothing is allocated for a payload the file does not hold.
        if (storedSize >= 0x100000000ull)
            return fail("cannot read payload data");
        std::vector<std::uint8_t> payload;
        // Caught here to give a more precise text than the handler around the whole load.
        try {
            payload.resize(std::size_t(storedSize));
        } catch (const std::bad_alloc &) {
            return fail("out of memory reading index file");
        }
        if (storedSize != 0
            && file.read(reinterpret_cast<char *>(payload.data()), qint64(storedSize)) != qint64(storedSize))
            return fail("cannot read payload data");
        // The checksum covers the bytes as stored, so it comes before decoding and the decoder is
        // not run on a payload that fails it.
        if (!checksumMatches(payload.data(), payload.size()))
            return fail("payload checksum mismatch");
        if (flags & IndexFileTransformed) {
            std::vector<std::uint8_t> decoded;
            if (!decodePayload(payload.data(), payload.size(), decoded))
                return fail("cannot decode the transformed payload");
            payload.swap(decoded);
        }
        // The decoded size must be the one the header states, which catches a decoder result that
        // is too short or too long before it is parsed.
        if (payload.size() != rawSize)
            return fail("payload size mismatch after decoding");
        if (!parsePayload(payload.data(), payload.size(), true, version))
            return fail("database payload parse failed");
        noteLoaded(nullptr);
    } catch (const std::bad_alloc &) {
        return fail("out of memory loading index");
    }
    return true;
}

} // namespace seek
