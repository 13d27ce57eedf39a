/*
 * Paints a dimming mask from one path that holds a rectangle and its inscribed ellipse.
 */
#include "QImageCoverWidget.h"

#include <QPainter>
#include <QPainterPath>

QImageCoverWidget::QImageCoverWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void QImageCoverWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dim(QStringLiteral("#66333333"));
    painter.setPen(dim);
    painter.setBrush(dim);
    QPainterPath path;
    // A point inside the ellipse lies in both shapes, count 2, and stays clear; a corner counts 1
    // and is filled.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(rect());
    path.addEllipse(rect());
    painter.drawPath(path);
}
