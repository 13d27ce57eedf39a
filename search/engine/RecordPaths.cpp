#include "search/engine/RecordPaths.h"

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine/FolderPathCache.h"
#include "search/engine/ScanPool.h"

namespace seek {

namespace {

// Below this many records one thread makes the texts.
constexpr std::size_t ParallelCount = 8192;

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

} // namespace

QVector<QString> recordPathTexts(FolderPathCache &cache, const std::uint32_t *ids, std::size_t count,
                                 std::size_t threads)
{
    QVector<QString> texts(static_cast<int>(count));
    if (count == 0 || !cache.catalogue())
        return texts;

    // Records, and their names in the pool, lie in id order: visiting the
    // rows in that order reads the catalogue forwards instead of at random,
    // which is what the time goes to on large results.
    std::vector<std::uint64_t> keys(count);
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = (std::uint64_t(ids[k]) << 32) | std::uint64_t(k);
    if (count >= ParallelCount)
        sortByRecordId(keys);
    std::vector<std::uint32_t> sortedIds(count);
    for (std::size_t k = 0; k < count; ++k)
        sortedIds[k] = std::uint32_t(keys[k] >> 32);

    QString *out = texts.data();
    const std::size_t maxThreads = threads ? threads : ScanPool::maxThreads();
    const std::size_t parts = count >= ParallelCount ? std::min(maxThreads, count / (ParallelCount / 4)) : 1;
    const std::size_t chunk = (count + parts - 1) / parts;
    cache.reserveLanes(parts);
    auto make = [&](std::size_t t) {
        std::string bytes;
        const std::size_t end = std::min(count, (t + 1) * chunk);
        for (std::size_t k = t * chunk; k < end; ++k) {
            bytes.clear();
            cache.appendRecordPath(sortedIds[k], bytes, t);
            out[keys[k] & 0xFFFFFFFFu] = QString::fromUtf8(bytes.data(), int(bytes.size()));
        }
    };
    if (parts <= 1)
        make(0);
    else
        ScanPool::instance().run(parts, make);
    return texts;
}

} // namespace seek
