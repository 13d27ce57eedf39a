/*
 * Hands QIcon a picture drawn by a QImageHelper; pixmap() prepares a canvas in device pixels and
 * lets paint() fill it. Icon mode and state are ignored, so a disabled icon is painted like a
 * normal one.
 */
#include "QIconEngineLw.h"

#include "widgets/DevicePixelRatio.h"
#include "widgets/QImageHelper.h"

#include <QPainter>

QIconEngineLw::QIconEngineLw(QImageHelper *helper, int row, int column)
    : m_helper(helper)
    , m_row(row)
    , m_column(column)
{}

QIconEngineLw::QIconEngineLw(const QString &path)
    : m_owned(new QImageHelper)
{
    m_helper = m_owned.data();
    m_helper->load(path, 1, 1);
}

QIconEngineLw::QIconEngineLw(const QByteArray &svgData)
    : m_owned(new QImageHelper)
{
    m_helper = m_owned.data();
    m_helper->loadSvgData(svgData, 1, 1);
}

void QIconEngineLw::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    if (!m_helper || !m_helper->isLoaded())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    m_helper->draw(painter, m_row, m_column, rect, QPainterPath());
}

QPixmap QIconEngineLw::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const float r = devicePixelRatioFor();
    const QSize device(int(size.width() * r), int(size.height() * r));
    // 16 x 16 at ratio 1.5 gives 24 x 24; a side that truncates to 0 returns a null pixmap.
    if (device.isEmpty())
        return QPixmap();
    QPixmap pixmap(device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), device), mode, state);
    return pixmap;
}

QIconEngine *QIconEngineLw::clone() const
{
    auto *copy = new QIconEngineLw(m_helper, m_row, m_column);
    // Sharing m_owned keeps the helper behind the copied pointer alive. For a borrowed helper it
    // is null, and the owner must outlive the clones.
    copy->m_owned = m_owned;
    return copy;
}
