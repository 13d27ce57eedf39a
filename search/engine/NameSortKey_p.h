#pragma once

// Sort keys of names: 8 name bytes from `from` on, A-Z folded and flipped at
// bit 7, so that comparing keys as unsigned numbers gives the order of
// compareNameCaseless (signed bytes); a name's end pads with 0. A smaller key
// means a smaller name; equal keys say nothing (a 0x80 byte and the padding
// encode alike) and fall back to comparing the names.

#include <cstdint>

namespace seek {

inline std::uint64_t nameSortKey(const char *bytes, std::uint32_t length, std::uint32_t from)
{
    std::uint64_t key = 0;
    for (std::uint32_t i = from; i < from + 8; ++i) {
        std::uint8_t b = 0;
        if (i < length && bytes) {
            std::uint8_t c = static_cast<std::uint8_t>(bytes[i]);
            if (c >= 'A' && c <= 'Z')
                c = std::uint8_t(c + 32);
            b = std::uint8_t(c ^ 0x80);
        }
        key = (key << 8) | b;
    }
    return key;
}

} // namespace seek
