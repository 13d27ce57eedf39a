// Painting of QPushButtonKx: background, border, icon or glyph, text and the
// loading spinner.
#include "widgets/QPushButtonKx.h"

#include "widgets/PixelSnap.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

const QColor kAccent(74, 108, 247);

// A radius of zero or less gives a plain rectangle path, so callers can pass a computed radius
// unchecked.
QPainterPath roundedRect(const QRectF &r, qreal radius)
{
    QPainterPath path;
    if (radius <= 0)
        path.addRect(r);
    else
        path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

// Paints back to front: background, border, then one kind of content. Loading wins over an icon,
// so a busy icon button shows the spinner row instead. Link and tile buttons draw their text
// through drawText(), which handles the underline; the remaining styles leave the label to the
// widget style.
void QPushButtonKx::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_loading)
        painter.setOpacity(0.88);

    const QRect area = paintRect();
    // Half the shorter side caps the corner radius: an area of 40 x 24 with radius 20 is drawn
    // with 12, a full pill end.
    const qreal half = std::min(area.width(), area.height()) / 2.0;
    const QColor bg = currentBackgroundColor();
    if (bg.isValid() && bg.alpha() != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(bg);
        painter.drawPath(roundedRect(area, m_cornerRadius == 0 ? 0 : std::min<qreal>(m_cornerRadius, half)));
    }

    const QColor border = currentBorderColor();
    if (border.isValid()) {
        QPen pen(border, 1);
        pen.setCosmetic(false);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel stroke is centred on its path, so the half-pixel inset keeps it inside the
        // area instead of spilling over the edge. The radius shrinks by the same half, 6 to 5.5,
        // so the border stays concentric with the background.
        const QRectF r =
            snapToDevicePixels(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), painter.device()->devicePixelRatioF());
        painter.drawPath(roundedRect(r, std::min<qreal>(std::max(m_cornerRadius - 0.5, 0.0), half)));
    }

    if (m_loading) {
        drawLoading(painter);
    } else if (hasIcon()) {
        drawIcon(painter, area);
        if (!text().isEmpty())
            drawText(painter);
    } else if (m_style == StyleLink || m_style == StyleIconTile) {
        drawText(painter);
    } else {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QColor c = contentColor();
        // The style takes the label colour from the option's palette. Changing this copy leaves
        // the widget's own palette alone, and the disabled group gets the same colour because the
        // fading below is done by opacity.
        option.palette.setColor(QPalette::All, QPalette::ButtonText, c);
        option.palette.setColor(QPalette::Disabled, QPalette::ButtonText, c);
        option.rect = rect();
        painter.save();
        if (!isEnabled())
            painter.setOpacity(0.45);
        painter.setPen(c);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
        painter.restore();
    }
}

void QPushButtonKx::drawText(QPainter &painter)
{
    painter.save();
    QFont f = font();
    // Only an enabled link is underlined, while hovered, pressed or focused. The flag goes on a
    // local copy of the font, so the widget's font is not touched.
    f.setUnderline(m_style == StyleLink && isEnabled() && (hoverActive() || isPressedState() || hasFocus()));
    painter.setFont(f);
    painter.setPen(contentColor());
    if (!isEnabled() && !m_loading)
        painter.setOpacity(0.45);
    painter.drawText(rect(), Qt::AlignCenter, text());
    painter.restore();
}

void QPushButtonKx::drawIcon(QPainter &painter, const QRect &area)
{
    qreal opacity = 1.0;
    const bool hover = hoverActive();
    const bool pressed = isPressedState();
    // The first match wins, so disabled beats every style rule. An idle outline button gets 0.55
    // and a hovered one 0.85; a checked title bar menu button counts as active even without the
    // pointer.
    if (!isEnabled())
        opacity = 0.35;
    else if (m_style == StyleAuthBrandClose)
        opacity = 0.92;
    else if (m_style == StyleIconTile)
        opacity = 1.0;
    else if (m_style == StyleTitleBarClose && hover)
        opacity = 1.0;
    else if (!hover && !pressed && !(m_style == StyleTitleBarMenu && isChecked()))
        opacity = 0.55;
    else
        opacity = isTitleBarStyle() ? 1.0 : 0.85;

    QRect r = area;
    if (m_style == StyleOutline || m_style == StyleDangerOutline || m_style == StyleIconTile)
        r.adjust(1, 1, -1, -1);
    // An unset size means 16 for tiles and 14 otherwise, then the icon is cut to the space left.
    // An outline area of 30 x 16 leaves 28 x 14 after the inset, so a requested 20 becomes 14.
    int edge = m_iconSize > 0 ? m_iconSize : (m_style == StyleIconTile ? 16 : 14);
    edge = std::min({edge, r.width(), r.height()});
    const QRectF iconRect(r.left() + (r.width() - edge) / 2.0, r.top() + (r.height() - edge) / 2.0, edge, edge);

    painter.save();
    // Multiplied rather than set, so an opacity already on the painter is kept.
    painter.setOpacity(painter.opacity() * opacity);
    // IconNone also takes this path, so an icon given through setIcon() is drawn without choosing
    // a kind.
    if (m_iconKind == IconNone || m_iconKind == IconCustom) {
        const QIcon ic = icon();
        if (!ic.isNull()) {
            const QPixmap pm =
                ic.pixmap(QSize(std::max(1, edge), std::max(1, edge)),
                          isEnabled() ? QIcon::Normal : QIcon::Disabled, isChecked() ? QIcon::On : QIcon::Off);
            // The pixmap's size counts device pixels: 32 at a ratio of 2 covers 16 logical units.
            // Drawing at that size, centred, avoids stretching an icon that came back smaller than
            // requested.
            const QSizeF logical = QSizeF(pm.size()) / pm.devicePixelRatioF();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRectF(iconRect.center().x() - logical.width() / 2,
                                      iconRect.center().y() - logical.height() / 2, logical.width(),
                                      logical.height()),
                               pm, QRectF(pm.rect()));
        }
    } else {
        drawGlyph(painter, iconRect);
    }
    painter.restore();
}

void QPushButtonKx::drawGlyph(QPainter &painter, const QRectF &ir)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The stroke is a twelfth of the icon, 2 for a 24-unit icon before snapping, and never thinner
    // than 1.
    const qreal width = std::max<qreal>(1.0, snapToDevicePixels(ir.width() / 12.0, ratio));
    QPen pen(contentColor(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    // Glyphs are laid out on a 24 x 24 grid that is scaled to the icon: grid x 12 in a 14-wide
    // icon lies 7 from its left edge.
    auto at = [&](qreal gx, qreal gy) {
        return QPointF(ir.left() + gx * ir.width() / 24, ir.top() + gy * ir.height() / 24);
    };
    auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        painter.drawLine(snapToDevicePixels(at(x1, y1), ratio, width),
                         snapToDevicePixels(at(x2, y2), ratio, width));
    };
    // Insets by half the stroke, so the outer edge of the outline, not its middle, falls on the
    // given grid coordinates.
    auto box = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        const QRectF r = QRectF(at(x1, y1), at(x2, y2)).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.drawRect(snapToDevicePixels(r, ratio, width));
    };

    switch (m_iconKind) {
    case IconMinimize: line(5, 12, 19, 12); break;
    case IconMaximize: box(6, 6, 18, 18); break;
    case IconRestore:
        box(4, 4, 12, 12);
        box(8, 8, 16, 16);
        break;
    case IconClose:
        line(6, 6, 18, 18);
        line(18, 6, 6, 18);
        break;
    case IconMenu:
        line(4, 7, 20, 7);
        line(4, 12, 20, 12);
        line(4, 17, 20, 17);
        break;
    default: break;
    }
}

void QPushButtonKx::drawLoading(QPainter &painter)
{
    const int d = (m_style == StyleOutlineSoft || m_sizePreset == SizeSmall) ? 12 : 14;
    const int g = d <= 12 ? 6 : 8;
    const QFontMetrics fm(font());
    const QString t = text();
    const int tw = fm.horizontalAdvance(t);
    const int h = std::max(fm.height(), d);
    const QRect r = rect();
    const int top = r.top() + (r.height() - h) / 2;
    const int cx = (r.left() + r.right()) / 2;
    // Spinner, gap and text are centred as one row. With a 14 spinner, a gap of 8 and text 50 wide
    // the row is 72, so around a centre of 60 the spinner starts at 24 and the text at 46.
    const qreal spinnerLeft = cx - (g + d + tw) / 2.0;
    const QRectF spinner(spinnerLeft, top + (h - d) / 2.0, d, d);

    painter.save();
    painter.setPen(contentColor());
    painter.drawText(QRect(int(std::lround(spinnerLeft + d + g)), top, tw, h), Qt::AlignLeft | Qt::AlignVCenter,
                     t);

    QColor track(255, 255, 255, 89);
    QColor arc = contentColor();
    if (m_style == StylePrimary) {
        arc = Qt::white;
    } else if (m_style == StyleOutline || m_style == StyleOutlineSoft) {
        track = QColor(74, 108, 247, 64);
        arc = kAccent;
    }
    const QPointF c = spinner.center();
    // One unit of inset leaves room for half of the 2-wide pen: a 14 spinner gets radius 6.
    const qreal radius = std::max(std::min(spinner.width(), spinner.height()) / 2 - 1, 1.0);
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(circle);
    // Moving the origin to the centre and back makes the rotation turn the arc in place. The text
    // is already drawn, so it stays still.
    painter.translate(c);
    painter.rotate(m_spinnerAngle);
    painter.translate(-c);
    painter.setPen(QPen(arc, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: this
    // is a third of the ring, starting at the top.
    painter.drawArc(circle, 90 * 16, 120 * 16);
    painter.restore();
}
