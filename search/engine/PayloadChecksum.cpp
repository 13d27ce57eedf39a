/*
 * Computes a 64-bit checksum after the scheme of XXH64, though its values differ from XXH64's
 * because the header words are mixed in too. Input goes through add() in 32-byte blocks, one word
 * to each of four lanes, and bytes short of a block wait in the tail until more arrive. finish()
 * then folds lanes, length, tail and header words into one value.
 */
#include "PayloadChecksum.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace seek {

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t Prime5 = 0x27D4EB2F165667C5ull;

inline std::uint64_t rotl(std::uint64_t v, int bits)
{
    // `bits` must lie in 1 to 63, as 0 would shift by 64, which is undefined.
    return (v << bits) | (v >> (64 - bits));
}

inline std::uint64_t load64(const unsigned char *p)
{
    // Reads at any alignment and gives the same word on hosts of either byte order.
    return qFromLittleEndian<quint64>(p);
}

inline std::uint64_t round(std::uint64_t lane, std::uint64_t word)
{
    return rotl(lane + word * Prime2, 31) * Prime1;
}

inline std::uint64_t mergeLane(std::uint64_t h, std::uint64_t lane)
{
    return (h ^ round(0, lane)) * Prime1 + Prime4;
}

inline std::uint64_t mixWord(std::uint64_t h, std::uint64_t word)
{
    return rotl(h ^ round(0, word), 27) * Prime1 + Prime4;
}

} // namespace

PayloadChecksum::PayloadChecksum()
    : m_lanes{Prime1 + Prime2, Prime2, 0, 0 - Prime1}
{}

void PayloadChecksum::addBlocks(const unsigned char *data, std::size_t blocks)
{
    std::uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    for (std::size_t i = 0; i < blocks; ++i, data += 32) {
        a = round(a, load64(data));
        b = round(b, load64(data + 8));
        c = round(c, load64(data + 16));
        d = round(d, load64(data + 24));
    }
    m_lanes[0] = a;
    m_lanes[1] = b;
    m_lanes[2] = c;
    m_lanes[3] = d;
}

void PayloadChecksum::add(const void *data, std::size_t length)
{
    const auto *p = static_cast<const unsigned char *>(data);
    m_length += length;
    // The waiting bytes go first, to keep the block boundaries independent of how the input is
    // cut. With 20 bytes held and 40 added, 12 complete the block and 28 become the new tail.
    if (m_tailLength) {
        const std::size_t take = std::min(length, sizeof(m_tail) - m_tailLength);
        std::memcpy(m_tail + m_tailLength, p, take);
        m_tailLength += take;
        p += take;
        length -= take;
        // All input is used up here. Going on would set the tail length to 0 and lose the bytes
        // held.
        if (m_tailLength < sizeof(m_tail))
            return;
        addBlocks(m_tail, 1);
        m_tailLength = 0;
    }
    const std::size_t blocks = length / 32;
    addBlocks(p, blocks);
    p += blocks * 32;
    length -= blocks * 32;
    if (length)
        std::memcpy(m_tail, p, length);
    // Between calls the tail is shorter than a block, so a full one is never left for finish().
    m_tailLength = length;
}

std::uint64_t PayloadChecksum::finish(std::uint32_t version, std::uint32_t flags, std::uint64_t rawSize,
                                      std::uint64_t storedSize) const
{
    // Works on a copy of the state, so more data can be added afterwards.
    std::uint64_t h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) + rotl(m_lanes[3], 18);
    for (std::uint64_t lane : m_lanes)
        h = mergeLane(h, lane);
    h += m_length;
    std::size_t at = 0;
    for (; at + 8 <= m_tailLength; at += 8)
        h = mixWord(h, load64(m_tail + at));
    for (; at < m_tailLength; ++at)
        h = rotl(h ^ (m_tail[at] * Prime5), 11) * Prime1;
    // Version 2 with flags 1 gives the word 0x0000000200000001.
    for (std::uint64_t word : {(std::uint64_t(version) << 32) | flags, rawSize, storedSize})
        h = mixWord(h, word);
    // Each of these steps can be undone (the multipliers are odd), so they spread the bits without
    // making two different values equal.
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t PayloadChecksum::of(const void *data, std::size_t length, std::uint32_t version, std::uint32_t flags,
                                  std::uint64_t rawSize, std::uint64_t storedSize)
{
    PayloadChecksum sum;
    sum.add(data, length);
    return sum.finish(version, flags, rawSize, storedSize);
}

} // namespace seek
