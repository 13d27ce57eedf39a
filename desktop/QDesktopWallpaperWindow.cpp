/*
 * Paints a borrowed pixmap stretched over the whole window. It is read anew at each paint, so a
 * changed picture shows after the next update().
 */
#include "desktop/QDesktopWallpaperWindow.h"

#include <QPainter>
#include <QPixmap>

QDesktopWallpaperWindow::QDesktopWallpaperWindow(const QPixmap *picture, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_picture(picture)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QDesktopWallpaperWindow::paintEvent(QPaintEvent *)
{
    if (!m_picture || m_picture->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), *m_picture);
}
