// The bounded image reader: what a header promises is checked before a
// pixel is decoded, from bytes and from files alike.
#include "platform/imagereading.h"
#include "tests/support/LargePng.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG of `size` whose EXIF block (APP1, right after the start marker)
// holds only the orientation tag with `orientation`.
QByteArray jpegWithOrientation(const QSize &size, std::uint16_t orientation)
{
    const QByteArray jpeg = encoded(size, "jpg");
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2a\0\0\0\x08", 8);       // big-endian TIFF, first IFD at 8
    exif += QByteArray("\0\x01", 2);                   // one entry
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, one value
    exif += char(orientation >> 8);
    exif += char(orientation & 0xff);
    exif += QByteArray(2, '\0');
    exif += QByteArray(4, '\0'); // no next IFD
    const int length = exif.size() + 2;
    QByteArray segment("\xff\xe1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// 81 megapixels of PNG in a few hundred kilobytes.
const QByteArray &largePng()
{
    static const QByteArray bytes = testsupport::largeBlackPng(9000, 9000);
    return bytes;
}

} // namespace

TEST(ImageReading, HeadersAreCheckedBeforeDecodingTable)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QSize fit;
        QSize expected; // empty: refused
        const char *why;
    } cases[] = {
        {"a small PNG", encoded(QSize(40, 20), "png"), QSize(), QSize(40, 20), ""},
        {"scaled down to fit", encoded(QSize(40, 20), "png"), QSize(10, 10), QSize(10, 5), ""},
        {"never scaled up", encoded(QSize(40, 20), "png"), QSize(400, 400), QSize(40, 20), ""},
        {"a JPEG decoded at the fitting size", encoded(QSize(2000, 1000), "jpg"), QSize(100, 100), QSize(100, 50),
         ""},
        {"a JPEG turned upright by its EXIF orientation", jpegWithOrientation(QSize(40, 20), 6), QSize(),
         QSize(20, 40), ""},
        {"a turned JPEG scaled to fit as shown", jpegWithOrientation(QSize(40, 20), 6), QSize(10, 10),
         QSize(5, 10), ""},
        {"81 megapixels", largePng(), QSize(), QSize(), "megapixels"},
        {"81 megapixels as a thumbnail (PNG decodes whole)", largePng(), QSize(64, 64), QSize(), "megapixels"},
        {"the PNG signature alone", QByteArray("\x89PNG\r\n\x1a\n", 8), QSize(), QSize(), "no size"},
        {"no picture", QByteArray("GIF89a but not really"), QSize(), QSize(), "no size"},
        {"nothing", QByteArray(), QSize(), QSize(), "no size"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("picture.bin")); // the name tells nothing
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "bytes");
            QString why;
            const QImage image = fromFile ? platform::readBoundedImage(path, c.fit, &why)
                                          : platform::readBoundedImage(c.bytes, c.fit, &why);
            EXPECT_EQ(image.size(), c.expected.isEmpty() ? QSize(0, 0) : c.expected);
            EXPECT_EQ(image.isNull(), c.expected.isEmpty());
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << qPrintable(why);
        }
    }
}
