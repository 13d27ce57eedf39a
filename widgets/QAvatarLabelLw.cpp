/*
 * Paints a fixed-size round avatar whose look depends on the style and on whether a picture is
 * set. The setters store the data and request a repaint; paintEvent then draws the clipped
 * picture, a grey disc or an accent disc, and both discs share one routine for the letter.
 */
#include "QAvatarLabelLw.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QAvatarLabelLw::QAvatarLabelLw(int size, Style style, QWidget *parent)
    : QWidget(parent)
    , m_size(std::max(16, size))
    , m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(m_size, m_size);
    setMaximumSize(m_size, m_size);
    resize(m_size, m_size);
}

void QAvatarLabelLw::setName(const QString &name)
{
    // Only the first character is kept, so a new name with the same initial causes no repaint.
    const QString initial = name.left(1);
    if (initial == m_initial)
        return;
    m_initial = initial;
    update();
}

void QAvatarLabelLw::setPixmap(const QPixmap &picture)
{
    // The picture is stored whatever the style, but only StyleProfile paints it; a null one brings
    // the initial back.
    m_picture = picture;
    update();
}

int QAvatarLabelLw::initialPixelSize(int size)
{
    if (size >= 72)
        return 24;
    if (size >= 40)
        return 15;
    // Integer arithmetic with a floor of 12: 36 gives 36 * 15 / 40 = 13, while 24 gives 9 and so
    // 12.
    return std::max(12, size * 15 / 40);
}

QSize QAvatarLabelLw::sizeHint() const
{
    return QSize(m_size, m_size);
}

QSize QAvatarLabelLw::minimumSizeHint() const
{
    return sizeHint();
}

void QAvatarLabelLw::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const int d = std::min(width(), height());
    const QRectF circle((width() - d) / 2 + 0.5, (height() - d) / 2 + 0.5, d - 1, d - 1);
    QPen ring(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);

    if (m_style == StyleProfile && !m_picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        const int side = int(std::lround(double(d)));
        const QPointF c = circle.center();
        const QRect square(int(c.x() - side / 2.0), int(c.y() - side / 2.0), side, side);
        // The whole picture is scaled to the square whatever its proportions, so only a square one
        // keeps its shape.
        painter.drawPixmap(square, m_picture);
        // The ring is centred on the clip's edge; with the clip still on, its outer half would be
        // cut away.
        painter.setClipping(false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(ring);
        painter.drawEllipse(circle);
        return;
    }

    if (m_style == StyleGuest) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(240, 242, 245));
        painter.drawEllipse(circle);
        drawInitial(painter, circle, m_initial.isEmpty() ? QStringLiteral("?") : m_initial, 63,
                    QColor(139, 144, 160));
        return;
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(238, 242, 255));
    painter.drawEllipse(circle);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ring);
    painter.drawEllipse(circle);
    QString text = m_initial;
    // StyleMember without a name stays a blank disc.
    if (m_style == StyleProfile && text.isEmpty())
        text = QStringLiteral("?");
    drawInitial(painter, circle, text, 75, QColor(0x4A, 0x6C, 0xF7));
}

void QAvatarLabelLw::drawInitial(QPainter &painter, const QRectF &circle, const QString &text, int weight,
                                 const QColor &color)
{
    if (text.isEmpty())
        return;
    QFont f = font();
    f.setPixelSize(initialPixelSize(m_size));
    f.setWeight(weight);
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(circle.toAlignedRect(), Qt::AlignCenter, text);
}
