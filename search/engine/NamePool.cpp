/*
 * Stores names back to back in a growing list of arenas and turns an offset and length back into a
 * pointer. An append claims space in the last arena or opens a new one whose base is the running
 * total, so offsets have no gaps even where an arena's end stays unused. Pool and snapshot share
 * one lookup, each over its own chunk list and total. Nothing here locks.
 */
#include "NamePool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace seek {

namespace {

// Finds the bytes of (offset, length) in a chunk list whose bases ascend.
std::pair<const char *, std::uint32_t> viewIn(const std::vector<NamePool::Chunk> &chunks, std::uint32_t total,
                                              std::uint32_t offset, std::uint32_t length)
{
    // The sum is widened because 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass the test.
    if (length == 0 || std::uint64_t(offset) + length > total || chunks.empty())
        return {nullptr, 0};
    const NamePool::Chunk &first = chunks.front();
    if (std::uint64_t(offset) + length <= first.used)
        return {reinterpret_cast<const char *>(first.data.get()) + offset, length};
    // Last chunk whose base is at most offset.
    auto it = std::upper_bound(chunks.begin(), chunks.end(), offset,
                               [](std::uint32_t off, const NamePool::Chunk &c) { return off < c.base; });
    if (it == chunks.begin())
        return {nullptr, 0};
    // An empty chunk has the same base as the one opened after it; stepping back from the upper
    // bound picks the last of them, which holds the bytes.
    --it;
    const std::uint32_t local = offset - it->base;
    // A range must lie in one arena: with 1,000 bytes used in the first chunk, offset 990 and
    // length 20 give nullptr even if a second chunk follows.
    if (std::uint64_t(it->used) < std::uint64_t(local) + length)
        return {nullptr, 0};
    return {reinterpret_cast<const char *>(it->data.get()) + local, length};
}

NamePool::Chunk makeChunk(std::uint32_t capacity, std::uint32_t base)
{
    // calloc: the kernel hands out zeroed pages lazily, so a large arena that
    // is filled gradually costs nothing up front.
    void *raw = std::calloc(std::size_t(capacity) + NamePool::ReadSlack, 1);
    if (!raw)
        throw std::bad_alloc();
    NamePool::Chunk chunk;
    chunk.data = std::shared_ptr<std::uint8_t>(static_cast<std::uint8_t *>(raw), &std::free);
    chunk.capacity = capacity;
    chunk.base = base;
    return chunk;
}

} // namespace

std::pair<std::uint32_t, std::uint16_t> NamePool::append(const char *bytes, std::size_t length)
{
    if (length == 0 || !bytes)
        return {0, 0};
    const std::uint32_t n = std::uint32_t(std::min<std::size_t>(length, 65535));
    const std::pair<char *, std::uint32_t> space = appendSpace(n);
    std::memcpy(space.first, bytes, n);
    return {space.second, std::uint16_t(n)};
}

std::pair<char *, std::uint32_t> NamePool::appendSpace(std::size_t length)
{
    // Offsets are 32-bit: a pool past 4 GiB cannot address its names.
    if (length == 0 || std::uint64_t(m_total) + length > 0xFFFFFFFFull)
        throw std::bad_alloc();
    const std::uint32_t n = std::uint32_t(length);
    // A name never spans two arenas. With 6 bytes left and a 10-byte name those 6 stay unused, and
    // the new chunk's base continues from the total.
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < n) {
        const std::uint64_t room = 0xFFFFFFFFull - m_total;
        const std::uint32_t cap = std::uint32_t(std::min<std::uint64_t>(std::max(n, MinChunkBytes), room));
        m_chunks.push_back(makeChunk(cap, m_total));
    }
    Chunk &c = m_chunks.back();
    char *const at = reinterpret_cast<char *>(c.data.get()) + c.used;
    const std::uint32_t offset = c.base + c.used;
    // Both counters must rise together: the next chunk takes its base from the total.
    c.used += n;
    m_total += n;
    return {at, offset};
}

std::pair<const char *, std::uint32_t> NamePool::view(std::uint32_t offset, std::uint32_t length) const
{
    return viewIn(m_chunks, m_total, offset, length);
}

std::pair<const char *, std::uint32_t> NamePool::Snapshot::view(std::uint32_t offset, std::uint32_t length) const
{
    return viewIn(m_chunks, m_total, offset, length);
}

void NamePool::reserveChunk(std::uint32_t bytes)
{
    // Appends look at the last chunk only, so free space in the previous one is given up.
    const std::uint64_t room = 0xFFFFFFFFull - m_total;
    if (room == 0)
        return;
    const std::uint32_t cap = std::uint32_t(std::min<std::uint64_t>(std::max(bytes, MinChunkBytes), room));
    m_chunks.push_back(makeChunk(cap, m_total));
}

void NamePool::clear()
{
    std::vector<Chunk>().swap(m_chunks);
    m_total = 0;
}

void NamePool::releaseEmptyTail()
{
    // Empty chunks added nothing to the total, so stored offsets stay valid.
    while (!m_chunks.empty() && m_chunks.back().used == 0)
        m_chunks.pop_back();
    m_chunks.shrink_to_fit();
}

NamePool::Snapshot NamePool::snapshot() const
{
    Snapshot s;
    // Shares the arenas by reference count; no name bytes are copied.
    s.m_chunks = m_chunks;
    s.m_total = m_total;
    return s;
}

std::size_t NamePool::allocatedBytes() const
{
    std::size_t bytes = m_chunks.capacity() * sizeof(Chunk);
    for (const Chunk &c : m_chunks)
        bytes += c.capacity;
    return bytes;
}

void NamePool::swap(NamePool &other) noexcept
{
    m_chunks.swap(other.m_chunks);
    std::swap(m_total, other.m_total);
}

} // namespace seek
