/*
 * Paints a checkable button entirely by itself: the mouse handlers keep a hover flag and ask for a
 * repaint, and paintTile() turns the checked, enabled and hover states into fill and outline.
 */
#include "QTimeType.h"

#include <QPainter>
#include <QPainterPath>

QTimeType::QTimeType(QWidget *parent)
    : QPushButton(parent)
{
    setCheckable(true);
    // Needed for mouseMoveEvent() to run while no button is held.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(378, 48);
}

void QTimeType::paintTile(QPainter &painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(QStringLiteral("#FFFFFF")));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6, Qt::AbsoluteSize);
    // The outline is later stroked along this same path, so the clip keeps only the inner half of
    // its 1 px width.
    painter.setClipPath(path);

    QColor fill(QStringLiteral("#FFFFFF"));
    QColor outline(QStringLiteral("#8B90A0"));
    // The first match wins: a checked tile looks the same when disabled.
    if (isChecked()) {
        fill = QColor(QStringLiteral("#F8FAFF"));
        outline = QColor(QStringLiteral("#4A6CF7"));
    } else if (!isEnabled()) {
        fill = QColor(QStringLiteral("#Fefefe"));
        outline = QColor(QStringLiteral("#7F7882A0"));
    } else if (hovered) {
        outline = QColor(QStringLiteral("#4A6CF7"));
    }
    painter.fillPath(path, fill);
    QPen pen(outline, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setCosmetic(false);
    painter.strokePath(path, pen);
}

void QTimeType::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
}

void QTimeType::enterEvent(QEvent *event)
{
    hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void QTimeType::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void QTimeType::mouseMoveEvent(QMouseEvent *event)
{
    if (!hovered) {
        hovered = true;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}
