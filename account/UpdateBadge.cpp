/*
 * Paints a pill with a gradient and centred text, sized from that text. Measuring and painting use
 * the same font, so the text fits.
 */
#include "UpdateBadge.h"

#include "account/UpdateDialogStyle.h"

#include <QLinearGradient>
#include <QPainter>

UpdateBadge::UpdateBadge(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{}

// The width limit follows the new text, so a layout cannot stretch the pill.
void UpdateBadge::setText(const QString &text)
{
    m_text = text;
    setMaximumWidth(sizeHint().width());
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize UpdateBadge::sizeHint() const
{
    const QFontMetrics metrics(updatePillFont(this));
    // Adds 9 px on each side and 2 px above and below: text of 40 by 12 gives 58 by 16.
    return {metrics.horizontalAdvance(m_text) + 18, metrics.height() + 4};
}

void UpdateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, QColor(QStringLiteral("#4A6CF7")));
    gradient.setColorAt(1, QColor(QStringLiteral("#6B8CFF")));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    drawUpdatePillText(painter, r, updatePillFont(this), Qt::white, m_text);
}
