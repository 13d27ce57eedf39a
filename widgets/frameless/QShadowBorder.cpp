/*
 * Paints one strip of a window's shadow and turns mouse drags on it into window resizes. A press
 * records the starting position and geometry, then either hands the drag to the window system or
 * leaves it to resizeTo(), which mouse moves and, with a hook, poll ticks call. m_pressed marks a
 * running drag, m_systemResize says who resizes, and m_pollActive says that the timer watches the
 * button. However a drag finishes, endResizeDrag() clears this state and sends the signals.
 * adjustGeometry() has to run after each change of the window's size, since the strip's place is
 * computed from it.
 */
#include "QShadowBorder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "platform/mousestate.h"
#include "widgets/WidgetOptions.h"

namespace {

const QColor kShadowColor(168, 168, 168, 64);
// Differs from kShadowColor in alpha alone, so the fade changes opacity and not hue.
const QColor kShadowClear(168, 168, 168, 0);
constexpr int kPollIntervalMs = 32;
constexpr int kSearchCornerRadius = 8;

Qt::CursorShape cursorFor(int edges)
{
    switch (edges) {
    case QShadowBorder::Left:
    case QShadowBorder::Right: return Qt::SizeHorCursor;
    case QShadowBorder::Top:
    case QShadowBorder::Bottom: return Qt::SizeVerCursor;
    case QShadowBorder::TopLeft:
    case QShadowBorder::BottomRight: return Qt::SizeFDiagCursor;
    case QShadowBorder::TopRight:
    case QShadowBorder::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

// The minimum is applied last and wins if the two limits contradict each other.
int clampExtent(int value, int minimum, int maximum)
{
    return std::max(minimum, std::min(value, maximum));
}

} // namespace

// Members are initialised in declaration order, so m_search must stay declared before
// m_cornerRadius, whose value depends on it.
QShadowBorder::QShadowBorder(QWidget *window, int edges, int cornerRadius)
    : QWidget(window)
    , m_window(window)
    , m_search(widgetOptions().searchFramelessWindows)
    , m_edges(edges)
    , m_cornerRadius(m_search ? kSearchCornerRadius : std::max(cornerRadius, 0))
    , m_isCorner(edges == TopLeft || edges == TopRight || edges == BottomLeft || edges == BottomRight)
    , m_cursorShape(cursorFor(edges))
{
    m_outerRadius = m_cornerRadius + kShadowWidth;
    if (m_isCorner) {
        // Only part of a corner square reacts, so the cursor must follow moves made without a
        // button. An edge strip reacts everywhere and needs only enterEvent().
        setMouseTracking(true);
        rebuildCornerShape();
    } else {
        // The gradient starts at the side facing the window's content and fades out towards the
        // outer border: for Left from x = 8 to x = 0.
        const int w = kShadowWidth;
        QPointF start, stop;
        switch (edges) {
        case Left:
            start = QPointF(w, 0);
            stop = QPointF(0, 0);
            break;
        case Right:
            start = QPointF(0, 0);
            stop = QPointF(w, 0);
            break;
        case Top:
            start = QPointF(0, w);
            stop = QPointF(0, 0);
            break;
        default:
            start = QPointF(0, 0);
            stop = QPointF(0, w);
            break;
        }
        auto *linear = new QLinearGradient(start, stop);
        linear->setColorAt(0, kShadowColor);
        linear->setColorAt(1, kShadowClear);
        m_gradient.reset(linear);
        m_path.addRect(rect());
    }
}

QShadowBorder::~QShadowBorder() = default;

// Builds a full ring around the origin; paintEvent() shifts it so that the right quarter falls
// inside the strip. With corner radius 8 the outer radius is 16, so the colour stays constant up
// to 8 / 16 = 0.5 and fades from there to the rim.
void QShadowBorder::rebuildCornerShape()
{
    const qreal r = m_cornerRadius;
    const qreal R = m_outerRadius;
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), R, R);
    if (m_cornerRadius > 0) {
        QPainterPath inner;
        inner.addEllipse(QPointF(0, 0), r, r);
        ring = ring.subtracted(inner);
    }
    m_path = ring;
    auto *radial = new QRadialGradient(QPointF(0, 0), std::max<qreal>(R, 1));
    radial->setColorAt(0, kShadowColor);
    if (R > 0)
        radial->setColorAt(std::min<qreal>(r / R, 1), kShadowColor);
    radial->setColorAt(1, kShadowClear);
    m_gradient.reset(radial);
}

// Edge strips need the new radius as well, because they begin where the corner squares end. Strips
// of one window with different radii would overlap or leave gaps.
void QShadowBorder::setCornerRadius(int radius)
{
    if (m_search)
        return;
    m_cornerRadius = std::max(radius, 0);
    m_outerRadius = m_cornerRadius + kShadowWidth;
    if (m_isCorner)
        rebuildCornerShape();
    adjustGeometry();
    update();
}

void QShadowBorder::setResizable(bool resizable)
{
    // The drag must end here because poll ticks call resizeTo(), which does not look at
    // m_resizable.
    if (!resizable && hasGeometryHook())
        endResizeDrag();
    m_resizable = resizable;
    setCursor(Qt::ArrowCursor);
}

void QShadowBorder::setShadowEnabled(bool enabled)
{
    if (m_search)
        return;
    m_shadowEnabled = enabled;
    update();
}

// The flags cannot simply be cast, as Qt numbers its edges differently: TopLeft is 5 here, which
// in Qt::Edges would mean top and right.
Qt::Edges QShadowBorder::qtEdges() const
{
    Qt::Edges e;
    if (m_edges & Left)
        e |= Qt::LeftEdge;
    if (m_edges & Right)
        e |= Qt::RightEdge;
    if (m_edges & Top)
        e |= Qt::TopEdge;
    if (m_edges & Bottom)
        e |= Qt::BottomEdge;
    return e;
}

// Corners take R x R squares and edges fill the space between them. For a 400 x 300 window with R
// = 16, Top becomes (16, 0, 368, 8) and BottomRight (384, 284, 16, 16).
void QShadowBorder::adjustGeometry()
{
    if (!m_window)
        return;
    const int W = m_window->width();
    const int H = m_window->height();
    const int s = kShadowWidth;
    const int R = m_outerRadius;
    QRect g;
    switch (m_edges) {
    case Left: g = QRect(0, R, s, H - 2 * R); break;
    case Right: g = QRect(W - s, R, s, H - 2 * R); break;
    case Top: g = QRect(R, 0, W - 2 * R, s); break;
    case Bottom: g = QRect(R, H - s, W - 2 * R, s); break;
    case TopLeft: g = QRect(0, 0, R, R); break;
    case TopRight: g = QRect(W - R, 0, R, R); break;
    case BottomLeft: g = QRect(0, H - R, R, R); break;
    case BottomRight: g = QRect(W - R, H - R, R, R); break;
    default: return;
    }
    // A window smaller than its corners leaves an edge strip without room.
    g.setWidth(std::max(g.width(), 0));
    g.setHeight(std::max(g.height(), 0));
    setGeometry(g);
    // An edge's path depends on its length and is rebuilt; a corner's ring depends only on the
    // radii.
    if (!m_isCorner) {
        m_path = QPainterPath();
        m_path.addRect(QRectF(0, 0, g.width(), g.height()));
    }
}

bool QShadowBorder::hitTest(const QPoint &p) const
{
    const int R = m_outerRadius;
    if (p.x() < 0 || p.y() < 0 || p.x() > R - 1 || p.y() > R - 1)
        return false;
    if (!m_isCorner)
        return true;
    const int x = p.x();
    const int y = p.y();
    // Squared distance from the corner of the square that faces the window's content. With R = 16
    // the limit is 128: in TopLeft, point (8, 8) gives 64 + 64 and just hits, while (12, 12) gives
    // 32 and misses.
    int d = 0;
    switch (m_edges) {
    case TopLeft: d = (R - x) * (R - x) + (R - y) * (R - y); break;
    case TopRight: d = x * x + (R - y) * (R - y); break;
    case BottomLeft: d = y * y + (R - x) * (R - x); break;
    default: d = x * x + y * y; break;
    }
    return d >= R * R / 2;
}

void QShadowBorder::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Without the shadow an almost clear brush keeps the strip receiving
    // mouse events on the translucent window.
    if (m_shadowEnabled && m_gradient)
        painter.setBrush(*m_gradient);
    else
        painter.setBrush(QColor(0, 0, 0, 1));
    // Moves the origin, the centre of the ring, to the inner corner of the square.
    if (m_isCorner) {
        switch (m_edges) {
        case TopLeft: painter.translate(width(), height()); break;
        case TopRight: painter.translate(0, height()); break;
        case BottomLeft: painter.translate(width(), 0); break;
        default: break;
        }
    }
    painter.drawPath(m_path);
    painter.end();
    QWidget::paintEvent(event);
}

void QShadowBorder::enterEvent(QEvent *event)
{
    if (m_resizable) {
        // A plain QEvent carries no position, so the cursor is queried.
        const QPoint local = mapFromGlobal(QCursor::pos());
        if (m_isCorner && !hitTest(local)) {
            setCursor(Qt::ArrowCursor);
            m_cursorActive = false;
        } else {
            setCursor(m_cursorShape);
            m_cursorActive = true;
        }
    }
    event->accept();
}

bool QShadowBorder::event(QEvent *event)
{
    // The release may no longer arrive after these events. Ending twice does no harm, since
    // endResizeDrag() returns once m_pressed is false.
    if ((hasGeometryHook() || m_systemResize)
        && (event->type() == QEvent::Hide || event->type() == QEvent::UngrabMouse))
        endResizeDrag();
    return QWidget::event(event);
}

void QShadowBorder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || (m_isCorner && !hitTest(event->pos()))) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!m_resizable) {
        // With a hook the press is consumed, so it does not travel on to the parent widget.
        if (hasGeometryHook())
            event->accept();
        else
            QWidget::mousePressEvent(event);
        return;
    }
    m_lastGlobalPos = event->globalPos();
    m_geometryChanged = false;
    m_pressGlobalPos = event->globalPos();
    // Serves as the base of every hook-mode step and as the size to compare with after a system
    // resize.
    m_pressGeometry = m_window ? m_window->geometry() : QRect();
    event->accept();
    m_pressed = true;
    // If the window system declines, m_systemResize stays false and the mouse moves resize the
    // window through resizeTo().
    if (!hasGeometryHook() && !m_search && startSystemResize()) {
        m_systemResize = true;
        startPoll();
    }
}

// Fails for a window embedded in another widget, for one without a native handle yet, and where
// the platform refuses.
bool QShadowBorder::startSystemResize()
{
    if (!m_window || !m_window->isWindow())
        return false;
    QWindow *handle = m_window->windowHandle();
    return handle && handle->startSystemResize(qtEdges());
}

void QShadowBorder::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && m_resizable && !m_systemResize) {
        event->accept();
        resizeTo(event->globalPos());
        return;
    }
    if (m_isCorner && !m_pressed && m_resizable) {
        // The cursor is touched only when the mouse crosses the border of the reacting area, not
        // on each move.
        const bool inside = hitTest(event->pos());
        if (inside && !m_cursorActive) {
            m_cursorActive = true;
            m_lastGlobalPos = event->globalPos();
            setCursor(m_cursorShape);
        } else if (!inside && m_cursorActive) {
            m_cursorActive = false;
            setCursor(Qt::ArrowCursor);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void QShadowBorder::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Applies the final position before endResizeDrag() stops the poll and reports the end.
        if (m_pollActive && !m_systemResize)
            resizeTo(event->globalPos());
        endResizeDrag();
        if (hasGeometryHook()) {
            event->accept();
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void QShadowBorder::resizeTo(const QPoint &g)
{
    if (!m_window)
        return;
    const QRect current = m_window->geometry();
    const bool hook = hasGeometryHook();
    // A hook may snap the result, and small steps added to a snapped geometry could be rounded
    // away each time. Hook mode therefore measures the whole way from the press, while plain mode
    // adds the step since the last position to the current geometry.
    const QRect base = hook ? m_pressGeometry : current;
    const QPoint reference = hook ? m_pressGlobalPos : m_lastGlobalPos;
    const int dx = (m_edges & (Left | Right)) ? g.x() - reference.x() : 0;
    const int dy = (m_edges & (Top | Bottom)) ? g.y() - reference.y() : 0;
    m_lastGlobalPos = g;
    // While polling, the hook is asked again even if the mouse rests, so a changed answer still
    // takes effect.
    if (dx == 0 && dy == 0 && !m_pollActive)
        return;

    const QSize minimum = m_window->minimumSize();
    const QSize maximum = m_window->maximumSize();
    QRect r = base;
    // The opposite side stays fixed, and the 1 is there because QRect::right() is left + width -
    // 1. With x = 100, width 400 and dx = 30, right is 499, the width becomes 370 and left 130; a
    // minimum width of 380 would stop left at 120.
    if (m_edges & Left)
        r.setLeft(r.right() - clampExtent(base.width() - dx, minimum.width(), maximum.width()) + 1);
    if (m_edges & Right)
        r.setRight(r.left() + clampExtent(base.width() + dx, minimum.width(), maximum.width()) - 1);
    if (m_edges & Top)
        r.setTop(r.bottom() - clampExtent(base.height() - dy, minimum.height(), maximum.height()) + 1);
    if (m_edges & Bottom)
        r.setBottom(r.top() + clampExtent(base.height() + dy, minimum.height(), maximum.height()) - 1);

    if (hook) {
        // Polling starts with the first real movement, so a mere click in hook mode never emits
        // sigResizeDragEnded.
        if (!m_pollActive)
            startPoll();
        // geometry() is relative to the parent, but the hook works in global coordinates. The
        // offset is the parent's global origin, and it is taken off again afterwards.
        const QPoint toGlobal = m_window->mapToGlobal(QPoint(0, 0)) - current.topLeft();
        r = geometryHook(r.translated(toGlobal), qtEdges()).translated(-toGlobal);
    }
    if (r != current) {
        m_window->setGeometry(r);
        m_geometryChanged = true;
    }
}

// The timer is created for the first drag that needs it and reused afterwards.
void QShadowBorder::startPoll()
{
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(kPollIntervalMs);
        connect(m_pollTimer, &QTimer::timeout, this, &QShadowBorder::slotPollTick);
    }
    m_pollActive = true;
    m_pollTimer->start();
}

void QShadowBorder::slotPollTick()
{
    if (!platform::isPrimaryMouseButtonDown()) {
        endResizeDrag();
        return;
    }
    // Repeats the last known position; during a system resize the tick only watches the button.
    if (!m_systemResize)
        resizeTo(m_lastGlobalPos);
}

void QShadowBorder::endResizeDrag()
{
    // Release, poll, lost grab and setResizable() can all lead here for the same drag; only the
    // first call gets past this test.
    if (!m_pressed)
        return;
    m_pressed = false;
    m_cursorActive = false;
    if (m_systemResize) {
        m_systemResize = false;
        // A system resize bypasses resizeTo(), so the change is found by comparing with the size
        // at the press.
        if (m_window && m_window->size() != m_pressGeometry.size())
            m_geometryChanged = true;
    }
    if (m_pollActive) {
        m_pollActive = false;
        m_pollTimer->stop();
        if (hasGeometryHook())
            emit sigResizeDragEnded();
    }
    if (m_geometryChanged) {
        // Cleared before emitting, so a handler that reaches this object again finds the drag
        // finished.
        m_geometryChanged = false;
        if (m_window)
            emit sigSizeChanged(m_window->size());
    }
}
