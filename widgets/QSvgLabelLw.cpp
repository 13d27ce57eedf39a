/*
 * Draws the current frame of m_image through a rounded clip path, while the setters change the
 * image, frame or radius and request a repaint.
 */
#include "QSvgLabelLw.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QSvgLabelLw::QSvgLabelLw(QWidget *parent)
    : QLabel(parent)
{}

QSvgLabelLw::QSvgLabelLw(const QString &path, const QSize &fixedSize, QWidget *parent)
    : QLabel(parent)
{
    // The default size of -1 by -1 fails this test and leaves sizing to the label and its layout.
    if (fixedSize.width() >= 0 && fixedSize.height() >= 0)
        setFixedSize(fixedSize);
    m_image.load(path, 1, 1);
    setMouseTracking(true);
}

void QSvgLabelLw::setImage(const QString &path)
{
    // The new image is loaded as a single frame, so a row or column chosen for the previous one
    // must not carry over.
    m_row = m_column = 0;
    m_image.load(path, 1, 1);
    update();
}

void QSvgLabelLw::setSvgData(const QByteArray &data)
{
    m_row = m_column = 0;
    m_image.loadSvgData(data, 1, 1);
    update();
}

void QSvgLabelLw::setRadius(int radius)
{
    m_radius = std::max(0, radius);
    update();
}

void QSvgLabelLw::setFrame(int row, int column)
{
    if (row == m_row && column == m_column)
        return;
    m_row = row;
    m_column = column;
    update();
}

void QSvgLabelLw::paintEvent(QPaintEvent *event)
{
    // Decided before a painter is opened, because QLabel::paintEvent opens its own on this widget.
    if (!m_image.isLoaded()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect contents = contentsRect();
    QPainterPath clip;
    // AbsoluteSize makes the radius count in pixels, and radius 0 gives a plain rectangle.
    clip.addRoundedRect(contents, m_radius, m_radius, Qt::AbsoluteSize);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_image.draw(&painter, m_row, m_column, contents, clip);
}

void QSvgLabelLw::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit signalClicked();
}
