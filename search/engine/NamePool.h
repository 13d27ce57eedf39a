#pragma once

// Storage of every folder and record name of the catalogue.
//
// Names are appended into arenas of at least 1 MiB and addressed by
// (offset, length); offsets are contiguous over all used bytes and never
// change while the pool lives. Names are never removed.
//
// Arenas are reference counted: a Snapshot taken under the catalogue mutex
// keeps reading valid bytes outside it even when the pool is cleared or grows
// meanwhile (the name-order rebuild relies on this).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace seek {

class NamePool
{
public:
    struct Chunk
    {
        std::shared_ptr<std::uint8_t> data; // zero-filled, `capacity` bytes
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
        std::uint32_t base = 0; // pool total when the chunk was created
    };

    // A read-only copy of the chunk list; views stay valid as long as it lives.
    class Snapshot
    {
    public:
        std::pair<const char *, std::uint32_t> view(std::uint32_t offset, std::uint32_t length) const;

    private:
        friend class NamePool;
        std::vector<Chunk> m_chunks;
        std::uint32_t m_total = 0;
    };

    static constexpr std::uint32_t MinChunkBytes = 1u << 20;
    // Every chunk has this many readable bytes after its capacity, so a scan
    // may read up to ReadSlack bytes past the end of any name of the pool.
    static constexpr std::uint32_t ReadSlack = 64;

    // Stores `length` bytes (cut to 65,535). Length 0 gives (0, 0) and stores
    // nothing. Throws std::bad_alloc when memory or the 4 GiB offset space runs out.
    std::pair<std::uint32_t, std::uint16_t> append(const char *bytes, std::size_t length);

    // Claims `length` bytes (at least 1) in one arena for the caller to fill,
    // as appending them would store them: where they are to be written and
    // the offset of the first. Throws as append does.
    std::pair<char *, std::uint32_t> appendSpace(std::size_t length);

    // The stored bytes, or (nullptr, 0) when the range is empty or not stored.
    std::pair<const char *, std::uint32_t> view(std::uint32_t offset, std::uint32_t length) const;

    // Adds one empty chunk of max(bytes, 1 MiB) so that the next `bytes`
    // bytes of names land in a single arena.
    void reserveChunk(std::uint32_t bytes);

    void clear();            // releases every chunk; total 0
    void releaseEmptyTail(); // releases trailing chunks with nothing used

    Snapshot snapshot() const;

    std::uint32_t total() const { return m_total; }
    std::size_t chunkCount() const { return m_chunks.size(); }
    std::size_t allocatedBytes() const; // capacity of every chunk
    const std::vector<Chunk> &chunks() const { return m_chunks; }

    void swap(NamePool &other) noexcept;

private:
    std::vector<Chunk> m_chunks;
    std::uint32_t m_total = 0;
};

} // namespace seek
