/*
 * Turns input, focus, resize and enabled changes into flags, points and timestamps that the
 * animation tick and paintEvent read later, and keeps m_mode in step with the text, icon and
 * pixmap that are set. A handler records its state first, emits the plain signal, keeps a copy of
 * the event for the "later" signal and then lets the Qt base class decide about clicked. In
 * double-click mode a quick click is held back, and m_clickLaterTimer emits clicked instead. Both
 * routes reach slotClicked, which starts the click animation. Simulated clicks go through the same
 * handlers as real ones.
 */
#include "InteractiveButtonBase.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Changes its own copy, and the product is cut to a whole number: alpha 255 at k 0.5 gives 127.
QColor withAlphaScaled(QColor color, double k)
{
    color.setAlpha(std::clamp(int(color.alpha() * k), 0, 255));
    return color;
}

// Qt's event is valid only while its handler runs, so the handlers keep this copy for the signals
// that fire when an animation phase ends.
std::unique_ptr<QMouseEvent> copyEvent(const QMouseEvent *e)
{
    return std::make_unique<QMouseEvent>(e->type(), e->localPos(), e->windowPos(), e->screenPos(), e->button(),
                                         e->buttons(), e->modifiers());
}

} // namespace

InteractiveButtonBase::InteractiveButtonBase(QWidget *parent)
    : QPushButton(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and mouseMoveEvent could not
    // restore a lost hover.
    setAttribute(Qt::WA_MouseTracking);
    m_anchorTimer = new QTimer(this);
    // The timer stays stopped here; handleEnter and slotClicked start it, and anchorTimeOut stops
    // it once everything is at rest.
    m_anchorTimer->setInterval(10);
    connect(m_anchorTimer, &QTimer::timeout, this, &InteractiveButtonBase::anchorTimeOut);
    connect(this, &QPushButton::clicked, this, &InteractiveButtonBase::slotClicked);
    setFocusPolicy(Qt::NoFocus);
}

int InteractiveButtonBase::isqrt(int n)
{
    if (n < 0)
        return -isqrt(-n);
    // The root is computed in floating point, so the two loops below correct a result that is one
    // too high or too low. For example, 50 gives 7.
    int r = int(std::sqrt(double(n)));
    while (r > 0 && r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

QPixmap InteractiveButtonBase::tinted(const QPixmap &pixmap, const QColor &color) const
{
    if (pixmap.isNull())
        return pixmap;
    // Keeps the pixmap's own alpha (antialiased edges) and replaces its colour.
    QPixmap out(pixmap.size());
    out.setDevicePixelRatio(pixmap.devicePixelRatio());
    // A new pixmap has undefined content, and SourceIn below depends on the alpha that is already
    // there.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, pixmap);
    // SourceIn keeps the fill only where the pixmap has alpha and multiplies the two alphas, so a
    // half-transparent colour also gives a half-transparent icon.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

QColor InteractiveButtonBase::halfIfDisabled(const QColor &color) const
{
    return isEnabled() ? color : withAlphaScaled(color, 0.5);
}

// Moves m_mode on to the variant that includes a text. A text beside a picture is left-aligned,
// with the picture as high as one text line; the modes that already have a text just take the new
// one.
void InteractiveButtonBase::setText(const QString &text)
{
    m_text = text;
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    switch (m_mode) {
    case None:
        m_mode = Text;
        m_align = Qt::AlignCenter;
        break;
    case Pixmap:
        m_mode = m_pixmap.isNull() ? Text : PixmapText;
        m_align = left;
        m_iconSize = lineSpacing;
        break;
    case Icon:
        // An empty text leaves a lone icon as it is, centred and without room reserved for a text.
        if (!text.isEmpty()) {
            m_mode = m_icon.isNull() ? Text : IconText;
            m_align = left;
            m_iconSize = lineSpacing;
        } else {
            m_align = Qt::AlignCenter;
        }
        break;
    default: break;
    }
    // The base class gets the text only while it paints too; setParentEnabled hands it over later
    // otherwise.
    if (m_parentEnabled)
        QPushButton::setText(text);
    if (m_textDynamicSize)
        resizeToText();
    update();
}

void InteractiveButtonBase::setIconPath(const QString &path)
{
    setIcon(QIcon(path));
}

// Icon and pixmap exclude each other, so a pixmap mode changes to the matching icon mode and drops
// both pixmap copies. Whether the text is empty decides between Icon and IconText.
void InteractiveButtonBase::setIcon(const QIcon &icon)
{
    m_icon = icon;
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    switch (m_mode) {
    case None:
        m_mode = Icon;
        m_align = Qt::AlignCenter;
        break;
    case Text:
        m_mode = m_text.isEmpty() ? Icon : IconText;
        m_align = left;
        m_iconSize = lineSpacing;
        break;
    case Pixmap:
        m_mode = Icon;
        m_pixmap = m_sourcePixmap = QPixmap();
        break;
    case IconText:
        if (m_text.isEmpty()) {
            m_mode = Icon;
            m_align = Qt::AlignCenter;
        }
        break;
    case PixmapText:
        m_mode = m_text.isEmpty() ? Icon : IconText;
        m_pixmap = m_sourcePixmap = QPixmap();
        m_align = left;
        m_iconSize = lineSpacing;
        break;
    default: break;
    }
    if (m_parentEnabled)
        QPushButton::setIcon(icon);
    update();
}

void InteractiveButtonBase::setPixmapPath(const QString &path)
{
    setPixmap(QPixmap(path));
}

// Mirrors setIcon: an icon mode changes to the matching pixmap mode and the icon is dropped.
void InteractiveButtonBase::setPixmap(const QPixmap &pixmap)
{
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    switch (m_mode) {
    case None: m_mode = Pixmap; break;
    case Text:
        m_mode = m_text.isEmpty() ? Pixmap : PixmapText;
        m_align = left;
        m_iconSize = lineSpacing;
        break;
    case Icon:
        m_mode = Pixmap;
        m_icon = QIcon();
        break;
    case IconText:
        m_mode = m_text.isEmpty() ? Pixmap : PixmapText;
        m_icon = QIcon();
        m_align = left;
        m_iconSize = lineSpacing;
        break;
    default: break;
    }
    // The untinted original must be stored as well, because later colour or enabled changes tint
    // from it again.
    m_sourcePixmap = pixmap;
    m_pixmap = tinted(pixmap, halfIfDisabled(m_iconColor));
    if (m_parentEnabled)
        QPushButton::setIcon(QIcon(pixmap));
    update();
}

// A width or height of zero or less in size lets paintEvent choose four fifths of the button's
// shorter side.
void InteractiveButtonBase::setOverlayPixmap(const QPixmap &pixmap, Qt::Alignment align, QSize size)
{
    m_overlay.enabled = true;
    m_overlay.pixmap = tinted(pixmap, m_iconColor);
    m_overlay.align = align;
    m_overlay.size = size;
    update();
}

// In Icon and Pixmap mode the next resize replaces these values with the proportional padding,
// unless adjustMinimumSize was called before.
void InteractiveButtonBase::setPaddings(int left, int right, int top, int bottom)
{
    m_paddingLeft = left;
    m_paddingRight = right;
    m_paddingTop = top;
    m_paddingBottom = bottom;
    update();
}

void InteractiveButtonBase::setPaddings(int all)
{
    setPaddings(all, all, all, all);
}

void InteractiveButtonBase::setAlign(Qt::Alignment align)
{
    m_align = align;
    update();
}

// Requests no repaint, unlike slotCloseState; the changed icon mode shows when the button is next
// painted.
void InteractiveButtonBase::setState(bool state)
{
    m_state = state;
}

void InteractiveButtonBase::slotCloseState()
{
    m_state = false;
    update();
}

// The setters skip the base class while this flag is off, so the content that fits the current
// mode is handed over here.
void InteractiveButtonBase::setParentEnabled(bool e)
{
    m_parentEnabled = e;
    if (m_mode == Text || m_mode == IconText || m_mode == PixmapText)
        QPushButton::setText(m_text);
    if (m_mode == Icon || m_mode == IconText)
        QPushButton::setIcon(m_icon);
    if (m_mode == Pixmap || m_mode == PixmapText)
        QPushButton::setIcon(QIcon(m_pixmap));
}

void InteractiveButtonBase::setIconColor(const QColor &color)
{
    m_iconColor = color;
    // Tinting starts from the source pixmap, so alpha losses from earlier tints do not add up.
    if (m_mode == Pixmap || m_mode == PixmapText)
        m_pixmap = tinted(m_sourcePixmap, halfIfDisabled(color));
    if (m_overlay.enabled)
        m_overlay.pixmap = tinted(m_overlay.pixmap, halfIfDisabled(color));
    update();
}

void InteractiveButtonBase::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void InteractiveButtonBase::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void InteractiveButtonBase::setIconPaddingProper(double proper)
{
    m_iconPaddingProper = proper;
    // The shorter side counts: a 40 x 30 button with 0.2 gets 6 pixels on all four sides.
    // resizeEvent repeats this for a lone icon or pixmap.
    const int p = int(std::min(width(), height()) * proper);
    m_paddingLeft = m_paddingTop = m_paddingRight = m_paddingBottom = p;
    update();
}

void InteractiveButtonBase::setRadius(int radius)
{
    m_radiusX = m_radiusY = radius;
}

void InteractiveButtonBase::setRadius(int x, int y)
{
    m_radiusX = x;
    m_radiusY = y;
}

// With the animation on, the foreground stays hidden until handleEnter shows it, unless the button
// is already hovered or pressed.
void InteractiveButtonBase::setShowAnimation(bool on)
{
    m_showAnimation = on;
    m_showForeground = on ? (m_hovering || m_pressing) : true;
}

// The size also goes into the widget font, so that text measured with font() matches what is
// painted. Zero or less leaves the widget font as it is.
void InteractiveButtonBase::setFontSize(int size)
{
    m_fontSize = size;
    if (size > 0) {
        QFont f = font();
        f.setPointSize(size);
        QPushButton::setFont(f);
    }
    update();
}

void InteractiveButtonBase::setDisabled(bool disable)
{
    if (isEnabled() == !disable)
        return;
    // This delivers EnabledChange at once, so in Pixmap mode changeEvent has already altered
    // m_iconColor before the tint below reads it.
    setEnabled(!disable);
    // A disabled button with a parent lets mouse events through to the widget beneath it.
    if (parentWidget())
        setAttribute(Qt::WA_TransparentForMouseEvents, disable);
    if (m_mode == Pixmap || m_mode == PixmapText)
        m_pixmap = tinted(m_sourcePixmap, disable ? withAlphaScaled(m_iconColor, 0.5) : m_iconColor);
    update();
}

// The timer is created on the first call and then kept, so switching the mode off and on does not
// connect a second one.
void InteractiveButtonBase::setDoubleClickMode(bool on)
{
    m_doubleClickMode = on;
    if (m_clickLaterTimer)
        return;
    m_clickLaterTimer = new QTimer(this);
    m_clickLaterTimer->setInterval(500);
    connect(m_clickLaterTimer, &QTimer::timeout, this, [this] {
        // QTimer repeats by default; without the stop, clicked would fire again every 500 ms.
        m_clickLaterTimer->stop();
        emit clicked(false);
    });
}

void InteractiveButtonBase::adjustMinimumSize()
{
    // From now on resizeEvent leaves the paddings alone and paintEvent no longer shrinks the
    // content during a click.
    m_fixedSize = true;
    QFont f = font();
    if (m_fontSize > 0)
        f.setPointSize(m_fontSize);
    const QFontMetrics fm(f);
    switch (m_mode) {
    case Icon:
    case Pixmap: {
        // The square's side is the current height plus the largest padding, such as 30 + 4 = 34,
        // so repeated calls start from the height reached by then.
        const int s =
            height() + std::max(std::max(m_paddingLeft, m_paddingRight), std::max(m_paddingTop, m_paddingBottom));
        setMinimumSize(s, s);
        break;
    }
    case Text:
    case IconText:
    case PixmapText: {
        int extra = m_iconSize;
        if (m_mode == IconText && m_icon.isNull())
            extra = 0;
        if (m_mode == PixmapText && m_pixmap.isNull())
            extra = 0;
        const int tw = fm.horizontalAdvance(m_text);
        // The root term gives longer texts some slack: an advance of 100 adds isqrt(50) = 7. In
        // Text mode the icon size and spacing count too, so the defaults give 100 + 7 + 4 + 8 + 16
        // = 135.
        setMinimumWidth(tw + isqrt(tw / 2) + m_iconTextSpacing + m_paddingLeft + m_paddingRight + extra);
        setMinimumHeight(fm.lineSpacing() + m_paddingTop + m_paddingBottom);
        break;
    }
    default: break;
    }
}

void InteractiveButtonBase::resizeToText()
{
    QFont f = font();
    if (m_fontSize > 0)
        f.setPointSize(m_fontSize);
    const QFontMetrics fm(f);
    int extra = 0;
    // Room for a picture is added only in modes that have one, and the spacing only if a text
    // follows. A Text button with an advance of 100 and default paddings needs 8 + 100 + 7 = 115.
    if (m_mode != None && m_mode != Text && !(m_mode == IconText && m_icon.isNull()) && m_iconSize != 0)
        extra = m_iconSize + (m_text.isEmpty() ? 0 : m_iconTextSpacing);
    const int tw = fm.horizontalAdvance(m_text);
    setMinimumWidth(extra + m_paddingLeft + m_paddingRight + tw + isqrt(tw / 2));
    setMinimumHeight(m_paddingTop + m_paddingBottom + fm.lineSpacing());
}

void InteractiveButtonBase::simulateHover()
{
    if (!m_hovering)
        handleEnter();
}

// Unless forced, nothing happens while the cursor is really over the button.
void InteractiveButtonBase::discardHoverPress(bool force)
{
    if (!force && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    if (m_hovering)
        handleLeave();
    if (m_pressing) {
        // The release goes through the normal handler, so ripple, timestamps and signals end as
        // for a real one. The centre counts as inside, so the base class may report a click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(width() / 2, height() / 2), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
    }
}

// Does not set m_state itself; whoever handles the click has to do that. Press and release follow
// each other at once, so in double-click mode clicked arrives only after the timer's delay.
void InteractiveButtonBase::simulateClick(bool targetState, bool skipIfCursorInside)
{
    if (m_state == targetState)
        return;
    if (skipIfCursorInside && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    const QPointF centre(width() / 2, height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    mouseReleaseEvent(&release);
    // The press set the hover flag through handleEnter although no pointer is there; left set, it
    // would keep the tint and the timer going.
    m_hovering = false;
}

// The right and bottom edges count as inside: with a width of 100, x = 100 is accepted, where
// QRect::contains would stop at 99.
bool InteractiveButtonBase::containsPoint(QPointF p) const
{
    return p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
}

bool InteractiveButtonBase::containsPoint(QPoint p) const
{
    return containsPoint(QPointF(p));
}

// The first match wins: disabled, then the state flag, then hover or press.
QIcon::Mode InteractiveButtonBase::iconMode() const
{
    if (!isEnabled())
        return QIcon::Disabled;
    if (m_state)
        return QIcon::Selected;
    if (m_hovering || m_pressing)
        return QIcon::Active;
    return QIcon::Normal;
}

void InteractiveButtonBase::handleEnter()
{
    if (!m_anchorTimer->isActive())
        m_anchorTimer->start();
    m_hovering = true;
    m_enterTime = now();
    m_leaveTime = 0;
    // (-1, -1) means that no position is known yet.
    if (m_mousePoint == QPointF(-1, -1))
        m_mousePoint = mapFromGlobal(QCursor::pos());
    if (m_showAnimation)
        m_showForeground = true;
    emit signalMouseEnter();
}

void InteractiveButtonBase::handleLeave()
{
    m_hovering = false;
    // The tick stops the timer only when this point equals the anchor, which resizeEvent puts at
    // the same centre. During a press the point stays, and the release handler moves it.
    if (!m_pressing)
        m_mousePoint = QPointF(width() / 2, height() / 2);
    emit signalMouseLeave();
}

void InteractiveButtonBase::enterEvent(QEvent *event)
{
    handleEnter();
    QPushButton::enterEvent(event);
}

void InteractiveButtonBase::leaveEvent(QEvent *event)
{
    handleLeave();
    QPushButton::leaveEvent(event);
}

void InteractiveButtonBase::mouseMoveEvent(QMouseEvent *event)
{
    // A release or a focus loss can clear the hover while the pointer is still inside; the next
    // move restores it.
    if (!m_hovering)
        handleEnter();
    m_mousePoint = mapFromGlobal(QCursor::pos());
    QPushButton::mouseMoveEvent(event);
}

void InteractiveButtonBase::mousePressEvent(QMouseEvent *event)
{
    m_mousePoint = event->localPos();
    if (event->button() == Qt::RightButton)
        m_rightPressPoint = event->localPos();
    if (event->button() == Qt::LeftButton) {
        if (!m_hovering)
            handleEnter();
        m_pressing = true;
        m_pressPoint = m_mousePoint;
        const qint64 t = now();
        if (m_doubleClickMode) {
            // The time of the first press must be read before it is overwritten, since the test
            // below needs it.
            const qint64 previous = m_pressTime;
            m_pressTime = t;
            // The second press must come within 500 ms of the last release, at the same point, and
            // the first must have lasted under 200 ms. Press at 1000, release at 1100 and press at
            // 1400 count; a press at 1700 does not.
            if (t <= m_releaseTime + 500 && previous + 200 > m_releaseTime && m_releasePoint == m_pressPoint) {
                m_doubleClickConsumed = true;
                // Zero keeps this press from serving as the first half of another double click.
                m_pressTime = 0;
                if (m_clickLaterTimer)
                    m_clickLaterTimer->stop();
                emit doubleClicked();
                return;
            }
            m_doubleClickConsumed = false;
        } else {
            m_pressTime = t;
        }
        if (m_waterAnimation) {
            // A release stamps just the last ripple, so an older one still marked as held is ended
            // here; otherwise it would never fade.
            if (!m_ripples.isEmpty() && m_ripples.last().releaseTime == 0)
                m_ripples.last().releaseTime = t;
            Ripple r;
            r.point = m_pressPoint;
            r.pressTime = m_pressTime;
            m_ripples.append(r);
        } else {
            // Without ripples the tint starts at m_pressStart, so even a short press is visible at
            // once.
            m_pressProgress = std::max(m_pressProgress, m_pressStart);
        }
    }
    m_pendingPress = copyEvent(event);
    emit signalMousePress(event);
    QAbstractButton::mousePressEvent(event);
}

void InteractiveButtonBase::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressing) {
        // The flag is cleared directly, so signalMouseLeave is not emitted here.
        if (!containsPoint(event->localPos()) || m_leaveAfterClicked)
            m_hovering = false;
        m_pressing = false;
        m_releasePoint = event->localPos();
        m_releaseTime = now();
        if (!m_hovering)
            m_mousePoint = QPointF(rect().center());
        if (m_waterAnimation && !m_ripples.isEmpty())
            m_ripples.last().releaseTime = m_releaseTime;
        if (m_doubleClickMode) {
            // The second press never reached the base class, so its release is swallowed too.
            if (m_doubleClickConsumed) {
                m_doubleClickConsumed = false;
                return;
            }
            if (m_releasePoint == m_pressPoint && m_releaseTime - m_pressTime < 200) {
                // Hold the click back: a second press may still make it a double click.
                if (m_clickLaterTimer)
                    m_clickLaterTimer->start();
                // The base class does not see this release and would otherwise stay drawn as
                // pressed.
                QAbstractButton::setDown(false);
                return;
            }
        }
    } else {
        if (m_leaveAfterClicked && !m_pressing && m_doubleClickMode && m_doubleClickConsumed)
            return;
        // A right click needs all buttons up and little movement: with a drag distance of 10, an
        // offset of (4, 5) counts and (5, 5) does not.
        if (event->button() == Qt::RightButton && event->buttons() == Qt::NoButton
            && (event->localPos() - m_rightPressPoint).manhattanLength() < QApplication::startDragDistance())
            emit rightClicked();
    }
    m_pendingRelease = copyEvent(event);
    emit signalMouseRelease(event);
    QAbstractButton::mouseReleaseEvent(event);
}

void InteractiveButtonBase::focusInEvent(QFocusEvent *event)
{
    if (!m_hovering && rect().contains(mapFromGlobal(QCursor::pos())))
        handleEnter();
    m_focusing = true;
    emit signalFocusIn();
    QPushButton::focusInEvent(event);
}

void InteractiveButtonBase::focusOutEvent(QFocusEvent *event)
{
    m_hovering = false;
    // The press ends here without a release event, so the ripple needs its release time now in
    // order to fade.
    if (m_pressing) {
        m_pressing = false;
        m_releasePoint = mapFromGlobal(QCursor::pos());
        m_releaseTime = now();
        if (m_waterAnimation && !m_ripples.isEmpty())
            m_ripples.last().releaseTime = m_releaseTime;
    }
    m_focusing = false;
    emit signalFocusOut();
    QPushButton::focusOutEvent(event);
}

void InteractiveButtonBase::resizeEvent(QResizeEvent *event)
{
    if (!m_pressing && !m_hovering)
        m_mousePoint = m_anchorPoint = QPointF(width() / 2, height() / 2);
    // 1.42 is just above the square root of 2, so a ripple from a corner reaches the opposite one:
    // 120 x 40 gives 170, against a diagonal of about 126.
    m_rippleRadius = int(std::max(width(), height()) * 1.42);
    if (!m_fixedSize && (m_mode == Icon || m_mode == Pixmap)) {
        const int p = int(std::min(width(), height()) * m_iconPaddingProper);
        m_paddingLeft = m_paddingTop = m_paddingRight = m_paddingBottom = p;
    }
    QPushButton::resizeEvent(event);
}

void InteractiveButtonBase::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_mode == Pixmap) {
        QColor c = m_iconColor;
        // Alpha 200 is stored as 100 on disabling, and setIconColor halves it again for the tint,
        // to 50. Enabling doubles the stored 100 back to 200, with 255 as the limit.
        c.setAlpha(isEnabled() ? std::min(255, c.alpha() * 2) : c.alpha() / 2);
        setIconColor(c);
    }
}

// Just resets the phases; the tick measures progress from m_releaseTime. The timer may be at rest
// if the click came without a hover, so it is started here.
void InteractiveButtonBase::slotClicked()
{
    m_clickRising = true;
    m_clickFalling = false;
    m_clickProgress = 0;
    if (!m_anchorTimer->isActive())
        m_anchorTimer->start();
}
