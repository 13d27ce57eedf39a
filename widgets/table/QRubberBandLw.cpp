/*
 * Paints the band in two translucent passes, fill then frame, so edge pixels blend both colours.
 */
#include "QRubberBandLw.h"

#include <QPainter>
#include <QRegion>

void QRubberBandLw::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = contentsRect();
    p.fillRect(r, QColor(153, 213, 255, 128));
    const QRegion frame = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    p.setClipRegion(frame);
    p.fillRect(r, QColor(0, 100, 179, 200));
}
