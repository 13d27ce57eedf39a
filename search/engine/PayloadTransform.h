#pragma once

// The optional transform of the index-file payload: the input is cut into
// blocks of 900,000 bytes, and each block is replaced by the move-to-front
// codes of its Burrows-Wheeler last column.
//
// Layout (every integer big-endian):
//   "BZh9"                       4-byte marker (only "BZh" is checked on reading)
//   per block, in input order:
//     u32 blockLength            8 + n
//     u32 n                      input bytes in this block (at most 900,000)
//     u32 primary                sorted position of the suffix at offset 0; 0 when n is 0
//     n bytes                    move-to-front codes of the last column
// There is no entropy coding and no checksum: the output is 4 + 12 x blocks
// bytes longer than the input. The functions are pure and thread-safe.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seek {

constexpr std::uint32_t PayloadBlockBytes = 900000;

// Replaces `out` with the transformed form of the input; true.
bool encodePayload(const std::uint8_t *input, std::size_t length, std::vector<std::uint8_t> &out);

// Replaces `out` with n, primary and the codes of one block (no blockLength).
bool encodeBlock(std::vector<std::uint8_t> &out, const std::uint8_t *block, std::uint32_t n);

// Start positions of all suffixes of the block in sorted order (unsigned
// bytes; a suffix that is a prefix of another sorts first).
std::vector<std::uint32_t> suffixSort(const std::uint8_t *block, std::uint32_t n);

std::vector<std::uint8_t> moveToFrontEncode(const std::vector<std::uint8_t> &bytes);

// Replaces `out` with the original bytes; false for malformed input.
bool decodePayload(const std::uint8_t *input, std::size_t length, std::vector<std::uint8_t> &out);

// The block whose last column is `last` with the given primary position
// (primary must be below last.size()).
std::vector<std::uint8_t> inverseBwt(const std::vector<std::uint8_t> &last, std::uint32_t primary);

} // namespace seek
