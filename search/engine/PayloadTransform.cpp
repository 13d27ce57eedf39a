/*
 * Replaces payload blocks by move-to-front codes of their Burrows-Wheeler last column, and
 * restores them. Encoding sorts the suffixes of a block, takes the byte before each one and codes
 * the result; decoding checks the lengths, undoes the codes and rebuilds the block from its last
 * byte to its first. Both directions rely on the end of the block sorting below every byte, so
 * suffixSort and inverseBwt have to agree on that order.
 */
#include "PayloadTransform.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace seek {

namespace {

void putU32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

std::uint32_t getU32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

} // namespace

std::vector<std::uint32_t> suffixSort(const std::uint8_t *block, std::uint32_t n)
{
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    if (n < 2)
        return order;

    // Prefix doubling. Each round orders the suffixes by the pair (rank[i],
    // rank[i + k]) with two stable counting sorts, so a round is linear and
    // the whole sort O(n log n).
    std::vector<std::uint32_t> rank(n);
    std::vector<std::uint32_t> next(n);
    std::vector<std::uint32_t> byFirst(n);
    // At least 257 entries for the first pass, which counts raw bytes; later passes count ranks,
    // which stay below n. The extra entry takes the shifted counts.
    std::vector<std::uint32_t> count(std::max<std::uint32_t>(n, 256) + 1);

    for (std::uint32_t i = 0; i < n; ++i)
        rank[i] = block[i];
    {
        std::fill(count.begin(), count.end(), 0u);
        // Counting one place up makes the sums below start positions: count[c] becomes the number
        // of suffixes with a rank below c.
        for (std::uint32_t i = 0; i < n; ++i)
            ++count[rank[i] + 1];
        for (std::size_t c = 1; c < count.size(); ++c)
            count[c] += count[c - 1];
        for (std::uint32_t i = 0; i < n; ++i)
            order[count[rank[i]]++] = i;
    }
    // Ranks of single bytes, dense from 0.
    {
        // For "banana" the ranks are a = 0, b = 1, n = 2. When the highest rank is n - 1, no two
        // suffixes tie and the order is final.
        std::uint32_t r = 0;
        next[order[0]] = 0;
        for (std::uint32_t j = 1; j < n; ++j) {
            if (block[order[j]] != block[order[j - 1]])
                ++r;
            next[order[j]] = r;
        }
        rank.swap(next);
        if (r == n - 1)
            return order;
    }

    // Before a round the ranks reflect the first k bytes of each suffix, after it the first 2k,
    // which is why k doubles.
    for (std::uint32_t k = 1; k < n; k *= 2) {
        // Order by the second key: suffixes without a partner at i + k have
        // the smallest second key and come first, then by rank[i + k].
        std::uint32_t pos = 0;
        // "banana" with k = 1 has the order 1 3 5 0 2 4 so far. Suffix 5 has no partner and comes
        // first, then the walk gives 0 2 4 1 3. The stable pass by first key turns this into 5 1 3
        // 0 2 4.
        for (std::uint32_t i = n - k; i < n; ++i)
            byFirst[pos++] = i;
        for (std::uint32_t j = 0; j < n; ++j)
            if (order[j] >= k)
                byFirst[pos++] = order[j] - k;
        // Stable by the first key.
        const std::uint32_t ranks = rank[order[n - 1]] + 1;
        // The last suffix in the order holds the highest rank, so only the entries in use are
        // cleared.
        std::fill(count.begin(), count.begin() + ranks + 1, 0u);
        for (std::uint32_t i = 0; i < n; ++i)
            ++count[rank[i] + 1];
        for (std::uint32_t c = 1; c <= ranks; ++c)
            count[c] += count[c - 1];
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t i = byFirst[j];
            order[count[rank[i]]++] = i;
        }
        // New ranks: equal pairs share a rank.
        auto second = [&](std::uint32_t i) -> std::int64_t { return i + k < n ? std::int64_t(rank[i + k]) : -1; };
        std::uint32_t r = 0;
        next[order[0]] = 0;
        for (std::uint32_t j = 1; j < n; ++j) {
            const std::uint32_t a = order[j - 1];
            const std::uint32_t b = order[j];
            // The -1 for a missing partner differs from rank 0. In "aa", suffix 1 has the pair (0,
            // -1) and suffix 0 has (0, 0), so they get separate ranks.
            if (rank[a] != rank[b] || second(a) != second(b))
                ++r;
            // Goes to `next` because the comparisons still read the ranks of the previous round.
            next[b] = r;
        }
        rank.swap(next);
        if (r == n - 1)
            break;
    }
    return order;
}

std::vector<std::uint8_t> moveToFrontEncode(const std::vector<std::uint8_t> &bytes)
{
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = std::uint8_t(i);
    std::vector<std::uint8_t> codes(bytes.size());
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        const std::uint8_t b = bytes[j];
        std::uint8_t pos = 0;
        // The table is a permutation of all 256 values, so the search ends before `pos` can wrap.
        while (table[pos] != b)
            ++pos;
        codes[j] = pos;
        // Moves only the entries ahead of b back by one. "nnbaaa" gives 110 0 99 99 0 0: repeated
        // bytes become zeros.
        std::memmove(table + 1, table, pos);
        table[0] = b;
    }
    return codes;
}

bool encodeBlock(std::vector<std::uint8_t> &out, const std::uint8_t *block, std::uint32_t n)
{
    out.clear();
    out.reserve(8 + std::size_t(n));
    putU32(out, n);
    if (n == 0) {
        putU32(out, 0);
        return true;
    }
    const std::vector<std::uint32_t> order = suffixSort(block, n);
    std::uint32_t primary = 0;
    std::vector<std::uint8_t> last(n);
    for (std::uint32_t j = 0; j < n; ++j) {
        // The suffix at offset 0 has no byte before it and takes the block's last one. "banana"
        // sorts to 5 3 1 0 4 2, which gives the column "nnbaaa" and primary 3.
        if (order[j] == 0) {
            primary = j;
            last[j] = block[n - 1];
        } else {
            last[j] = block[order[j] - 1];
        }
    }
    putU32(out, primary);
    const std::vector<std::uint8_t> codes = moveToFrontEncode(last);
    out.insert(out.end(), codes.begin(), codes.end());
    return true;
}

bool encodePayload(const std::uint8_t *input, std::size_t length, std::vector<std::uint8_t> &out)
{
    out.clear();
    // Rounds up: 900,001 bytes make two blocks. Empty input makes none, leaving just the marker.
    const std::size_t blocks = (length + PayloadBlockBytes - 1) / PayloadBlockBytes;
    out.reserve(4 + length + 12 * blocks);
    out.push_back('B');
    out.push_back('Z');
    out.push_back('h');
    out.push_back('9');
    std::vector<std::uint8_t> encoded;
    for (std::size_t at = 0; at < length; at += PayloadBlockBytes) {
        const std::uint32_t n = std::uint32_t(std::min<std::size_t>(PayloadBlockBytes, length - at));
        encodeBlock(encoded, input + at, n);
        putU32(out, std::uint32_t(encoded.size()));
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    return true;
}

std::vector<std::uint8_t> inverseBwt(const std::vector<std::uint8_t> &last, std::uint32_t primary)
{
    const std::uint32_t n = std::uint32_t(last.size());
    std::vector<std::uint8_t> block(n);
    // A primary out of range yields n zero bytes instead of reading past the column.
    if (n == 0 || primary >= n)
        return block;
    // Extended column over 257 symbols: 0 is the end marker, byte b is b + 1.
    std::vector<std::uint16_t> e(std::size_t(n) + 1);
    // Adds the row of the end marker, which sorts first and is preceded by the block's last byte.
    // "nnbaaa" with primary 3 becomes a n n b $ a a, with $ for the marker.
    e[0] = std::uint16_t(last[primary] + 1);
    for (std::uint32_t j = 0; j < n; ++j)
        e[j + 1] = j == primary ? 0 : std::uint16_t(last[j] + 1);
    // Stable counting sort: next[r] = place of position r in the sorted sequence.
    std::uint32_t start[258] = {};
    for (std::uint16_t s : e)
        ++start[s + 1];
    for (int s = 1; s < 258; ++s)
        start[s] += start[s - 1];
    std::vector<std::uint32_t> next(e.size());
    for (std::size_t r = 0; r < e.size(); ++r)
        next[r] = start[e[r]]++;
    // Row 0 yields the last byte, and next[r] leads to the row that starts with the byte just
    // read, whose entry is the byte before it. For "banana" the rows visited are 0 1 5 2 6 3.
    std::uint32_t r = 0;
    for (std::uint32_t i = n; i-- > 0;) {
        block[i] = std::uint8_t(e[r] - 1);
        r = next[r];
    }
    return block;
}

// After a false return `out` may hold the blocks decoded before the malformed one.
bool decodePayload(const std::uint8_t *input, std::size_t length, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (!input || length < 4 || input[0] != 'B' || input[1] != 'Z' || input[2] != 'h')
        return false;
    std::size_t at = 4;
    std::vector<std::uint8_t> last;
    while (length - at >= 4) {
        const std::uint32_t blockLength = getU32(input + at);
        at += 4;
        // Comparing with what is left keeps `at` within `length`, so the subtraction in the loop
        // condition cannot wrap.
        if (blockLength > length - at || blockLength < 8)
            return false;
        const std::uint32_t n = getU32(input + at);
        const std::uint32_t primary = getU32(input + at + 4);
        // Widened to 64 bits, since an n near the 32-bit limit would wrap when 8 is added.
        if (std::uint64_t(n) + 8 > blockLength)
            return false;
        if (n != 0) {
            if (primary >= n)
                return false;
            std::uint8_t table[256];
            for (int i = 0; i < 256; ++i)
                table[i] = std::uint8_t(i);
            last.resize(n);
            const std::uint8_t *codes = input + at + 8;
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint8_t c = codes[j];
                const std::uint8_t b = table[c];
                // Repeats the encoder's table move, so both tables stay equal after each byte.
                std::memmove(table + 1, table, c);
                table[0] = b;
                last[j] = b;
            }
            const std::vector<std::uint8_t> block = inverseBwt(last, primary);
            out.insert(out.end(), block.begin(), block.end());
        }
        at += blockLength;
    }
    return true;
}

} // namespace seek
