#pragma once

// The 64-bit checksum that guards the stored payload of the index file
// (IndexFileFormat.h). It detects damage, not tampering: any flipped bit,
// any lost or added byte changes it with near certainty.
//
// Definition: the bytes are read as little-endian 64-bit words in groups of
// four, one running value per position in the group (four lanes, so that the
// work overlaps and reaches several GB/s); the lanes, the byte count, the
// words and bytes of the tail and the header words given to finish() are then
// mixed into one value. Feeding the bytes in pieces of any size gives the
// same value as feeding them at once.

#include <cstddef>
#include <cstdint>

namespace seek {

class PayloadChecksum
{
public:
    PayloadChecksum();

    void add(const void *data, std::size_t length);

    // The checksum of everything added, bound to the file's header: a
    // payload read under another version, flags or sizes does not match.
    std::uint64_t finish(std::uint32_t version, std::uint32_t flags, std::uint64_t rawSize,
                         std::uint64_t storedSize) const;

    // The checksum of one buffer.
    static std::uint64_t of(const void *data, std::size_t length, std::uint32_t version, std::uint32_t flags,
                            std::uint64_t rawSize, std::uint64_t storedSize);

private:
    void addBlocks(const unsigned char *data, std::size_t blocks);

    std::uint64_t m_lanes[4];
    std::uint64_t m_length = 0;
    unsigned char m_tail[32];
    std::size_t m_tailLength = 0;
};

} // namespace seek
