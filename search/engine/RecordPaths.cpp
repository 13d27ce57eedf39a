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

std::size_t partsFor(std::size_t count, std::size_t maxThreads)
{
    return count >= ParallelCount ? std::max<std::size_t>(1, std::min(maxThreads, count / (ParallelCount / 4)))
                                  : 1;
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

    // Each thread makes its rows through its own lane of the folder cache:
    // every folder is resolved once, by whichever thread needs it first.
    const std::size_t maxThreads = threads ? threads : ScanPool::maxThreads();
    const std::size_t parts = partsFor(count, maxThreads);
    const std::size_t chunk = (count + parts - 1) / parts;
    cache.reserveLanes(parts);
    auto make = [&](std::size_t part) {
        std::string bytes;
        const std::size_t end = std::min(count, (part + 1) * chunk);
        for (std::size_t k = part * chunk; k < end; ++k) {
            bytes.clear();
            cache.appendRecordPath(sortedIds[k], bytes, part);
            out[keys[k] & 0xFFFFFFFFu] = QString::fromUtf8(bytes.data(), int(bytes.size()));
        }
    };
    if (parts <= 1)
        make(0);
    else
        ScanPool::instance().run(parts, make);
}

} // namespace seek
