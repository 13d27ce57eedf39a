/*
 * Paints card items with one reusable object: paintRow loads an item and its state into the
 * members, then paintItem draws the background, icon, shortcut arrow, caption and drop edge in
 * that order. The item style selects between the tile and the row layout, and sizes are looked up
 * again from the icon size setting at every use. styleRenameEditor and placeRenameEditor use the
 * same style and metrics, so the editor lands where the caption is drawn. Members keep the last
 * painted item between calls, apart from the editing flag, which paintRow clears.
 */
#include "QCardItem.h"

#include "cards/skins/QSkinManager.h"
#include "cards/views/CardItemMetrics.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "core/QStaticManager.h"
#include "platform/imagereading.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/QLineEditKx.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString kShortcutArrow = QStringLiteral(":/Img/res/icon_shortcut.svg");

int currentIconSize()
{
    return QSettingManager::instance()->deskIconSize();
}

// A 10 px tick from `corner` along `end`, fading from white to 20 % white.
void drawTick(QPainter *p, const QPoint &corner, const QPoint &end)
{
    QLinearGradient g(corner, end);
    g.setColorAt(0, QColor(0xFF, 0xFF, 0xFF, 0xFF));
    g.setColorAt(1, QColor(0xFF, 0xFF, 0xFF, 0x33));
    p->setPen(QPen(QBrush(g), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p->drawLine(corner, end);
}

} // namespace

QCardItem::QCardItem(int itemStyle, QWidget *parent)
    : QWidget(parent)
    , m_itemStyle(itemStyle)
{
    for (SkinColor &c : m_accentColors)
        c = SkinColor{0, 0, 0, 1.0f};
    // Keeps the widget off the screen even if something shows it; it only serves as a painter.
    setAttribute(Qt::WA_DontShowOnScreen);
}

const CardItemMetrics &QCardItem::metrics()
{
    return CardItemMetrics::forSize(currentIconSize());
}

void QCardItem::setItemStyle(int style)
{
    m_itemStyle = style;
    const CardItemMetrics &m = metrics();
    // The constructor stores the style without sizing the widget; the fixed size is first set
    // here, by way of initForSkin or a direct call.
    setFixedSize(style != 0 ? QSize(CardItemMetrics::kListWidth, m.rowHeight) : m.tile);
    update();
}

void QCardItem::slotIconSizeChanged(int)
{
    const CardItemMetrics &m = metrics();
    QSize size = m.tile;
    if (m_itemStyle != 0) {
        // Style 1 keeps the width the widget already has, and other list styles go back to
        // kListWidth; the height follows the new metrics in both cases.
        const int width = (m_itemStyle == 1 && geometry().isValid()) ? this->width() : CardItemMetrics::kListWidth;
        size = QSize(width, m.rowHeight);
    }
    // Renders a special item's icon again for the new side; for an ordinary item the call returns
    // without touching anything.
    applySpecialItem(m.iconSide(m_itemStyle));
    setFixedSize(size);
    update();
}

void QCardItem::initForSkin(int skinId)
{
    // Sets the same style again for its side effect, the fixed size.
    setItemStyle(m_itemStyle);
    setFocusPolicy(Qt::ClickFocus);
    setAccentColors(QSkinManager::instance()->findSkinPreset(skinId).accentColors);
    setCaptionColor(QSkinManager::cardPaletteForSkin(skinId).color(CardPalette::TextSecondary));
    m_shortcutArrow.load(kShortcutArrow, 1, 1);
    hideLinkIcon = QSettingManager::instance()->hideLinkIcon();
    setToolTip(displayText());
}

void QCardItem::setAccentColors(const std::array<SkinColor, 6> &colors)
{
    m_accentColors = colors;
    update();
}

void QCardItem::setCaptionColor(const QColor &color)
{
    m_captionColor = color;
    m_hasCaptionColor = true;
    update();
}

// Call setSpecialId first: the id selects the name and icon, and any id outside the three cases
// leaves the item as it was.
void QCardItem::applySpecialItem(int iconSide)
{
    QString name;
    QString icon;
    switch (m_specialId) {
    case SpecialComputer:
        name = tr("此电脑");
        icon = QStringLiteral(":/Img/res/icon_computer.svg");
        break;
    case SpecialRecycleBin:
        name = tr("回收站");
        icon = QStringLiteral(":/Img/res/icon_recycle.svg");
        break;
    case SpecialControlPanel:
        name = tr("控制面板");
        icon = QStringLiteral(":/Img/res/icon_control.svg");
        break;
    default: return;
    }
    const double ratio = devicePixelRatioFor(nullptr);
    // Rendered in device pixels so that the icon stays sharp: a side of 48 at ratio 1.5 gives a 72
    // px pixmap, which paintIcon draws into the logical icon rectangle. The lower bound of 1
    // prevents an empty pixmap.
    const int side = std::max(1, int(std::lround(iconSide * ratio)));
    setDisplayName(name);
    m_item.icon = QImageHelper::renderPixmap(icon, QSize(side, side));
}

void QCardItem::setDisplayName(const QString &name)
{
    // Replaces only the base name; displayText still appends the item's suffix while showExt is
    // set.
    m_item.baseName = name;
    setToolTip(displayText());
    update();
}

QString QCardItem::displayText() const
{
    return showExt ? m_item.baseName + m_item.suffix : m_item.baseName;
}

QString QCardItem::elidedCaption(const QString &text, const QFont &font, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width - 5);
}

QFont QCardItem::captionFont() const
{
    return QStaticManager::instance()->appFont(metrics().captionPixelSize);
}

// The item style is not among the arguments, so it must already be right through setItemStyle. All
// other state is overwritten for each item, so nothing of the previous row shows through. The 1 px
// inset turns a 100 x 80 rectangle at (0, 0) into 98 x 78 at (1, 1), leaving room for the
// selection border.
void QCardItem::paintRow(QPainter *p, const QRect &rect, const QFileData &item, int specialId, bool isSelected,
                         bool hovered, bool withExt, int edge, bool isEditing)
{
    m_item = item;
    m_specialId = specialId;
    selected = isSelected;
    hoverState = hovered ? 1 : 0;
    showExt = withExt;
    dropEdge = edge;
    editing = isEditing;
    paintItem(p, rect.adjusted(1, 1, -1, -1));
    // paintItem leaves out the caption while this is set; clearing it keeps later direct calls to
    // paintItem from losing theirs.
    editing = false;
}

void QCardItem::paintItem(QPainter *p, const QRect &r)
{
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(r), 6, 6);
    // Selection wins over hover: a selected item under the mouse takes accent 5 instead of 3 and
    // keeps its border in accent 4, while an unselected one gets a plain fill in accent 1.
    if (selected) {
        p->fillPath(shape, m_accentColors[hoverState == 1 ? 5 : 3].toColor());
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(m_accentColors[4].toColor(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p->drawPath(shape);
    } else if (hoverState == 1) {
        p->fillPath(shape, m_accentColors[1].toColor());
    }

    const QFont font = captionFont();
    p->setFont(font);
    const QColor caption = captionColor();
    const CardItemMetrics &m = metrics();
    const int s = m.iconSide(m_itemStyle);
    const QMargins margins = m.margins(m_itemStyle);
    // The bottom margin doubles as the distance between icon and caption, in both layouts and in
    // placeRenameEditor.
    const int gap = margins.bottom();

    if (m_itemStyle == 0) {
        const QRect icon(r.left() + (r.width() - s) / 2, r.top() + margins.top(), s, s);
        paintIcon(p, icon);
        paintShortcutArrow(p, icon);
        if (!editing) {
            // QRect::bottom() is the last row inside the icon, so an icon at top 6 with side 48
            // ends at 53, and a gap of 4 starts the caption at 57.
            const int top = icon.bottom() + gap;
            // The caption gets at least 14 px even if it then runs past the tile: with r.bottom()
            // 90, a top of 57 gives 33, but a top of 80 gives 14 instead of 10.
            const int h = std::max(14, r.bottom() - top);
            const QRect c(QPoint(r.left(), top), QPoint(r.right(), top + h - 1));
            p->setPen(caption);
            p->drawText(c, Qt::AlignHCenter | Qt::AlignTop, elidedCaption(displayText(), font, c.width()));
        }
    } else {
        const QRect icon(r.left() + margins.left(), r.top() + (r.height() - s) / 2, s, s);
        paintIcon(p, icon);
        paintShortcutArrow(p, icon);
        if (!editing) {
            const QRect c(QPoint(icon.right() + gap, r.top()), QPoint(r.right() - margins.right(), r.bottom()));
            p->setPen(caption);
            p->drawText(c, Qt::AlignLeft | Qt::AlignVCenter, elidedCaption(displayText(), font, c.width()));
        }
    }
    // Drawn last so that the drop mark lies over the selection fill and the icon.
    paintDropEdge(p, r);
    p->restore();
}

QRect QCardItem::shortcutArrowRect(const QRect &icon, int itemStyle)
{
    const int s = icon.width();
    const int a = itemStyle == 0 ? std::min(std::max(s / 3, 8), 16) : std::min(std::max(s / 3, 6), 10);
    // Both corners are inclusive, so the arrow is a square of side a that ends one row above the
    // icon's last. A 48 px tile icon at (0, 0) gives a = 16, covering columns 0 to 15 and rows 31
    // to 46.
    return QRect(QPoint(icon.left(), icon.bottom() - a), QPoint(icon.left() + a - 1, icon.bottom() - 1));
}

void QCardItem::paintShortcutArrow(QPainter *p, const QRect &icon)
{
    if (!m_item.isLink || hideLinkIcon)
        return;
    // Covers painting before initForSkin, which otherwise loads the arrow.
    if (!m_shortcutArrow.isLoaded())
        m_shortcutArrow.load(kShortcutArrow, 1, 1);
    m_shortcutArrow.draw(p, 0, 0, shortcutArrowRect(icon, m_itemStyle));
}

void QCardItem::paintIcon(QPainter *p, const QRect &icon)
{
    if (m_specialId != SpecialNone) {
        p->drawPixmap(icon, m_item.icon);
        // A pin: special items are part of the applications card for good.
        p->save();
        // The pin is laid out in a 24 x 24 box. Painter transforms act on the points last to
        // first: the box is turned 45 degrees about its centre (12, 12), halved, then moved. The
        // centre thus lands at icon.right() - 1, icon.top() + 3, and the 2.4 pen comes out 1.2 px
        // wide.
        p->translate(icon.right() - 7, icon.top() - 3);
        p->scale(0.5, 0.5);
        p->translate(12, 12);
        p->rotate(45);
        p->translate(-12, -12);
        p->setPen(QPen(QColor(255, 255, 255, 184), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        QPainterPath pin;
        pin.addPolygon(QPolygonF(
            {QPointF(9, 4), QPointF(15, 4), QPointF(15, 10), QPointF(18, 15), QPointF(6, 15), QPointF(9, 10)}));
        pin.closeSubpath();
        // Starts a second subpath, the needle, so that it is not joined to the closed head.
        pin.moveTo(12, 15);
        pin.lineTo(12, 21);
        p->drawPath(pin);
        p->restore();
        return;
    }
    // Sources in order of preference: the ready pixmap, then the decoded image, then a stock
    // picture for a folder or document.
    if (!m_item.icon.isNull())
        p->drawPixmap(icon, m_item.icon);
    else if (!m_item.image.isNull())
        p->drawImage(icon, m_item.image);
    else
        p->drawImage(icon, stockFolderOrDocumentIcon(m_item.isDir));
}

void QCardItem::paintDropEdge(QPainter *p, const QRect &r)
{
    // Also guards the array index below: DropLeft to DropBottom map to 0 to 3, so the order of
    // `edges` has to follow the DropEdge enum.
    if (dropEdge < DropLeft || dropEdge > DropBottom)
        return;
    p->save();
    // Without antialiasing the 1 px lines stay crisp instead of spreading over two pixel rows.
    p->setRenderHint(QPainter::Antialiasing, false);
    // The edge runs from a to b; the ticks at both ends point inwards.
    struct Edge
    {
        QPoint a, b, inward;
    };
    const Edge edges[4] = {
        {r.topLeft(), r.bottomLeft(), QPoint(10, 0)},
        {r.topRight(), r.bottomRight(), QPoint(-10, 0)},
        {r.topLeft(), r.topRight(), QPoint(0, 10)},
        {r.bottomLeft(), r.bottomRight(), QPoint(0, -10)},
    };
    const Edge &e = edges[dropEdge - DropLeft];
    const QPoint a = e.a, b = e.b;
    drawTick(p, a, a + e.inward);
    drawTick(p, b, b + e.inward);
    p->setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0xFF), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p->drawLine(a, b);
    p->restore();
}

void QCardItem::styleRenameEditor(QLineEditKx *e)
{
    if (!e)
        return;
    // The three editor tints share one accent made opaque, whatever alpha the skin gives it: full
    // for the focus border, 90 for the idle border and 55 for the text highlight.
    QColor accent = m_accentColors[0].toColor();
    accent.setAlpha(255);
    QColor border = accent;
    border.setAlpha(90);
    e->setGlowEnabled(false);
    e->setCornerRadius(6);
    e->setBackgroundColor(QColor(255, 255, 255, 255));
    e->setHoverBackgroundColor(QColor(255, 255, 255, 255));
    e->setBorderColor(border);
    e->setFocusBorderColor(accent);
    e->setTextColor(QColor(26, 30, 46));
    e->setPlaceholderTextColor(QColor(139, 144, 160));
    QFont font = e->font();
    const int px = metrics().captionPixelSize;
    // QFont accepts only a pixel size above zero, hence the fallback.
    font.setPixelSize(px > 0 ? px : (m_itemStyle != 0 ? 12 : 11));
    e->setFont(font);
    e->setAlignment(m_itemStyle != 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette pal = e->palette();
    QColor highlight = accent;
    highlight.setAlpha(55);
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, QColor(26, 30, 46));
    e->setPalette(pal);
    e->setTextInsets(4, 0, 4, 0);
}

// Set the editor's text and font first, since a tile editor is sized from them. Positions are
// relative to the editor's parent, which must be the view that `r` is measured in.
void QCardItem::placeRenameEditor(QWidget *e, const QRect &r)
{
    if (!e)
        return;
    const CardItemMetrics &m = metrics();
    const int s = m.iconSide(m_itemStyle);
    const QMargins margins = m.margins(m_itemStyle);
    const int h = m.editorHeight;
    if (m_itemStyle == 0) {
        // As wide as the tile, wider for a name that needs it (up to the
        // view's width), centred under the tile: the whole name shows.
        int w = r.width() - 4;
        int x = r.left() + 2;
        const auto *line = qobject_cast<const QLineEdit *>(e);
        const QWidget *view = e->parentWidget();
        if (line && view) {
            const QMargins text = line->textMargins();
            // QLineEdit keeps 2 px on either side of its text and one for the cursor.
            const int needed =
                line->fontMetrics().horizontalAdvance(line->text()) + text.left() + text.right() + 5;
            const int widest = std::max(w, view->width() - 4);
            if (needed > w) {
                // With a tile at left 10 and width 100, a view 300 wide and a name needing 160, w
                // grows from 96 to 160. Centring on 59 would put x at -21, so it is held at 2; at
                // the right end a 2 px margin is kept the same way.
                w = std::min(needed, widest);
                x = std::max(2, std::min(r.center().x() - w / 2, view->width() - 2 - w));
            }
        }
        e->setFixedSize(w, h);
        e->move(x, r.top() + margins.top() + margins.bottom() + s);
        return;
    }
    const int x = margins.left() + s + margins.bottom();
    // Leaves at least 2 px above and below within the row: a 30 px row cuts a 28 px editor to 26
    // and puts it 2 px down.
    const int editorHeight = std::min(h, r.height() - 4);
    // x is an offset from r.left(), so the width runs to the right margin, with 24 px as the floor
    // in a very narrow row.
    e->setFixedSize(std::max(24, r.width() - margins.right() - x), editorHeight);
    e->move(r.left() + x, r.top() + (r.height() - editorHeight) / 2);
}

QImage loadScaledImage(const QString &path, const QSize &bound)
{
    // Only the width of `bound` sets the side of the square; its height matters for decoding
    // alone.
    return fitImageToSquare(bound.width(), platform::readBoundedImage(path, bound));
}
