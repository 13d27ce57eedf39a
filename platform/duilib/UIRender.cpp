/*
 * Turns the strings of skin files into colours, rectangles and picture descriptions, and paints
 * pictures, text and rounded boxes with them. The parsers report no errors: malformed text comes
 * back as an invalid colour or an empty value, which the drawing code reads as "not given". A
 * picture goes from ParseImageString through the manager's image lookup to drawNinePatch, with the
 * source measured in the picture's own pixels and the target in the window's. The drawing methods
 * save the painter before changing it and restore it afterwards, so callers keep their pen, clip
 * and opacity.
 */
#include "UIRender.h"

#include "UIManager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace DuiLib {

namespace {

// A part that is not a number becomes 0 and still counts, so "4,,x" gives 4, 0, 0. Callers
// therefore check the size of the list, not its contents.
QList<int> numbers(const QString &text)
{
    QList<int> values;
    const auto parts = text.split(QLatin1Char(','));
    for (const QString &part : parts)
        values.append(part.trimmed().toInt());
    return values;
}

// Position and size are rounded separately, so the far edge can land a pixel outside: left 3 and
// width 5 at scale 1.5 give 5 and 8, ending at 13 instead of 12. DrawImageString clips the result
// to the picture for this reason.
QRect scaledSource(const QRect &rc, qreal scale)
{
    return QRect(qRound(rc.left() * scale), qRound(rc.top() * scale), qRound(rc.width() * scale),
                 qRound(rc.height() * scale));
}

QMargins scaledMargins(const QMargins &m, qreal scale)
{
    return QMargins(qRound(m.left() * scale), qRound(m.top() * scale), qRound(m.right() * scale),
                    qRound(m.bottom() * scale));
}

// Draws `source` of `image` into `dest`, keeping the corners `src` (in the
// picture's pixels) and `dst` (in the target's pixels) unstretched.
void drawNinePatch(QPainter &p, const QImage &image, const QRect &source, const QRect &dest, const QMargins &src,
                   const QMargins &dst)
{
    // Without corners one stretched draw is enough.
    if (src.isNull()) {
        p.drawImage(QRectF(dest), image, QRectF(source));
        return;
    }
    // Each array holds the four cut positions of one axis, the last being exclusive.
    // QRect::right() is the last pixel inside, hence the + 1: a source 30 pixels wide from 0 with
    // corners of 10 is cut at 0, 10, 20 and 30.
    const int sx[4] = {source.left(), source.left() + src.left(), source.right() + 1 - src.right(),
                       source.right() + 1};
    const int sy[4] = {source.top(), source.top() + src.top(), source.bottom() + 1 - src.bottom(),
                       source.bottom() + 1};
    const int dx[4] = {dest.left(), dest.left() + dst.left(), dest.right() + 1 - dst.right(), dest.right() + 1};
    const int dy[4] = {dest.top(), dest.top() + dst.top(), dest.bottom() + 1 - dst.bottom(), dest.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            const QRect d(QPoint(dx[col], dy[row]), QPoint(dx[col + 1] - 1, dy[row + 1] - 1));
            // A target smaller than its two corners gives a negative middle, which is skipped.
            // With width 15 and corners of 10 the cuts are 0, 10, 5, 15, so the middle is -5 wide
            // and the two corners overlap.
            if (s.width() > 0 && s.height() > 0 && d.width() > 0 && d.height() > 0)
                p.drawImage(QRectF(d), image, QRectF(s));
        }
    }
}

// Left and top are zero bits and cannot be tested for, so they are what remains when no other bit
// is set. Centring wins when it is combined with right or bottom.
Qt::Alignment alignmentOf(quint32 style)
{
    Qt::Alignment a;
    if (style & DT_CENTER)
        a |= Qt::AlignHCenter;
    else if (style & DT_RIGHT)
        a |= Qt::AlignRight;
    else
        a |= Qt::AlignLeft;
    if (style & DT_VCENTER)
        a |= Qt::AlignVCenter;
    else if (style & DT_BOTTOM)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

} // namespace

QColor CRenderEngine::ParseColor(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t.remove(0, 2);
    else
        return QColor();
    bool ok = false;
    const quint32 value = t.toUInt(&ok, 16);
    if (!ok)
        return QColor();
    // Six digits carry no alpha, so the colour is made opaque: "#FF8000" becomes 0xFFFF8000.
    if (t.size() == 6)
        return QColor(QRgb(0xFF000000u | value));
    // fromRgba is needed here because the QColor(QRgb) constructor ignores the alpha byte.
    if (t.size() == 8)
        return QColor::fromRgba(QRgb(value));
    return QColor();
}

QRect CRenderEngine::ParseRect(const QString &text)
{
    const QList<int> v = numbers(text);
    if (v.size() < 4)
        return QRect();
    // The QPoint constructor of QRect takes the last pixel inside, so 1 is subtracted: "5,5,15,25"
    // gives a rectangle 10 wide and 20 high.
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

QMargins CRenderEngine::ParseMargins(const QString &text)
{
    const QList<int> v = numbers(text);
    if (v.size() < 4)
        return QMargins();
    return QMargins(v[0], v[1], v[2], v[3]);
}

QSize CRenderEngine::ParseSize(const QString &text)
{
    const QList<int> v = numbers(text);
    if (v.size() < 2)
        return QSize();
    return QSize(v[0], v[1]);
}

TDrawInfo CRenderEngine::ParseImageString(const QString &description)
{
    TDrawInfo info;
    const QString d = description.trimmed();
    // Text without an equals sign is a bare file name; an empty one leaves sFile empty, and
    // DrawImageString then refuses it.
    if (!d.contains(QLatin1Char('='))) {
        info.sFile = d;
        return info;
    }
    // Values must stand in single quotes. Unknown keys are skipped, and a repeated key keeps its
    // last value.
    static const QRegularExpression re(QStringLiteral("([A-Za-z]+)\\s*=\\s*'([^']*)'"));
    auto it = re.globalMatch(d);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString key = m.captured(1).toLower();
        const QString value = m.captured(2);
        if (key == QLatin1String("file"))
            info.sFile = value;
        else if (key == QLatin1String("source"))
            info.rcSource = ParseRect(value);
        else if (key == QLatin1String("corner"))
            info.rcCorner = ParseMargins(value);
        else if (key == QLatin1String("dest"))
            info.rcDest = ParseRect(value);
        else if (key == QLatin1String("fade"))
            info.uFade = qBound(0, value.toInt(), 255);
    }
    return info;
}

bool CRenderEngine::DrawImageString(QPainter &painter, CPaintManagerUI *manager, const QRect &rc,
                                    const QString &description)
{
    if (!manager)
        return false;
    const TDrawInfo info = ParseImageString(description);
    if (info.IsEmpty())
        return false;
    const TImageInfo *image = manager->GetImage(info.sFile);
    if (!image || image->image.isNull())
        return false;
    // The description counts in 96-DPI pixels while the loaded picture may be a larger variant, so
    // image->scale converts between them.
    QRect source = info.rcSource.isEmpty() ? image->image.rect() : scaledSource(info.rcSource, image->scale);
    source = source.intersected(image->image.rect());
    if (source.isEmpty())
        return false;
    QRect dest = rc;
    // The dest rectangle is relative to the control's top left corner. Clipping it shrinks the
    // target but not the source, so a picture reaching past the control is squeezed, not cut off.
    if (!info.rcDest.isEmpty()) {
        const QRect d = manager->Scale(info.rcDest);
        dest = QRect(rc.topLeft() + d.topLeft(), d.size()).intersected(rc);
    }
    // Nothing is visible, but the picture did load. Returning false would make callers drop a
    // description that is still good once the control has a size.
    if (dest.isEmpty())
        return true;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied with the opacity already set, so a fade nests inside a painter that is itself
    // translucent.
    if (info.uFade < 255)
        painter.setOpacity(painter.opacity() * info.uFade / 255.0);
    // The same corners are scaled twice, once to picture pixels and once to window pixels, because
    // the two scales can differ.
    drawNinePatch(painter, image->image, source, dest, scaledMargins(info.rcCorner, image->scale),
                  manager->Scale(info.rcCorner));
    painter.restore();
    return true;
}

// The height comes from the font alone, so empty text measures 0 wide but a full line high. The
// style has no influence.
QSize CRenderEngine::GetTextSize(CPaintManagerUI *manager, const QString &text, int font, quint32)
{
    const QFont f = manager ? manager->GetFont(font) : QFont();
    const QFontMetrics fm(f);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void CRenderEngine::DrawText(QPainter &painter, CPaintManagerUI *manager, const QRect &rc, const QString &text,
                             const QColor &color, int font, quint32 style)
{
    if (text.isEmpty() || rc.isEmpty())
        return;
    painter.save();
    const QFont f = manager ? manager->GetFont(font) : QFont();
    painter.setFont(f);
    painter.setPen(color.isValid() ? color : QColor(Qt::black));
    const QFontMetrics fm(f);
    const Qt::Alignment align = alignmentOf(style);
    // Wrapped text is laid out by hand to control the line step. A font sized in points reports a
    // pixel size of -1, and the step then falls back to the height of its metrics.
    if (style & DT_WORDBREAK) {
        // Lines step by 1.38 em, the spacing the skins' heights are made for
        // (18 pixels for a 13-pixel font), whatever the face's own leading.
        const qreal step = qMax<qreal>(1.0, f.pixelSize() > 0 ? f.pixelSize() * 1.38 : fm.height());
        QTextLayout layout(text, f);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(align & Qt::AlignHorizontal_Mask);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        // An invalid line means the text is used up. Afterwards y is the height of the whole
        // block, which the vertical alignment below relies on.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rc.width());
            // Centres the face within its step; the offset is negative when the face is taller
            // than the step.
            line.setPosition(QPointF(0, y + (step - fm.height()) / 2));
            y += step;
        }
        layout.endLayout();
        // The layout only aligns horizontally. A centred block taller than the rectangle starts
        // above it: 54 pixels in a height of 40 start at -7, and the clip trims both ends.
        qreal top = rc.top();
        if (align & Qt::AlignVCenter)
            top += (rc.height() - y) / 2;
        else if (align & Qt::AlignBottom)
            top += rc.height() - y;
        painter.setClipRect(rc, Qt::IntersectClip);
        layout.draw(&painter, QPointF(rc.left(), top));
    } else {
        // Newlines are replaced before eliding, so that the width measured is that of the line
        // drawn.
        QString line = text;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (style & DT_END_ELLIPSIS)
            line = fm.elidedText(line, Qt::ElideRight, rc.width());
        painter.drawText(rc, int(align) | Qt::TextSingleLine, line);
    }
    painter.restore();
}

void CRenderEngine::DrawRoundRect(QPainter &painter, const QRect &rc, int radius, const QColor &fill,
                                  const QColor &border, int borderSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF r(rc);
    if (borderSize > 0 && border.isValid()) {
        // A pen is centred on its outline, so the shape moves in by half the border to keep it
        // inside rc: a 2-pixel border on 0 to 100 runs along 1 to 99.
        const qreal half = borderSize / 2.0;
        r.adjust(half, half, -half, -half);
        painter.setPen(QPen(border, borderSize));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    if (radius > 0)
        painter.drawRoundedRect(r, radius, radius);
    else
        painter.drawRect(r);
    painter.restore();
}

} // namespace DuiLib
