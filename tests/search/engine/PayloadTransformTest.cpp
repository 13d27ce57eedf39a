/*
 * Checks the reversible transform that the payload encoder applies block by block: a suffix sort,
 * the last column taken from it, and move-to-front coding. Small inputs are compared with
 * hand-built bytes, while random and large ones must come back unchanged from the decoder.
 * Malformed inputs show which header values the decoder refuses and which extra bytes it passes
 * over.
 */
#include "search/engine/PayloadTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes encode(const Bytes &in)
{
    Bytes out;
    EXPECT_TRUE(seek::encodePayload(in.data(), in.size(), out));
    return out;
}

bool roundTrips(const Bytes &in)
{
    const Bytes encoded = encode(in);
    Bytes decoded;
    return seek::decodePayload(encoded.data(), encoded.size(), decoded) && decoded == in;
}

// Four bytes with the highest first, as the block headers are stored: 9 becomes 0, 0, 0, 9.
Bytes be32(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Stands once at the start of an encoded payload, before the first block. The decoder compares
// only the first three bytes.
const Bytes marker = {'B', 'Z', 'h', '9'};

} // namespace

TEST(PayloadTransform, SmallInputsHaveTheDocumentedForm)
{
    // No input means no block, so the marker is the whole output.
    EXPECT_EQ(encode({}), marker);
    // Filled beforehand, to show that decoding replaces what the output held instead of adding to
    // it.
    Bytes nothing = {1, 2, 3};
    EXPECT_TRUE(seek::decodePayload(marker.data(), marker.size(), nothing));
    EXPECT_TRUE(nothing.empty());

    // The block length 9 counts the two fields after it, 8 bytes, and one byte of data. Then come
    // n = 1 and the primary index 0. The first byte coded by move-to-front is its own value.
    EXPECT_EQ(encode({0x7A}), concat({marker, be32(9), be32(1), be32(0), {0x7A}}));

    const Bytes banana = {'b', 'a', 'n', 'a', 'n', 'a'};
    // The suffixes in order are a, ana, anana, banana, na, nana, starting at 5, 3, 1, 0, 4, 2. The
    // byte before each start, wrapping round at 0, gives the last column n, n, b, a, a, a. The
    // whole word stands in row 3, which is the primary index.
    EXPECT_EQ(seek::suffixSort(banana.data(), 6), (std::vector<std::uint32_t>{5, 3, 1, 0, 4, 2}));
    Bytes block;
    seek::encodeBlock(block, banana.data(), 6);
    const Bytes lastColumn = {'n', 'n', 'b', 'a', 'a', 'a'};
    EXPECT_EQ(block, concat({be32(6), be32(3), seek::moveToFrontEncode(lastColumn)}));
    EXPECT_EQ(seek::inverseBwt(lastColumn, 3), banana);
}

TEST(PayloadTransform, RandomBlocksOfEveryShortLengthRoundTrip)
{
    std::mt19937 rng(99);
    for (std::uint32_t n = 1; n <= 300; ++n) {
        Bytes in(n);
        // Small alphabets make long repeats, the hard case for the sort.
        const unsigned alphabet = n % 4 == 0 ? 2 : 256;
        for (auto &b : in)
            b = std::uint8_t(rng() % alphabet);
        std::vector<std::uint32_t> reference(n);
        std::iota(reference.begin(), reference.end(), 0u);
        // A suffix that is the beginning of a longer one sorts first, so "a" comes before "ana".
        // The slow comparison serves as the reference.
        std::sort(reference.begin(), reference.end(), [&in](std::uint32_t a, std::uint32_t b) {
            return std::lexicographical_compare(in.begin() + a, in.end(), in.begin() + b, in.end());
        });
        ASSERT_EQ(seek::suffixSort(in.data(), n), reference) << n;
        ASSERT_TRUE(roundTrips(in)) << n;
    }
}

TEST(PayloadTransform, LargeBlocksRoundTrip)
{
    // Equal bytes are the extreme case for a suffix sort, because neighbouring suffixes differ
    // only in length.
    const Bytes equal(900000, 'q');
    EXPECT_TRUE(roundTrips(equal));

    Bytes abab(900000);
    for (std::size_t i = 0; i < abab.size(); ++i)
        abab[i] = i % 2 ? 'b' : 'a';
    EXPECT_TRUE(roundTrips(abab));

    std::mt19937 rng(5);
    // One byte more than a block of 900000 holds, which forces a second block.
    Bytes text(900001);
    for (auto &b : text)
        b = std::uint8_t("abcdefgh ./"[rng() % 11]);
    const Bytes encoded = encode(text);
    // The marker takes 4 bytes and each of the two blocks 12 for its header, so 28 bytes are
    // added.
    EXPECT_EQ(encoded.size(), text.size() + 4 + 12 * 2);
    // The second block holds the last byte alone.
    const std::size_t second = 4 + 4 + 8 + 900000;
    EXPECT_EQ(Bytes(encoded.begin() + long(second), encoded.begin() + long(second) + 12),
              concat({be32(9), be32(1), be32(0)}));
    Bytes decoded;
    ASSERT_TRUE(seek::decodePayload(encoded.data(), encoded.size(), decoded));
    EXPECT_TRUE(decoded == text);
}

TEST(PayloadTransform, RejectsMalformedInput)
{
    const Bytes good = encode({'x', 'y', 'z'});
    struct Case
    {
        const char *what;
        Bytes input;
        bool ok;
    };
    // A block length must lie within the input, cover the 8 bytes of its two fields, and leave
    // room for n bytes of data. The primary index must be below n. Length 9 with n = 2 fails,
    // because only one data byte is left.
    const Case cases[] = {
        {"too short", {'B', 'Z'}, false},
        {"bad marker", concat({{'B', 'Z', 'x', '9'}, be32(8), be32(0), be32(0)}), false},
        {"fourth byte unchecked", concat({{'B', 'Z', 'h', '1'}, be32(8), be32(0), be32(0)}), true},
        {"block past the end", concat({marker, be32(20), be32(1), be32(0), {1}}), false},
        {"blockLength below 8", concat({marker, be32(7), be32(0), {0, 0, 0}}), false},
        {"n above blockLength", concat({marker, be32(9), be32(2), be32(0), {1}}), false},
        {"primary equals n", concat({marker, be32(10), be32(2), be32(2), {1, 1}}), false},
        {"trailing bytes ignored", concat({good, {1, 2, 3}}), true},
        {"slack inside a block skipped", concat({marker, be32(12), be32(1), be32(0), {'k', 9, 9, 9}}), true},
    };
    for (const Case &c : cases) {
        Bytes out;
        EXPECT_EQ(seek::decodePayload(c.input.data(), c.input.size(), out), c.ok) << c.what;
    }
    Bytes out;
    // Length 12 leaves four data bytes for n = 1. Just the first is decoded, and the other three
    // must not reach the output.
    const Bytes slack = concat({marker, be32(12), be32(1), be32(0), {'k', 9, 9, 9}});
    ASSERT_TRUE(seek::decodePayload(slack.data(), slack.size(), out));
    EXPECT_EQ(out, Bytes{'k'});
}
