/*
 * Stores a fill, four radii and a border, and paints them together. Setters store state and ask
 * for a repaint; paintEvent() then derives the brush, the inset shape and the pen from it. A
 * gradient, once set, wins over the plain colour until setBackgroundColor() or an empty stop list
 * turns it off. Changes to the radii pass through clampRadii(), which measures the current widget
 * size, so size the widget before setting them.
 */
#include "QRoundWidget.h"

#include "widgets/RoundedPath.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

QGradientStops accentGradientStops()
{
    return {{0.0, QColor(0x3D, 0x5A, 0xFE)}, {0.55, QColor(0x4A, 0x6C, 0xF7)}, {1.0, QColor(0x5B, 0x7C, 0xFA)}};
}

QRoundWidget::QRoundWidget(QWidget *parent)
    : QWidget(parent)
{
    init();
}

QRoundWidget::QRoundWidget(const QColor &background, QWidget *parent)
    : QWidget(parent)
{
    init();
    setBackgroundColor(background);
}

QRoundWidget::QRoundWidget(const QColor &background, int topLeft, int topRight, int bottomRight, int bottomLeft,
                           QWidget *parent)
    : QWidget(parent)
{
    init();
    setBackgroundColor(background);
    m_tl = topLeft < 1 ? 0 : topLeft;
    m_tr = topRight < 1 ? 0 : topRight;
    m_br = bottomRight < 1 ? 0 : bottomRight;
    m_bl = bottomLeft < 1 ? 0 : bottomLeft;
    clampRadii();
    update();
}

void QRoundWidget::init()
{
    // A palette fill would also colour the area outside the rounded corners.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_StyledBackground);
}

void QRoundWidget::setBackgroundColor(const QColor &color)
{
    // An equal colour still goes on while a gradient is active, because the call must also switch
    // that gradient off.
    if (color == m_background && !m_gradientActive)
        return;
    m_gradientActive = false;
    m_stops.clear();
    m_background = color;
    update();
}

void QRoundWidget::setBackgroundGradient(const QGradientStops &stops, int direction)
{
    if (stops.isEmpty()) {
        if (!m_gradientActive)
            return;
        // The plain colour stays untouched, so the next paint falls back to m_background.
        m_gradientActive = false;
        m_stops.clear();
        update();
        return;
    }
    if (m_gradientActive && m_direction == direction && m_stops == stops)
        return;
    m_gradientActive = true;
    m_stops = stops;
    m_direction = direction;
    update();
}

void QRoundWidget::setGradientColors(const QColor &start, const QColor &end, const QColor &middle,
                                     double middlePosition)
{
    // Without a valid middle colour only two stops are built. The clamp is there because QGradient
    // takes positions from 0 to 1.
    QGradientStops stops;
    stops << QGradientStop(0.0, start);
    if (middle.isValid())
        stops << QGradientStop(std::clamp(middlePosition, 0.0, 1.0), middle);
    stops << QGradientStop(1.0, end);
    setBackgroundGradient(stops, 2);
}

void QRoundWidget::setRadius(int topLeft, int topRight, int bottomRight, int bottomLeft)
{
    m_tl = std::max(0, topLeft);
    m_tr = std::max(0, topRight);
    m_br = std::max(0, bottomRight);
    m_bl = std::max(0, bottomLeft);
    clampRadii();
    update();
}

// Changing one corner may also shrink its neighbours through clampRadii().
void QRoundWidget::setCorner(int &corner, int value)
{
    value = std::max(0, value);
    if (value == corner)
        return;
    corner = value;
    clampRadii();
    update();
}

void QRoundWidget::setTopLeftRadius(int r)
{
    setCorner(m_tl, r);
}
void QRoundWidget::setTopRightRadius(int r)
{
    setCorner(m_tr, r);
}
void QRoundWidget::setBottomRightRadius(int r)
{
    setCorner(m_br, r);
}
void QRoundWidget::setBottomLeftRadius(int r)
{
    setCorner(m_bl, r);
}

void QRoundWidget::clampRadii()
{
    const int w = width();
    const int h = height();
    // Fitting to a length of 0 would wipe the radii, so they are kept as they are.
    if (w <= 0 || h <= 0)
        return;
    auto fit = [](int length, int &a, int &b) {
        const int sum = a + b;
        if (length < sum) {
            // Both radii shrink by one factor and are rounded down, so their sum fits the side:
            // length 25 with radii 20 and 20 gives 0.625, then 12 and 12.
            const double f = double(length) / sum;
            a = int(std::floor(a * f));
            b = int(std::floor(b * f));
        }
    };
    // A pass can only shrink radii, so a later side cannot undo the fit of an earlier one.
    fit(w, m_tl, m_tr);
    fit(w, m_br, m_bl);
    fit(h, m_bl, m_tl);
    fit(h, m_br, m_tr);
}

void QRoundWidget::setBorderColor(const QColor &color)
{
    if (color == m_borderColor)
        return;
    m_borderColor = color;
    update();
}

void QRoundWidget::setBorderWidth(int width)
{
    width = std::max(0, width);
    if (width == m_borderWidth)
        return;
    m_borderWidth = width;
    update();
}

void QRoundWidget::setBorderStyle(Qt::PenStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    update();
}

void QRoundWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF r = QRectF(rect());
    QBrush brush(m_background);
    if (m_gradientActive && !m_stops.isEmpty()) {
        QLinearGradient g(r.topLeft(), m_direction == 1 ? r.topRight() : r.bottomLeft());
        g.setStops(m_stops);
        brush = QBrush(g);
    }

    const int b = m_borderWidth;
    const bool border = b > 0 && m_borderColor.isValid() && m_borderColor.alpha() > 0;
    // The pen is centred on the outline. With a 4 px border the shape is inset by 4 and the stroke
    // covers 2 to 6 px from the widget edge.
    const QRectF shape = border ? QRectF(r.x() + b, r.y() + b, r.width() - 2 * b, r.height() - 2 * b) : r;
    QPen pen(m_borderColor, b, m_borderStyle, Qt::FlatCap, Qt::RoundJoin);

    if (m_tl > 0 || m_tr > 0 || m_br > 0 || m_bl > 0) {
        // The radii lose the border width as the shape does: radius 10 with a 2 px border is drawn
        // as 8.
        const QPainterPath path =
            roundedCornerPath(shape.x(), shape.y(), shape.width(), shape.height(), std::max(0, m_tl - b),
                              std::max(0, m_tr - b), std::max(0, m_br - b), std::max(0, m_bl - b));
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawPath(path);
        if (border) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(pen);
            painter.drawPath(path);
        }
        return;
    }

    // A border that takes up the whole size, such as 5 px on a width of 10, leaves no shape to
    // draw.
    if (shape.width() > 0 && shape.height() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRect(shape);
        if (border) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(pen);
            painter.drawRect(shape);
        }
    }
}
