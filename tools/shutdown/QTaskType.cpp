/*
 * Draws a smaller QTimeType tile with a caption in a colour that follows the tile's state.
 */
#include "QTaskType.h"

#include "core/QStaticManager.h"

#include <QPainter>

QTaskType::QTaskType(QWidget *parent, const QString &text)
    : QTimeType(parent)
    , caption(text)
{
    setText(text);
    setFixedSize(100, 34);
}

void QTaskType::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
    // paintTile() leaves its rounded clip set on the painter.
    painter.setClipping(false);
    QFont font = QStaticManager::instance()->appFont(12);
    font.setWeight(63);
    painter.setFont(font);
    QColor color(QStringLiteral("#5C6178"));
    // Checked is tested first, as in paintTile(), so a chosen tile keeps its accent colour while
    // disabled.
    if (isChecked())
        color = QColor(QStringLiteral("#4A6CF7"));
    else if (!isEnabled())
        color = QColor(QStringLiteral("#7F7882A0"));
    else if (hovered)
        color = QColor(QStringLiteral("#1A1E2E"));
    painter.setPen(color);
    painter.drawText(rect(), Qt::AlignCenter, caption);
}
