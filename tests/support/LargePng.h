#pragma once

// A valid PNG of width x height black RGB pixels, made without ever holding
// the picture: rows of zeros compress about a thousandfold, so a picture of
// 81 megapixels is a file of a few hundred kilobytes that Qt would decode
// into 324 MB. For tests of the size bound of decoders.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

namespace testsupport {

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                          crc.data());
    return chunk + crc;
}

inline QByteArray largeBlackPng(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    z_stream z{};
    deflateInit(&z, 1);
    const QByteArray row(1 + 3 * width, '\0'); // filter byte, then the pixels
    QByteArray compressed;
    QByteArray out(1 << 16, '\0');
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.constData(), out.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
           + pngChunk("IEND", QByteArray());
}

} // namespace testsupport
