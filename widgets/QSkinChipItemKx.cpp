/*
 * Configures the base card as an exclusive, checkable chip and then paints the whole chip itself.
 * The constructor runs applyChipStyle(), which ends in updateChipSize() for the fixed size and
 * colours. paintEvent() does not call the base version: it draws the swatch, the name and last the
 * state outline, taking geometry and state from the base class.
 */
#include "QSkinChipItemKx.h"

#include "cards/skins/QSkinManager.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
const QColor kChipHover(74, 108, 247, 102);
}

QSkinChipItemKx::QSkinChipItemKx(int skinId, QWidget *parent)
    : QCardWidgetKx(parent)
    , m_skinId(skinId)
{
    applyChipStyle();
}

void QSkinChipItemKx::setSkinId(int id)
{
    if (id == m_skinId)
        return;
    m_skinId = id;
    // The new id is stored first, so a slot that reads skinId() sees it.
    emit skinIdChanged(id);
    update();
}

void QSkinChipItemKx::setChipName(const QString &name)
{
    if (name == m_chipName)
        return;
    m_chipName = name;
    emit chipNameChanged(name);
    update();
}

void QSkinChipItemKx::applyChipStyle()
{
    setCardStyle(CardPlain);
    setHoverLiftEnabled(true);
    setHoverEffect(HoverLift);
    setCheckable(true);
    setAutoExclusive(true);
    setBorderVisible(false);
    setBaseBackgroundColor(Qt::transparent);
    updateChipSize();
}

void QSkinChipItemKx::updateChipSize()
{
    setFixedSize(68, 82);
    setAccentColor(kChipHover);
    setCheckedBorderColor(QColor(74, 108, 247));
    update();
}

// For a card rectangle of 68 x 82 this gives 66 x 50; a low card yields a lower swatch, never a
// negative height.
QRectF QSkinChipItemKx::swatchRect() const
{
    const QRectF card = cardRect();
    const QRectF inner = card.adjusted(1, 1, -1, -1);
    return QRectF(inner.x(), inner.y(), inner.width(), std::min(50.0, std::max(card.height() - 2, 0.0)));
}

void QSkinChipItemKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRectF card = cardRect();
    const QRectF swatch = swatchRect();
    const double swatchRadius = std::min(8.0, std::min(swatch.width(), swatch.height()) / 2);

    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(swatch, swatchRadius, swatchRadius);
    // The clip cuts the skin to the rounded corners. The save and restore around it keep it from
    // cutting off the name and outline as well.
    painter.setClipPath(clip);
    // This grey stays visible wherever the skin paints nothing.
    painter.fillPath(clip, QColor(232, 234, 239));
    QSkinManager::instance()->paintCardSkin(m_skinId, &painter, swatch.toRect(), 8, 14);
    painter.restore();

    painter.setPen(QPen(QColor(0, 0, 0, 30), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel of inset puts the 1 px line on whole pixels instead of blurring it over two.
    painter.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), swatchRadius, swatchRadius);

    if (!m_chipName.isEmpty()) {
        QFont f = font();
        f.setPointSize(8);
        f.setWeight(63);
        painter.setFont(f);
        painter.setPen(QColor(26, 30, 46));
        const double top = swatch.bottom() + 5;
        const QRectF textRect(card.x() + 1, top, card.width() - 2, std::max(0.0, card.bottom() - 1 - top));
        // The same font must be used for measuring and drawing, or the shortened name may not fit.
        const QString elided = QFontMetrics(f).elidedText(m_chipName, Qt::ElideRight, int(textRect.width()));
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, elided);
    }

    // A disabled chip shows neither glow nor outline, even when checked.
    if (!isEnabled())
        return;
    const bool checked = isCheckable() && isChecked();
    QColor color;
    if (checked)
        color = checkedBorderColor();
    else if (isHovered())
        color = kChipHover;
    else
        return;
    const double half = std::min(card.width(), card.height()) / 2;
    if (checked) {
        // The glow is painted over the swatch and the name, so its alpha has to stay low for them
        // to show through.
        QColor glow = color;
        glow.setAlpha(40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        const double gr = std::min(10.0, half);
        painter.drawRoundedRect(card.translated(0, 2), gr, gr);
    }
    QPen pen(color, 1);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The radius is 10 less the half pixel of inset.
    const double or_ = std::min(9.5, half);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), or_, or_);
}
