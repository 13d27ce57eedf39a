/*
 * Creates transparent labels and provides the font and the drawing of pill text. Code that
 * measures a pill should take its font from here too, so that size and painted text agree.
 */
#include "UpdateDialogStyle.h"

#include <QPainter>
#include <QWidget>

QLabel *makeUpdateLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFrameShape(QFrame::NoFrame);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    label->setPalette(palette);
    label->setStyleSheet(style);
    return label;
}

// Keeps the widget's font family and replaces size and weight; 63 is QFont::DemiBold in Qt 5.
QFont updatePillFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(10);
    font.setWeight(63);
    return font;
}

void drawUpdatePillText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color,
                        const QString &text)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}
