#pragma once

// What the painted parts of the update dialog share: the label factory (no
// frame, translucent, the given style sheet) and the pill font and text.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

QLabel *makeUpdateLabel(const QString &text, const QString &style, QWidget *parent);

// 10 px, weight 63: the badge's and the tag's text.
QFont updatePillFont(const QWidget *widget);
void drawUpdatePillText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color,
                        const QString &text);
