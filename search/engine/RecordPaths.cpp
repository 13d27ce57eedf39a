#include "search/engine/RecordPaths.h"

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine/Database.h"
#include "search/engine/FolderPathCache.h"
#include "search/engine/ScanPool.h"

namespace seek {

namespace {

// Below this many records one thread makes the texts.
constexpr std::size_t ParallelCount = 8192;
constexpr std::uint32_t NoFolder = 0xFFFFFFFFu;

// Stable sort of (id << 32 | position) keys by id: two passes of 16 bits.
void sortByRecordId(std::vector<std::uint64_t> &keys)
{
    std::vector<std::uint64_t> scratch(keys.size());
    for (int shift = 32; shift < 64; shift += 16) {
        std::vector<std::size_t> start(65537, 0);
        for (std::uint64_t key : keys)
            ++start[((key >> shift) & 0xFFFFu) + 1];
        for (std::size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (std::uint64_t key : keys)
            scratch[start[(key >> shift) & 0xFFFFu]++] = key;
        keys.swap(scratch);
    }
}

// Runs task(part) for parts 0 .. parts - 1 on the scan pool (or here).
template<typename Task>
void runParts(std::size_t parts, const Task &task)
{
    if (parts <= 1) {
        task(0);
        return;
    }
    ScanPool::instance().run(parts, [&task](std::size_t part) { task(part); });
}

std::size_t partsFor(std::size_t count, std::size_t maxThreads)
{
    return count >= ParallelCount ? std::max<std::size_t>(1, std::min(maxThreads, count / (ParallelCount / 4))) : 1;
}

// The path's prefix of a record: its own folder's path for a folder found by
// its file number (the whole path), else its parent's (then "/" and the name).
struct Prefix
{
    std::uint32_t folder = NoFolder;
    bool whole = false;
};

Prefix prefixOf(const Database &db, std::uint32_t id)
{
    Prefix p;
    if (id >= db.records.size())
        return p;
    const FileRecord &r = db.records[id];
    std::uint32_t own = 0;
    if (r.isDirectory() && r.frn != 0 && db.folderMap.find(frnKey(r.letter, r.frn), &own)) {
        p.folder = own;
        p.whole = true;
    } else if (r.parent < db.folders.size()) {
        p.folder = r.parent;
    }
    return p;
}

// A name's bytes as UTF-16 after `at`: ASCII is widened directly.
QChar *appendName(QChar *at, const char *bytes, std::uint32_t length, QString &scratch, QString &out)
{
    for (std::uint32_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(bytes[k]);
        if (c >= 0x80) {
            // Not ASCII: the rest through the decoder, placed behind.
            const int done = int(at - out.constData());
            scratch = QString::fromUtf8(bytes + k, int(length - k));
            out.resize(done + scratch.size());
            QChar *to = out.data() + done;
            std::copy(scratch.constBegin(), scratch.constEnd(), to);
            return to + scratch.size();
        }
        *at++ = QLatin1Char(char(c));
    }
    return at;
}

} // namespace

QVector<QString> recordPathTexts(FolderPathCache &cache, const std::uint32_t *ids, std::size_t count,
                                 std::size_t threads)
{
    QVector<QString> texts(static_cast<int>(count));
    if (count > 0)
        recordPathTexts(cache, ids, count, texts.data(), threads);
    return texts;
}

void recordPathTexts(FolderPathCache &cache, const std::uint32_t *ids, std::size_t count, QString *out,
                     std::size_t threads)
{
    if (count == 0 || !cache.catalogue())
        return;
    const Database &db = *cache.catalogue();

    // Records, and their names in the pool, lie in id order: visiting the
    // rows in that order reads the catalogue forwards instead of at random,
    // which is what the time goes to on large results.
    std::vector<std::uint64_t> keys(count);
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = (std::uint64_t(ids[k]) << 32) | std::uint64_t(k);
    if (count >= ParallelCount)
        sortByRecordId(keys);

    // The folders the paths start with, each once, as UTF-16 text.
    std::vector<Prefix> prefixes(count);
    std::vector<std::uint8_t> wanted(db.folders.size(), 0);
    std::vector<std::uint32_t> folders;
    for (std::size_t k = 0; k < count; ++k) {
        prefixes[k] = prefixOf(db, std::uint32_t(keys[k] >> 32));
        const std::uint32_t f = prefixes[k].folder;
        if (f != NoFolder && !wanted[f]) {
            wanted[f] = 1;
            folders.push_back(f);
        }
    }
    const std::size_t maxThreads = threads ? threads : ScanPool::maxThreads();
    std::vector<QString> folderTexts(db.folders.size());
    const std::size_t folderParts = partsFor(folders.size(), maxThreads);
    cache.reserveLanes(std::max(folderParts, partsFor(count, maxThreads)));
    const std::size_t folderChunk = (folders.size() + folderParts - 1) / folderParts;
    runParts(folderParts, [&](std::size_t part) {
        const std::size_t end = std::min(folders.size(), (part + 1) * folderChunk);
        for (std::size_t k = part * folderChunk; k < end; ++k) {
            const std::string_view path = cache.folderPath(folders[k], part);
            folderTexts[folders[k]] = QString::fromUtf8(path.data(), int(path.size()));
        }
    });

    // Each row: the folder's text, "/" and the name, in one allocation.
    const std::size_t parts = partsFor(count, maxThreads);
    const std::size_t chunk = (count + parts - 1) / parts;
    runParts(parts, [&](std::size_t part) {
        QString scratch;
        const std::size_t end = std::min(count, (part + 1) * chunk);
        for (std::size_t k = part * chunk; k < end; ++k) {
            const std::uint32_t id = std::uint32_t(keys[k] >> 32);
            QString &text = out[keys[k] & 0xFFFFFFFFu];
            if (id >= db.records.size()) {
                text.clear();
                continue;
            }
            const Prefix &prefix = prefixes[k];
            const QString *folder = prefix.folder != NoFolder ? &folderTexts[prefix.folder] : nullptr;
            if (prefix.whole) {
                text = *folder;
                continue;
            }
            const auto name = db.recordName(db.records[id]);
            const int folderLength = folder ? folder->size() : 0;
            const bool slash = folderLength > 0 && folder->at(folderLength - 1) != QLatin1Char('/');
            text.resize(folderLength + (slash ? 1 : 0) + int(name.first ? name.second : 0));
            QChar *at = text.data();
            if (folderLength)
                at = std::copy(folder->constBegin(), folder->constEnd(), at);
            if (slash)
                *at++ = QLatin1Char('/');
            if (name.first)
                at = appendName(at, name.first, name.second, scratch, text);
            text.resize(int(at - text.constData()));
        }
    });
}

} // namespace seek
