/*
 * Turns bytes into Base64 text and draws random codes from a fixed alphabet. The QByteArray
 * overload forwards to the pointer version, which packs three bytes into 24 bits and reads them
 * back as four 6-bit indexes.
 */
#include "Encoding.h"

#include <QRandomGenerator64>

const char kRandomCodeAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

namespace {
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Must equal the number of characters in kRandomCodeAlphabet, its closing null not counted:
// randomCode scales its draws by it.
const int kAlphabetSize = 34;
} // namespace

QByteArray base64Encode(const unsigned char *begin, const unsigned char *end)
{
    if (!begin || !end || end <= begin)
        return QByteArray();
    const size_t len = size_t(end - begin);
    QByteArray out;
    out.reserve(int(4 * ((len + 2) / 3)));
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        const quint32 v = (quint32(begin[i]) << 16) | (quint32(begin[i + 1]) << 8) | begin[i + 2];
        out.append(kBase64Alphabet[(v >> 18) & 63]);
        out.append(kBase64Alphabet[(v >> 12) & 63]);
        out.append(kBase64Alphabet[(v >> 6) & 63]);
        out.append(kBase64Alphabet[v & 63]);
    }
    const size_t rest = len - i;
    if (rest == 1) {
        // One byte fills 8 of the 12 bits that two characters carry; the other four are zero. The
        // byte 0x41 gives the indexes 16 and 16, so "QQ==".
        const quint32 v = quint32(begin[i]) << 16;
        out.append(kBase64Alphabet[(v >> 18) & 63]);
        out.append(kBase64Alphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        const quint32 v = (quint32(begin[i]) << 16) | (quint32(begin[i + 1]) << 8);
        out.append(kBase64Alphabet[(v >> 18) & 63]);
        out.append(kBase64Alphabet[(v >> 12) & 63]);
        out.append(kBase64Alphabet[(v >> 6) & 63]);
        out.append('=');
    }
    return out;
}

QByteArray base64Encode(const QByteArray &data)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    return base64Encode(p, p + data.size());
}

QString randomCode(int n)
{
    QString out;
    if (n <= 0)
        return out;
    out.reserve(n);
    QRandomGenerator64 *gen = QRandomGenerator64::global();
    for (int i = 0; i < n; ++i) {
        // Multiply-and-shift maps a 32-bit draw onto [0, 34) without a modulo.
        const quint64 r = gen->generate() & 0xffffffffu;
        // The product is 64 bits wide, so it cannot overflow. A draw of 0x80000000 gives index 17,
        // "H", and the largest draw gives 33, "Z".
        out.append(QLatin1Char(kRandomCodeAlphabet[(kAlphabetSize * r) >> 32]));
    }
    return out;
}
