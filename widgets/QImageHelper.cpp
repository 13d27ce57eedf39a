/*
 * Loads a picture and draws one cell of its grid, by one of two routes. A null m_image while
 * m_loaded is true marks an SVG, drawn by moving the renderer's view box to the wanted frame;
 * otherwise the whole bitmap grid is scaled to device pixels and cached in m_scaledImage. Each
 * load drops that cache, and draw() does nothing until a load has succeeded.
 */
#include "QImageHelper.h"

#include "widgets/DevicePixelRatio.h"
#include "widgets/WidgetOptions.h"

#include <QPainter>

#include <algorithm>

QImageHelper::QImageHelper() = default;

void QImageHelper::setFrameSize(const QSize &imageSize)
{
    // A grid of 0 would divide by zero; such a helper draws the whole image.
    m_frameWidth = imageSize.width() / std::max(1, m_columns);
    // The division truncates: 100 px over 3 rows gives 33, and the last pixel is left out.
    m_frameHeight = imageSize.height() / std::max(1, m_rows);
}

bool QImageHelper::load(const QString &path, int rows, int columns)
{
    if (widgetOptions().singleFrameImages)
        rows = columns = 1;
    m_rows = rows;
    m_columns = columns;
    m_path = path;
    m_loaded = false;
    // draw() compares only sizes, so a cache left from the previous image would be shown again at
    // the same frame size.
    m_scaledImage = QPixmap();

    if (path.endsWith(QLatin1String(".svg"))) {
        m_image = QPixmap();
        if (m_renderer.load(path)) {
            m_loaded = true;
            setFrameSize(m_renderer.defaultSize());
        }
    }
    // An .svg file that the renderer rejects gets a second try as a bitmap.
    if (!m_loaded) {
        QPixmap pixmap;
        if (pixmap.load(path)) {
            m_image = pixmap;
            m_loaded = true;
            setFrameSize(m_image.size());
        } else {
            m_image = QPixmap();
        }
    }
    return m_loaded;
}

bool QImageHelper::loadSvgData(const QByteArray &data, int rows, int columns)
{
    if (widgetOptions().singleFrameImages)
        rows = columns = 1;
    m_rows = rows;
    m_columns = columns;
    m_loaded = false;
    m_image = QPixmap();
    m_scaledImage = QPixmap();
    if (m_renderer.load(data)) {
        m_loaded = true;
        setFrameSize(m_renderer.defaultSize());
    }
    return m_loaded;
}

void QImageHelper::clear()
{
    m_rows = 0;
    m_columns = 0;
    m_path.clear();
    m_loaded = false;
    m_image = QPixmap();
    m_scaledImage = QPixmap();
}

void QImageHelper::draw(QPainter *painter, int row, int column, const QRect &target, const QPainterPath &clip)
{
    if (!m_loaded || !painter)
        return;
    painter->save();

    if (m_image.isNull()) {
        // In a 64 x 32 image with 2 columns and 1 row, column 1 gives the view box (32, 0, 32,
        // 32).
        m_renderer.setViewBox(QRect(m_frameWidth * column, m_frameHeight * row, m_frameWidth, m_frameHeight));
        QPainterPath rectPath;
        rectPath.addRect(target);
        if (!(rectPath.isEmpty() && clip.isEmpty())) {
            // An empty clip, or one outside the target, leaves this path empty, and drawing is
            // then limited to the target rectangle.
            const QPainterPath both = rectPath.intersected(clip);
            if (!both.isEmpty())
                painter->setClipPath(both);
            else if (rectPath.isEmpty())
                painter->setClipPath(clip);
            else
                painter->setClipPath(rectPath);
            painter->setClipping(true);
        }
        m_renderer.render(painter, QRectF(target));
    } else {
        const float r = devicePixelRatioFor();
        const int fw = int(target.width() * r);
        const int fh = int(target.height() * r);
        // A 16 x 16 target at ratio 1.5 with 2 columns and 1 row needs 48 x 24, and column 1 is
        // copied from (24, 0, 24, 24).
        const QSize wanted(fw * std::max(1, m_columns), fh * std::max(1, m_rows));
        if (m_scaledImage.isNull() || m_scaledImage.size() != wanted)
            m_scaledImage = m_image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!clip.isEmpty()) {
            painter->setClipPath(clip);
            painter->setClipping(true);
        }
        painter->drawPixmap(target, m_scaledImage, QRect(fw * column, fh * row, fw, fh));
    }

    painter->restore();
    // This also switches off a clip the caller had set before the call; a caller that still needs
    // it must set it again.
    painter->setClipping(false);
}

QPixmap QImageHelper::renderPixmap(const QString &path, const QSize &size)
{
    QImageHelper helper;
    if (!helper.load(path, 1, 1) || size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    helper.draw(&painter, 0, 0, pixmap.rect(), QPainterPath());
    return pixmap;
}
