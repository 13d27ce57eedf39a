/*
 * Compares GUIDs and converts them to and from the braced 38-character text form. The two
 * conversions are inverses: text written by one is accepted by the other, which also takes
 * lower-case digits. Nothing is shared between calls, and results go only into storage the caller
 * supplies.
 */
#include "com.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool operator==(const GUID &a, const GUID &b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3
           && std::memcmp(a.data4, b.data4, sizeof(a.data4)) == 0;
}

void guidToString(const GUID &guid, char (&out)[kGuidTextLength + 1])
{
    // The format yields exactly 38 characters, so with the terminating null it fills `out`
    // completely; a longer format would be cut off.
    std::snprintf(out, sizeof(out), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.data1),
                  unsigned(guid.data2), unsigned(guid.data3), guid.data4[0], guid.data4[1], guid.data4[2],
                  guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
}

bool guidFromString(const char *text, GUID *guid)
{
    // The exact length check comes first because the fixed indexes below rely on it.
    if (!text || std::strlen(text) != std::size_t(kGuidTextLength) || !guid)
        return false;
    // Positions of the dashes and braces in "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    std::uint8_t bytes[16];
    int byte = 0;
    // Every group between dashes has an even number of digits, so a pair never straddles a dash,
    // and 32 digits fill `bytes` exactly.
    for (int i = 1; i < kGuidTextLength - 1;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i++] != '-')
                return false;
            continue;
        }
        unsigned value = 0;
        for (int k = 0; k < 2; ++k, ++i) {
            const char c = text[i];
            const int digit = (c >= '0' && c <= '9')   ? c - '0'
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            value = value * 16 + unsigned(digit);
        }
        bytes[byte++] = std::uint8_t(value);
    }
    if (text[0] != '{' || text[kGuidTextLength - 1] != '}' || byte != 16)
        return false;
    // `guid` is written only after the whole text has passed, so a false return leaves it
    // untouched. The bytes are joined by shifts, independent of the machine's byte order: 97 D8 13
    // 2B becomes 0x97D8132B.
    guid->data1 =
        std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    guid->data2 = std::uint16_t(bytes[4] << 8 | bytes[5]);
    guid->data3 = std::uint16_t(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->data4, bytes + 8, 8);
    return true;
}

} // namespace platform
