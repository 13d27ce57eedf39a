#include "TableArt.h"

#include "widgets/QImageHelper.h"

#include <QPainter>
#include <QPainterPath>

namespace tableart {

void drawHeaderCheckBox(QPainter *painter, const QRect &rect, int state)
{
    if (!painter)
        return;
    const QRectF box = QRectF(rect.center().x() - 6 + 0.5, rect.center().y() - 6 + 0.5, 12, 12)
                           .adjusted(0.5, 0.5, -0.5, -0.5);
    const bool checked = state >= 4;
    const bool hovered = state == 1 || state == 5;
    const bool pressed = state == 2 || state == 6;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed ? QColor(0x00, 0x6F, 0xFF) : hovered ? QColor(0x66, 0x99, 0xFF)
                                                                       : QColor(0x27, 0x85, 0xFF));
        painter->drawRoundedRect(box, 2, 2);
        QPen tick(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(tick);
        painter->setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(box.left() + 2.5, box.center().y());
        path.lineTo(box.left() + 5, box.bottom() - 3);
        path.lineTo(box.right() - 2.5, box.top() + 3);
        painter->drawPath(path);
    } else {
        const bool disabled = state == 3;
        painter->setPen(QPen(hovered || pressed ? QColor(0x66, 0x99, 0xFF) : QColor(0xCF, 0xD5, 0xDC), 1));
        painter->setBrush(disabled ? QColor(0xF7, 0xF8, 0xFA) : QColor(0xFF, 0xFF, 0xFF));
        painter->drawRoundedRect(box, 2, 2);
    }
    painter->restore();
}

void drawSortArrow(QPainter *painter, const QRect &rect, int row, int column)
{
    static QImageHelper *sprite = new QImageHelper;
    if (!sprite->isLoaded())
        sprite->load(QStringLiteral(":/Img/res/icon_arow_headerview.svg"), 4, 2);
    if (painter)
        sprite->draw(painter, row, column, rect);
}

} // namespace tableart
