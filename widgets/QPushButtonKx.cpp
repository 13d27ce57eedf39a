/*
 * Drives a push button whose look depends on a style, a size preset and an icon kind. Changes of
 * style or preset go through applyStyleMetrics(), which derives padding, radius, size policy and
 * font, and fixes the size of icon and tile buttons. Pointer and enabled events maintain
 * m_hovered, which hoverActive() combines with the enabled and loading states. The three colour
 * functions work out background, border and content from these states on request. setLoading()
 * borrows the text and the enabled state and gives them back at the end.
 */
#include "QPushButtonKx.h"

#include "widgets/PixelSnap.h"
#include "widgets/SvgTint.h"
#include "widgets/WidgetOptions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

const QColor kAccent(74, 108, 247);
const QColor kAccentHover(61, 90, 254);
const QColor kDanger(231, 76, 60);
const QColor kChromeText(92, 97, 120);
const QColor kDisabledChrome(250, 251, 255);

} // namespace

QPushButtonKx::QPushButtonKx(QWidget *parent)
    : QPushButton(parent)
{
    init();
}

QPushButtonKx::QPushButtonKx(const QString &text, Style style, QWidget *parent)
    : QPushButton(text, parent)
    , m_style(style)
{
    init();
}

void QPushButtonKx::init()
{
    setFlat(true);
    setAutoFillBackground(false);
    // Makes Qt send the hover events that event() handles.
    setAttribute(Qt::WA_Hover);
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for example in a text field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_spinnerTimer = new QTimer(this);
    m_spinnerTimer->setInterval(16);
    connect(m_spinnerTimer, &QTimer::timeout, this, &QPushButtonKx::slotSpinnerTick);
    // Comes last because it reads the style the constructor has set. The create functions change
    // fields afterwards and must therefore call it again.
    applyStyleMetrics();
}

// Chooses the style from the icon kind: close and menu have their own, and other kinds share
// StyleTitleBar. The fields are set directly so that the metrics are applied once, at the end.
QPushButtonKx *QPushButtonKx::createTitleBarButton(IconKind kind, QWidget *parent)
{
    auto *b = new QPushButtonKx(parent);
    b->m_iconKind = kind;
    b->m_sizePreset = SizeTitleBar;
    b->m_style = kind == IconClose ? StyleTitleBarClose : (kind == IconMenu ? StyleTitleBarMenu : StyleTitleBar);
    b->applyStyleMetrics();
    return b;
}

QPushButtonKx *QPushButtonKx::createChromeCloseButton(QWidget *parent)
{
    auto *b = new QPushButtonKx(parent);
    b->m_iconKind = IconClose;
    b->m_sizePreset = SizeChromeIcon;
    // With StyleTitleBar this close button turns light grey under the pointer, not red as with
    // StyleTitleBarClose.
    b->m_style = StyleTitleBar;
    b->applyStyleMetrics();
    return b;
}

QPushButtonKx *QPushButtonKx::createChromeIconButton(const QIcon &icon, QWidget *parent)
{
    auto *b = new QPushButtonKx(parent);
    b->m_sizePreset = SizeChromeIcon;
    b->m_style = StyleTitleBar;
    b->m_iconSize = 14;
    // A null icon leaves the icon kind alone. Title bar styles fix their size only when hasIcon()
    // is true.
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->m_iconKind = IconCustom;
    }
    b->applyStyleMetrics();
    return b;
}

QPushButtonKx *QPushButtonKx::createAuthCloseButton(QWidget *parent)
{
    auto *b = new QPushButtonKx(parent);
    b->m_iconKind = IconClose;
    b->m_sizePreset = SizeChromeIcon;
    // This style uses translucent white for both fill and glyph.
    b->m_style = StyleAuthBrandClose;
    b->applyStyleMetrics();
    return b;
}

QPushButtonKx *QPushButtonKx::createIconTileButton(const QIcon &icon, QWidget *parent)
{
    auto *b = new QPushButtonKx(parent);
    b->m_style = StyleIconTile;
    b->m_sizePreset = SizeIconTile;
    b->m_iconSize = 16;
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->m_iconKind = IconCustom;
    }
    b->applyStyleMetrics();
    return b;
}

bool QPushButtonKx::isTitleBarStyle() const
{
    // A range test on the enum: the title bar styles must stay next to each other, with
    // StyleTitleBar first and StyleTitleBarMenu last.
    return m_style >= StyleTitleBar && m_style <= StyleTitleBarMenu;
}

bool QPushButtonKx::hasIcon() const
{
    // True for a chosen icon kind even if no QIcon is set, and for a QIcon set without a kind.
    return m_iconKind != IconNone || !icon().isNull();
}

// With an icon the preset decides the size. Without one, a tile is still 38 x 38, and other styles
// keep their current size, or take 36 x 28 if that is empty.
QSize QPushButtonKx::chromeSize() const
{
    if (hasIcon()) {
        switch (m_sizePreset) {
        case SizeTitleBar: return QSize(36, 28);
        case SizeChromeIcon: return QSize(28, 28);
        case SizeIconTile: return QSize(38, 38);
        default: return m_style == StyleIconTile ? QSize(38, 38) : QSize(28, 28);
        }
    }
    if (m_style == StyleIconTile)
        return QSize(38, 38);
    return size().isEmpty() ? QSize(36, 28) : size();
}

// Derives all measures from style, preset and icon. Link, title bar and tile styles overwrite the
// corner radius on each call; the last branch leaves it alone, so there a radius from
// setCornerRadius() survives.
void QPushButtonKx::applyStyleMetrics()
{
    bool fix = false;
    if (m_style == StyleLink) {
        m_hPadding = 4;
        m_vPadding = 2;
        m_cornerRadius = 4;
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    } else if (isTitleBarStyle()) {
        m_hPadding = m_vPadding = 0;
        if (m_sizePreset == SizeChromeIcon)
            m_cornerRadius = m_style == StyleAuthBrandClose ? 8 : 6;
        else
            m_cornerRadius = 4;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        fix = hasIcon();
    } else if (m_style == StyleIconTile) {
        m_hPadding = m_vPadding = 0;
        m_cornerRadius = 10;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (m_iconSize <= 0)
            m_iconSize = 16;
        fix = true;
    } else {
        m_hPadding = m_sizePreset == SizeSmall ? 12 : 16;
        m_vPadding = m_sizePreset == SizeSmall ? 5 : 8;
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }

    // The flag records that the size was fixed here. Limits set by a caller on a button without
    // the flag are not released.
    if (fix) {
        setFixedSize(chromeSize());
        m_sizeFixedByMetrics = true;
    } else if (m_sizeFixedByMetrics) {
        // Leaving a chrome style: release the size this button fixed itself,
        // so a restyled button is not stuck at 28 x 28.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_sizeFixedByMetrics = false;
    }
    updateFont();
    updateGeometry();
    update();
}

void QPushButtonKx::updateFont()
{
    // Starts from the current font, so family and other traits are kept. setFont() can lead to
    // changeEvent(), which updates the geometry but does not call back here.
    QFont f = font();
    f.setPixelSize(textPixelSize());
    f.setWeight(fontWeight());
    f.setUnderline(false);
    setFont(f);
}

void QPushButtonKx::setButtonStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    applyStyleMetrics();
}

void QPushButtonKx::setSizePreset(SizePreset preset)
{
    if (preset == m_sizePreset)
        return;
    m_sizePreset = preset;
    applyStyleMetrics();
}

void QPushButtonKx::refreshIconLook()
{
    // From StyleTitleBar on in the enum, the metrics can depend on whether there is an icon, so
    // they are derived again. Earlier styles just need new geometry and a repaint.
    if (m_style >= StyleTitleBar) {
        applyStyleMetrics();
    } else {
        updateGeometry();
        update();
    }
}

void QPushButtonKx::setIconKind(IconKind kind)
{
    if (kind == m_iconKind)
        return;
    m_iconKind = kind;
    refreshIconLook();
}

void QPushButtonKx::setCornerRadius(int radius)
{
    radius = std::max(0, radius);
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    update();
}

int QPushButtonKx::textPixelSize() const
{
    // Zero means no own size, and the shared widget option applies. A negative size passed to the
    // setter is stored as zero and so has the same effect.
    return m_textPixelSize > 0 ? m_textPixelSize : widgetOptions().buttonTextPixelSize;
}

void QPushButtonKx::setTextPixelSize(int size)
{
    size = std::max(0, size);
    if (size == m_textPixelSize)
        return;
    m_textPixelSize = size;
    updateFont();
    updateGeometry();
    update();
}

// The colour for the style regardless of state. contentColor() is the counterpart that takes
// hover, press, checked and disabled into account.
QColor QPushButtonKx::textColor() const
{
    if (m_textColor.isValid())
        return m_textColor;
    switch (m_style) {
    case StylePrimary: return Qt::white;
    case StyleDangerOutline: return kDanger;
    case StyleAuthBrandClose: return QColor(255, 255, 255, 235);
    case StyleTitleBar:
    case StyleTitleBarClose:
    case StyleTitleBarMenu: return kChromeText;
    default: return kAccent;
    }
}

// A valid colour overrides the style in all states, including disabled. An invalid one removes the
// override.
void QPushButtonKx::setTextColor(const QColor &color)
{
    if (color.isValid()) {
        if (color == m_textColor)
            return;
        m_textColor = color;
    } else {
        if (!m_textColor.isValid())
            return;
        m_textColor = QColor();
    }
    update();
}

void QPushButtonKx::setBackgroundColorNormal(const QColor &color)
{
    if (color == m_bgNormal)
        return;
    m_bgNormal = color;
    update();
}

void QPushButtonKx::setBackgroundColorHover(const QColor &color)
{
    if (color == m_bgHover)
        return;
    m_bgHover = color;
    update();
}

void QPushButtonKx::setBackgroundColorPressed(const QColor &color)
{
    if (color == m_bgPressed)
        return;
    m_bgPressed = color;
    update();
}

// Sets all three overrides with a single repaint. An invalid colour hands that state back to the
// style.
void QPushButtonKx::setBackgroundColors(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    if (normal == m_bgNormal && hover == m_bgHover && pressed == m_bgPressed)
        return;
    m_bgNormal = normal;
    m_bgHover = hover;
    m_bgPressed = pressed;
    update();
}

int QPushButtonKx::fontWeight() const
{
    if (m_fontWeight >= 0)
        return m_fontWeight;
    return m_style == StyleLink ? 50 : 57;
}

void QPushButtonKx::setFontWeight(int weight)
{
    // Negative weights are all stored as -1, meaning the style decides, so going from -1 to -5
    // counts as no change.
    if (weight < 0)
        weight = -1;
    if (weight == m_fontWeight)
        return;
    m_fontWeight = weight;
    updateFont();
    updateGeometry();
    update();
}

void QPushButtonKx::setIconSize(int size)
{
    size = std::max(0, size);
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    updateGeometry();
    update();
}

void QPushButtonKx::setSvgIcon(const QString &svg, const QColor &color, int size)
{
    const QColor c = color.isValid() ? color : kAccent;
    // An explicit size wins, then the stored icon size, then 16. With size 0 and a stored 14, the
    // image is rendered at 14 px.
    const int px = size > 0 ? size : (m_iconSize > 0 ? m_iconSize : 16);
    const QPixmap pm = tintedSvgPixmapSquare(svg, c, px);
    setIcon(pm.isNull() ? QIcon() : QIcon(pm));
    m_iconKind = IconCustom;
    refreshIconLook();
    // Only an explicit size is stored; the fallback of 16 is not.
    if (size > 0 && size != m_iconSize) {
        m_iconSize = size;
        updateGeometry();
        update();
    }
}

void QPushButtonKx::setLoadingText(const QString &text)
{
    if (text == m_loadingText)
        return;
    m_loadingText = text;
    // While loading, a new text shows at once, and m_savedText still holds the original. An empty
    // text leaves the label as it is.
    if (m_loading && !text.isEmpty()) {
        setText(text);
        update();
    }
}

// Entering saves the text and the enabled state, and leaving puts them back. A button that was
// disabled before loading is therefore disabled afterwards too, and setEnabled() calls made in
// between are overridden. Repeated calls with the same value do nothing, which protects the saved
// values from being overwritten by the loading ones.
void QPushButtonKx::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading) {
        m_savedText = text();
        if (!m_loadingText.isEmpty())
            setText(m_loadingText);
        // Must be read before setEnabled(false) below, or the button would stay disabled after
        // loading.
        m_enabledBeforeLoading = isEnabled();
        m_spinnerAngle = 0;
        // changeEvent() does not clear the hover flag while loading, so it is cleared here.
        if (m_hovered) {
            m_hovered = false;
            update();
        }
        setEnabled(false);
        m_spinnerTimer->start();
        setCursor(Qt::WaitCursor);
    } else {
        m_spinnerTimer->stop();
        if (!m_savedText.isEmpty()) {
            setText(m_savedText);
            m_savedText.clear();
        }
        setEnabled(m_enabledBeforeLoading);
        setCursor(Qt::PointingHandCursor);
    }
    updateGeometry();
    update();
    emit loadingChanged(m_loading);
}

void QPushButtonKx::slotSpinnerTick()
{
    // Steps of 7 degrees every 16 ms make a turn in roughly 0.8 s.
    m_spinnerAngle = (m_spinnerAngle + 7) % 360;
    update();
}

// Icon and tile buttons take the chrome size, whatever their text. Others add padding and border
// to the text: an outline button of normal size with 60 px of text is 60 + 32 + 2 = 94 px wide,
// and 94 + 14 + 8 = 116 while loading.
QSize QPushButtonKx::sizeHint() const
{
    if (hasIcon() || m_style == StyleIconTile)
        return chromeSize();
    const QFontMetrics fm(font());
    const int b = (m_style == StyleOutline || m_style == StyleDangerOutline) ? 2 : 0;
    int width = fm.horizontalAdvance(text()) + 2 * m_hPadding + b;
    if (m_loading) {
        // Room for the spinner and its gap beside the text, so that a
        // loading button does not squeeze its group against the edges.
        const int d = (m_style == StyleOutlineSoft || m_sizePreset == SizeSmall) ? 12 : 14;
        width += d + (d <= 12 ? 6 : 8);
    }
    return QSize(width, fm.height() + 2 * m_vPadding + b);
}

QSize QPushButtonKx::minimumSizeHint() const
{
    // Asks layouts not to shrink the button below its text and padding.
    return sizeHint();
}

// Centres the chrome rectangle in a widget that may be larger: at 46 x 28 with a chrome size of 36
// x 28 it starts at x = 5. The move handlers test against it, so the margins do not count as
// hovered.
QRect QPushButtonKx::paintRect() const
{
    if (isTitleBarStyle() && hasIcon()) {
        const QSize c = chromeSize();
        const QRect r = rect();
        return QRect(r.left() + (r.width() - c.width()) / 2, r.top() + (r.height() - c.height()) / 2, c.width(),
                     c.height());
    }
    return rect();
}

bool QPushButtonKx::hoverActive() const
{
    // m_hovered is just the pointer position and may be set in a disabled or loading button; the
    // colours go by this function instead.
    return m_hovered && isEnabled() && !m_loading;
}

bool QPushButtonKx::isPressedState() const
{
    return isDown() && isEnabled();
}

void QPushButtonKx::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

// A disabled button ignores the three overrides. Otherwise pressed beats hovered, and hovered
// beats normal. A missing override falls back to the style colour of the same state: with only a
// hover override, a pressed primary button still gets its own darker blue.
QColor QPushButtonKx::currentBackgroundColor() const
{
    if (!isEnabled()) {
        switch (m_style) {
        // Loading disables the button too, so a loading primary button keeps its accent fill.
        case StylePrimary: return kAccent;
        case StyleOutline:
        case StyleDangerOutline: return Qt::transparent;
        case StyleOutlineSoft: return QColor(74, 108, 247, 28);
        default: return kDisabledChrome;
        }
    }
    const bool pressed = isPressedState();
    const bool hover = hoverActive();
    if (pressed && m_bgPressed.isValid())
        return m_bgPressed;
    if (!pressed && hover && m_bgHover.isValid())
        return m_bgHover;
    if (!pressed && !hover && m_bgNormal.isValid())
        return m_bgNormal;

    auto pick = [&](QColor normal, QColor hoverC, QColor pressedC) {
        return pressed ? pressedC : (hover ? hoverC : normal);
    };
    switch (m_style) {
    case StylePrimary: return pick(kAccent, kAccentHover, QColor(52, 88, 224));
    case StyleOutline: return pick(Qt::transparent, QColor(238, 242, 255), QColor(228, 234, 255));
    case StyleOutlineSoft: return pick(QColor(74, 108, 247, 28), QColor(238, 242, 255), QColor(228, 234, 255));
    case StyleDangerOutline: return pick(Qt::transparent, QColor(231, 76, 60, 15), QColor(231, 76, 60, 15));
    case StyleLink: return Qt::transparent;
    case StyleTitleBar: return pick(Qt::transparent, QColor(240, 242, 245), QColor(228, 230, 235));
    case StyleTitleBarClose: return pick(Qt::transparent, QColor(232, 17, 35), QColor(197, 15, 31));
    case StyleAuthBrandClose:
        return pick(QColor(255, 255, 255, 36), QColor(255, 255, 255, 61), QColor(255, 255, 255, 71));
    case StyleTitleBarMenu:
        // A checked menu button keeps this fill under the pointer and while pressed, unless an
        // override applied above.
        if (isCheckable() && isChecked())
            return QColor(232, 236, 244);
        return pick(Qt::transparent, QColor(240, 242, 245), QColor(228, 230, 235));
    case StyleIconTile: return pick(kDisabledChrome, QColor(238, 242, 255), QColor(228, 234, 255));
    }
    return QColor();
}

// An invalid colour means there is no border in this state.
QColor QPushButtonKx::currentBorderColor() const
{
    const bool active = hoverActive() || isPressedState();
    switch (m_style) {
    case StyleOutline: return active ? kAccent : QColor(74, 108, 247, 102);
    case StyleDangerOutline: return QColor(231, 76, 60, 89);
    case StyleIconTile: return isEnabled() && active ? QColor(74, 108, 247, 89) : QColor(74, 108, 247, 36);
    case StyleOutlineSoft:
        // The soft outline has a border just while hovered, and loses it when pressed.
        if (isEnabled() && hoverActive() && !isPressedState())
            return QColor(74, 108, 247, 72);
        return QColor();
    default: return QColor();
    }
}

// An explicit text colour comes first, then white for primary buttons, enabled or not. The
// remaining styles are tested by state, and what matches nothing ends in the last line: a plain
// title bar button in grey, an outline button in the accent colour.
QColor QPushButtonKx::contentColor() const
{
    if (m_textColor.isValid())
        return m_textColor;
    if (m_style == StylePrimary)
        return Qt::white;
    const bool hover = hoverActive();
    if (isEnabled()) {
        // The grey glyph gives way to white on the red hover fill.
        if (m_style == StyleTitleBarClose && hover)
            return Qt::white;
        if (m_style == StyleAuthBrandClose)
            return QColor(255, 255, 255, 235);
        if (m_style == StyleIconTile)
            return kAccent;
        if (m_style == StyleTitleBarMenu && isChecked())
            return kAccent;
        if (m_style == StyleOutlineSoft && hover)
            return kAccentHover;
        if (m_style == StyleDangerOutline)
            return kDanger;
        if (m_style == StyleLink && (hover || isPressedState()))
            return kAccentHover;
    } else {
        if (m_style == StyleDangerOutline)
            return kDanger;
        if (m_style == StyleAuthBrandClose)
            return QColor(255, 255, 255, 235);
        if (m_style == StyleIconTile)
            return kAccent;
    }
    return isTitleBarStyle() ? kChromeText : kAccent;
}

bool QPushButtonKx::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        if (!m_loading)
            setHovered(true);
        break;
    case QEvent::HoverLeave: setHovered(false); break;
    // Entering sets the flag at once. The next move corrects it if the pointer is in the margin
    // outside the painted rectangle.
    case QEvent::HoverMove: setHovered(paintRect().contains(static_cast<QHoverEvent *>(e)->pos())); break;
    default: break;
    }
    // The base class must still see the event, as its own handling of clicks and focus depends on
    // it.
    return QPushButton::event(e);
}

void QPushButtonKx::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(paintRect().contains(event->pos()));
    QPushButton::mouseMoveEvent(event);
}

void QPushButtonKx::enterEvent(QEvent *event)
{
    if (!m_loading)
        setHovered(true);
    QPushButton::enterEvent(event);
}

void QPushButtonKx::leaveEvent(QEvent *event)
{
    setHovered(false);
    QPushButton::leaveEvent(event);
}

void QPushButtonKx::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
        // Clears the flag so that a button enabled again later does not light up from an old
        // hover. During loading, setLoading() has already done this.
        if (!isEnabled() && !m_loading)
            m_hovered = false;
        updateGeometry();
        update();
        break;
    default: break;
    }
}

void QPushButtonKx::checkStateSet()
{
    QPushButton::checkStateSet();
    // The checked state affects both fill and content colour of a menu button.
    update();
}
