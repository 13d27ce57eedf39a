#include "imagereading.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace platform {

namespace {

qint64 pixelsOf(const QSize &size)
{
    return qint64(size.width()) * qint64(size.height());
}

QImage refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return QImage();
}

} // namespace

QImage readBoundedImage(QImageReader &reader, const QSize &fit, QString *error)
{
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return refuse(error, QStringLiteral("the picture tells no size (%1)").arg(reader.errorString()));
    // A quarter turn of the picture's orientation (EXIF) swaps its sides: the
    // fit is for the picture as shown, the reader's scaled size for it as stored.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize natural = turned ? stored.transposed() : stored;
    QSize decodeAt = natural;
    if (fit.isValid() && !fit.isEmpty() && (natural.width() > fit.width() || natural.height() > fit.height()))
        decodeAt = natural.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Only JPEG decodes at a smaller size; other handlers that take a scaled
    // size (PNG among them) decode the whole picture and scale it afterwards.
    const QByteArray format = reader.format().toLower();
    const bool scalesWhileReading = format == "jpeg" || format == "jpg";
    if (pixelsOf(scalesWhileReading ? decodeAt : natural) > kMaxImagePixels)
        return refuse(error, QStringLiteral("the picture is %1 x %2 pixels, more than %3 megapixels")
                                 .arg(natural.width())
                                 .arg(natural.height())
                                 .arg(kMaxImagePixels / (1024 * 1024)));
    if (decodeAt != natural)
        reader.setScaledSize(turned ? decodeAt.transposed() : decodeAt);
    QImage image = reader.read();
    if (image.isNull())
        return refuse(error, reader.errorString());
    if (decodeAt != natural && image.size() != decodeAt)
        image = image.scaled(decodeAt, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage readBoundedImage(const QString &path, const QSize &fit, QString *error)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return readBoundedImage(reader, fit, error);
}

QImage readBoundedImage(const QByteArray &bytes, const QSize &fit, QString *error)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("no picture"));
    QImageReader reader(&buffer);
    return readBoundedImage(reader, fit, error);
}

} // namespace platform
