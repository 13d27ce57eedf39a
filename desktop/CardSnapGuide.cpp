/*
 * Paints a snap guide as a window filled with one translucent colour.
 */
#include "CardSnapGuide.h"

#include <QPainter>

CardSnapGuide::CardSnapGuide()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CardSnapGuide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, so repeated painting does not build up the
    // tint.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), color());
}
