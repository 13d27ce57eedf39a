/*
 * Runs a frameless window from one event filter, which feeds the title drag, the clamping, the
 * edge strips and the notifications. A title press only arms a drag; movement past the start
 * distance hands it to the window system or, failing that, grabs the mouse and moves the window
 * here. Moves and resizes are reported at once or through restarted single-shot timers, which the
 * end of a press and detach flush. Work on the window is guarded by m_window, since detach clears
 * it while the helper may live on.
 */
#include "QFramelessWindowHelper.h"
#include "widgets/WidgetsLog.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "platform/windowmanager.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/QSvgLabelLw.h"
#include "widgets/TranslucentWindow.h"
#include "widgets/WidgetOptions.h"
#include "widgets/WorkArea.h"

namespace {

constexpr int kMargin = QShadowBorder::kShadowWidth;
constexpr int kPollIntervalMs = 32;

const int kStripEdges[8] = {
    QShadowBorder::Left,    QShadowBorder::Right,    QShadowBorder::Top,        QShadowBorder::Bottom,
    QShadowBorder::TopLeft, QShadowBorder::TopRight, QShadowBorder::BottomLeft, QShadowBorder::BottomRight,
};

} // namespace

QFramelessWindowHelper::QFramelessWindowHelper(QWidget *window, int cornerRadius)
    : m_window(window)
    , m_search(widgetOptions().searchFramelessWindows)
    , m_searchMinimum(m_search)
    , m_cornerRadius(std::max(cornerRadius, 0))
{
    // Without a window the helper stays inert: m_window and the strips remain null, and later
    // calls fall through their null checks.
    if (!window)
        return;
    window->installEventFilter(this);
    // Key events go to the focused child, so Alt+Space is caught for the
    // whole application and kept from the widgets of this window.
    if (m_search && qApp)
        qApp->installEventFilter(this);
    qCDebug(lcWidgets) << "QFramelessWindowHelper::QFramelessWindowHelper" << window->windowFlags();
    window->setAutoFillBackground(false);
    Qt::WindowFlags flags = window->windowFlags();
    flags &= ~Qt::WindowContextHelpButtonHint;
    flags |= Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // setWindowFlags hides a widget that is already visible, so a caller that builds the helper
    // late has to show the window again.
    window->setWindowFlags(flags);
    attachPanelShape();
    window->setAttribute(Qt::WA_NoSystemBackground);

    for (int i = 0; i < 8; ++i) {
        // The window is the strip's Qt parent and deletes it; m_strips holds QPointers, which turn
        // null when that happens.
        auto *strip = new QShadowBorder(window, kStripEdges[i], m_cornerRadius);
        if (strip->hasGeometryHook())
            strip->endResizeDrag();
        // Matches m_resizable, which starts false: the edges take no drags until
        // setResizable(true).
        strip->setResizable(false);
        connect(strip, &QShadowBorder::sigSizeChanged, this, &QFramelessWindowHelper::slotResizeFromShadowBorder);
        strip->adjustGeometry();
        m_strips[i] = strip;
    }
    if (m_searchMinimum)
        window->setMinimumSize(kSearchWindowWidth, kSearchWindowMinimumHeight);

    // A helper outlives no window: once the window is gone it lets go and is
    // deleted by the event loop (QDialogEx deletes its helper itself).
    connect(window, &QObject::destroyed, this, [this]() {
        if (m_search && qApp)
            qApp->removeEventFilter(this);
        // With m_window null, the destructor's later detach returns at once, which is why the
        // application filter is removed here instead.
        m_window = nullptr;
        for (auto &s : m_strips)
            s = nullptr;
        deleteLater();
    });
}

QFramelessWindowHelper::~QFramelessWindowHelper()
{
    // detach flushes first, so deleting the helper can still emit a last sigPosChanged or
    // sigResized.
    detach();
}

QShadowBorder *QFramelessWindowHelper::strip(int index) const
{
    // Null is returned outside 0 to 7, and also for a strip that is destroyed or was let go by
    // detach, so callers must check.
    if (index < 0 || index >= 8)
        return nullptr;
    return m_strips[index];
}

void QFramelessWindowHelper::setResizable(bool resizable)
{
    // Set before attachPanelShape, which picks the shape from this flag.
    m_resizable = resizable;
    attachPanelShape();
    for (auto &s : m_strips) {
        if (s)
            s->setResizable(resizable);
    }
}

void QFramelessWindowHelper::setShadowRadius(int radius)
{
    if (m_search)
        return;
    m_cornerRadius = std::max(radius, 0);
    attachPanelShape();
    for (auto &s : m_strips) {
        if (s)
            s->setCornerRadius(radius);
    }
}

void QFramelessWindowHelper::attachPanelShape()
{
    // The content inside the shadow margin is the panel; a top-level window
    // that the window system cannot blend is cut to it. A resizable window
    // keeps its margin, where the resize strips are, and shows the shadow
    // there over the panel's white.
    if (!m_window)
        return;
    // The search program's resizable window is cut to its panel too (its
    // strips give way to a resize from the panel's edge, startEdgeResize);
    // maximised, the panel fills the window.
    if (m_resizable && m_search) {
        // The shape function captures a guarded window pointer and its two shapes by value, never
        // the helper, so it can still be called after the helper is deleted.
        const QPointer<QWidget> window = m_window;
        const auto margined =
            TranslucentWindow::roundedPanel(QMargins(kMargin, kMargin, kMargin, kMargin), m_cornerRadius);
        const auto filling = TranslucentWindow::roundedPanel(QMargins(), 0);
        TranslucentWindow::attach(m_window, [window, margined, filling](const QRect &rect) {
            // Decided anew at each call, so one attached function serves both states. A 656 x 536
            // window has a 640 x 520 panel while normal and a panel of the full rectangle once
            // maximised.
            const bool fills = window && (window->isMaximized() || window->isFullScreen());
            return fills ? filling(rect) : margined(rect);
        });
        return;
    }
    const int margin = m_resizable ? 0 : kMargin;
    TranslucentWindow::attach(m_window, TranslucentWindow::roundedPanel(QMargins(margin, margin, margin, margin),
                                                                        m_resizable ? 0 : m_cornerRadius));
}

bool QFramelessWindowHelper::startEdgeResize(QObject *watched, QEvent *event)
{
    // A window cut to its panel has no shadow strips to drag: a press on
    // the panel's outermost pixels hands the resize to the window system.
    constexpr int kEdgeGrip = 4;
    // The type test comes first because the cast below is valid only for a mouse event.
    if (event->type() != QEvent::MouseButtonPress || !m_window || !m_resizable || m_window->isMaximized())
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    const TranslucentWindow *shape = TranslucentWindow::of(m_window);
    // The application filter also sees presses on native window objects and on other windows; the
    // cast and the window() test turn those away. Where the window is composited the shadow strips
    // do the resizing, so the press is left alone.
    if (press->button() != Qt::LeftButton || !widget || widget->window() != m_window || !shape
        || shape->composited() || !m_window->windowHandle())
        return false;
    // The press may have landed on any child, so its position is mapped from global coordinates
    // and not taken relative to the watched widget.
    const QPoint p = m_window->mapFromGlobal(press->globalPos());
    const QRect panel = m_window->rect().marginsRemoved(QMargins(kMargin, kMargin, kMargin, kMargin));
    // In a 656 x 536 window the panel spans x 8 to 647, so x below 12 grips the left edge and x
    // above 643 the right one. The two axes are tested apart: a press at (9, 9) sets left and top
    // together and resizes from the corner.
    Qt::Edges edges;
    if (p.x() < panel.left() + kEdgeGrip)
        edges |= Qt::LeftEdge;
    else if (p.x() > panel.right() - kEdgeGrip)
        edges |= Qt::RightEdge;
    if (p.y() < panel.top() + kEdgeGrip)
        edges |= Qt::TopEdge;
    else if (p.y() > panel.bottom() - kEdgeGrip)
        edges |= Qt::BottomEdge;
    // True only when the window system took the resize; eventFilter then swallows the press.
    // Otherwise the press reaches the widget as usual.
    return edges && m_window->windowHandle()->startSystemResize(edges);
}

void QFramelessWindowHelper::setBordersVisible(bool visible)
{
    for (auto &s : m_strips) {
        if (s)
            s->setVisible(visible);
    }
}

void QFramelessWindowHelper::setShadowEnabled(bool enabled)
{
    if (m_search)
        return;
    for (auto &s : m_strips) {
        if (s)
            s->setShadowEnabled(enabled);
    }
}

void QFramelessWindowHelper::setMinimumContentSize(int w, int h)
{
    // The search window's minimum is fixed.
    if (m_window && !m_searchMinimum)
        m_window->setMinimumSize(w + 2 * kMargin, h + 2 * kMargin);
}

void QFramelessWindowHelper::dropSearchWindowMinimum()
{
    if (!m_searchMinimum)
        return;
    m_searchMinimum = false;
    // The content sizes callers give exclude the margin, so 300 x 200 asks for a 316 x 216 window
    // elsewhere; here a minimum of zero simply lifts the limit.
    if (m_window)
        m_window->setMinimumSize(0, 0);
}

void QFramelessWindowHelper::resizeContent(int w, int h)
{
    if (m_window)
        m_window->resize(w + 2 * kMargin, h + 2 * kMargin);
}

QSize QFramelessWindowHelper::contentSize() const
{
    // An invalid size marks the missing window, where 0 x 0 could be mistaken for empty content.
    if (!m_window)
        return QSize(-1, -1);
    return m_window->size() - QSize(2 * kMargin, 2 * kMargin);
}

void QFramelessWindowHelper::setFixedContentSize(int w, int h)
{
    // Remembered so that relayout can apply the same size again after a change of screen or DPI.
    m_fixedContentSize = QSize(w, h);
    m_hasFixedContentSize = true;
    if (m_window)
        m_window->setFixedSize(w + 2 * kMargin, h + 2 * kMargin);
}

void QFramelessWindowHelper::setFixedWindowHeight(int h)
{
    // 656 - 16 = 640 is passed on, and setFixedContentSize adds the 16 back.
    setFixedContentSize(kSearchWindowWidth - 2 * kMargin, h);
}

void QFramelessWindowHelper::centerOnPrimaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!m_window || !screen)
        return;
    // This is the whole screen, not the available area that firstShowPosition uses, and the result
    // is not clamped. On a 1920 x 1080 screen at the origin a 656 x 536 window goes to (632, 272).
    const QRect g = screen->geometry();
    m_window->move(g.x() + (g.width() - m_window->width()) / 2, g.y() + (g.height() - m_window->height()) / 2);
}

bool QFramelessWindowHelper::windowSystemTopLeft(const QWidget *window, QPoint *topLeft)
{
    int x = 0;
    int y = 0;
    // internalWinId, unlike winId, does not create a native window as a side effect. On false the
    // caller's point is left untouched.
    if (!window || !window->internalWinId() || !platform::windowScreenPosition(window->internalWinId(), &x, &y))
        return false;
    // The window system's pixels: the screen's origin is the same in both,
    // the distances are scaled by the device pixel ratio.
    const QScreen *screen = window->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    // With a ratio of 1.5 and a screen starting at x = 1920, a native x of 2220 becomes 1920 + 300
    // / 1.5 = 2120.
    const qreal ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    *topLeft = origin + QPoint(qRound((x - origin.x()) / ratio), qRound((y - origin.y()) / ratio));
    return true;
}

namespace {

// The owner window's rectangle on screen, in the toolkit's coordinates.
QRect ownerRectOnScreen(const QWidget *owner)
{
    // Only the corner is replaced below; the size stays the toolkit's, and so does the place when
    // the window system gives no answer.
    QRect rect = owner->frameGeometry();
    QPoint topLeft;
    if (QFramelessWindowHelper::windowSystemTopLeft(owner, &topLeft))
        rect.moveTopLeft(topLeft);
    return rect;
}

} // namespace

void QFramelessWindowHelper::repaintUncoveredWindows()
{
    // Under a fractional scale the window system's expose of the area a
    // window uncovers can miss a pixel row where its rectangles meet, and a
    // line of the hidden window stays on screen. The windows below paint
    // themselves again in full; windows that come and go often (menus, tips)
    // are left alone.
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == m_window || !other->isVisible())
            continue;
        const Qt::WindowType type = other->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        // update() queues the paint for the event loop, so it runs after the hide event has been
        // handled.
        other->update();
    }
}

QPoint QFramelessWindowHelper::firstShowPosition(const QWidget *owner, const QSize &size)
{
    const QWidget *window = owner ? owner->window() : nullptr;
    const bool onScreen = window && window->isVisible() && !window->isMinimized();
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the area is the window's own size at the origin, which makes the
    // result (0, 0) unless a visible owner sets another centre, and the clamp below brings that
    // back too.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    const QRect around = onScreen ? ownerRectOnScreen(window) : area;
    // For an owner at x = 1700, 400 wide, and a window 600 wide, x starts as 1700 + (400 - 600) /
    // 2 = 1600. In an available area 1920 wide from x = 0 the clamp then lowers it to 1919 + 1 -
    // 600 = 1320.
    QPoint pos(around.x() + (around.width() - size.width()) / 2,
               around.y() + (around.height() - size.height()) / 2);
    // Inside the screen's available area; a window larger than it keeps its
    // top-left corner there.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height())));
    return pos;
}

void QFramelessWindowHelper::ensureNotifyTimers()
{
    // Created on first need and kept; repeated calls change nothing. Being single-shot, each timer
    // fires once after the last start, which is what debounces the signals.
    if (!m_posTimer) {
        m_posTimer = new QTimer(this);
        m_posTimer->setSingleShot(true);
        connect(m_posTimer, &QTimer::timeout, this, &QFramelessWindowHelper::emitPosChanged);
    }
    if (!m_sizeTimer) {
        m_sizeTimer = new QTimer(this);
        m_sizeTimer->setSingleShot(true);
        connect(m_sizeTimer, &QTimer::timeout, this, &QFramelessWindowHelper::emitPendingResize);
    }
}

void QFramelessWindowHelper::setTitleDragHooks(PressFilter press, PositionFilter position)
{
    if (m_search)
        return;
    // Setting a position filter also switches on the drag-end handling: the release and
    // endTitleDrag emit sigTitleDragEnded only while there is one.
    pressFilter = std::move(press);
    positionFilter = std::move(position);
    if (!m_pollTimer) {
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(kPollIntervalMs);
        // The tick repeats the last mouse point, so the offset is zero and the same unfiltered
        // position goes through positionFilter again. A filter whose answer changes over time can
        // thus move the window while the mouse rests.
        connect(m_pollTimer, &QTimer::timeout, this, [this]() {
            if (m_titleDragging)
                moveByTitleDrag(m_lastGlobalPos);
        });
    }
}

void QFramelessWindowHelper::setResizeGeometryHook(const QShadowBorder::GeometryHook &hook)
{
    if (m_search)
        return;
    for (auto &s : m_strips) {
        if (!s)
            continue;
        s->geometryHook = hook;
        // The unique connection lets the hook be replaced by a second call without
        // sigResizeDragEnded being emitted twice per drag.
        connect(s, &QShadowBorder::sigResizeDragEnded, this, &QFramelessWindowHelper::sigResizeDragEnded,
                Qt::UniqueConnection);
    }
}

bool QFramelessWindowHelper::isDragging() const
{
    // A press that has not moved far enough to drag yet already counts.
    if (m_titleDragging || m_titlePressed)
        return true;
    for (const auto &s : m_strips) {
        if (s && s->isPollActive())
            return true;
    }
    return false;
}

void QFramelessWindowHelper::resetDragState()
{
    endTitleDrag();
    for (auto &s : m_strips) {
        if (s)
            s->endResizeDrag();
    }
}

void QFramelessWindowHelper::detach()
{
    if (!m_window)
        return;
    // Must run while m_window is still set, because both emit functions return without it.
    flushPendingNotifications();
    m_window->removeEventFilter(this);
    if (m_search && qApp)
        qApp->removeEventFilter(this);
    // This also drops the destroyed handler, so a detached helper no longer deletes itself;
    // whoever detached it has to.
    disconnect(m_window, nullptr, this, nullptr);
    disconnect(m_screenConnection);
    disconnect(m_dpiConnection);
    for (auto &s : m_strips) {
        // Cuts every connection made from the strip's signals, not just those to the helper. The
        // strip itself remains a child of the window.
        if (s)
            s->disconnect();
        s = nullptr;
    }
    m_window = nullptr;
}

bool QFramelessWindowHelper::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

QPoint QFramelessWindowHelper::windowGlobalPos() const
{
    if (!m_window)
        return QPoint();
    return m_window->isWindow() ? m_window->pos() : m_window->mapToGlobal(QPoint(0, 0));
}

void QFramelessWindowHelper::moveWindowTo(const QPoint &globalTopLeft)
{
    if (!m_window)
        return;
    // move() takes parent coordinates for a child widget: with the parent at global (100, 50), a
    // target of (130, 70) becomes (30, 20). This is the counterpart of windowGlobalPos.
    QWidget *parent = m_window->isWindow() ? nullptr : m_window->parentWidget();
    m_window->move(parent ? parent->mapFromGlobal(globalTopLeft) : globalTopLeft);
}

bool QFramelessWindowHelper::clampRect(QRect &rect) const
{
    // An empty rectangle is left as it is and reported as not moved.
    if (!m_window || rect.width() <= 0 || rect.height() <= 0)
        return false;
    QWidget *parent = m_window->isWindow() ? nullptr : m_window->parentWidget();
    if (!parent)
        return clampRectToWorkArea(&rect);
    // A child window stays inside its parent; one larger than the parent
    // keeps its top-left corner inside.
    const QRect area = parent->rect();
    const QRect before = rect;
    int x = std::max(rect.x(), area.left());
    int y = std::max(rect.y(), area.top());
    // Computed as exclusive edges, since QRect::right() is left + width - 1. In a parent 400 wide,
    // a child 100 wide at x = 350 is pulled back to 300. For a child 500 wide the limit would be
    // -100, so that step is skipped and only the left bound holds.
    const int right = area.left() + area.width();
    const int bottom = area.top() + area.height();
    if (right - rect.width() >= area.left() && x > right - rect.width())
        x = right - rect.width();
    if (bottom - rect.height() >= area.top() && y > bottom - rect.height())
        y = bottom - rect.height();
    rect.moveTo(x, y);
    return rect != before;
}

void QFramelessWindowHelper::clampWindowPosition()
{
    if (!m_window || !clampsToWorkArea() || isMaximized() || m_clamping)
        return;
    QRect r = m_window->geometry();
    if (!clampRect(r))
        return;
    // move() can send a Move event straight back into the filter, which calls this method again;
    // the flag ends that recursion. The inner event still goes on to notifyPosChanged.
    m_clamping = true;
    m_window->move(r.topLeft());
    m_clamping = false;
}

bool QFramelessWindowHelper::blocksSystemMenuKey(QObject *watched, QEvent *event) const
{
    // Qt sends ShortcutOverride ahead of the key press, so it is held back as well, or a widget
    // could claim the key there.
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Space || !key->modifiers().testFlag(Qt::AltModifier))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && m_window && widget->window() == m_window && m_window->windowHandle();
}

bool QFramelessWindowHelper::eventFilter(QObject *watched, QEvent *event)
{
    // These tests run before the check on watched because the application filter has to catch
    // events that go to the window's children.
    if (m_search && (blocksSystemMenuKey(watched, event) || startEdgeResize(watched, event)))
        return true;
    if (!m_window || watched != m_window)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    // Mouse events are only observed: the window still receives them afterwards.
    case QEvent::MouseMove: handleTitleMouseEvent(static_cast<QMouseEvent *>(event)); break;
    case QEvent::KeyPress:
        // Stopping the key here keeps QDialog from rejecting itself. A focused child gets Esc
        // first and may use it.
        if (!m_search && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
        break;
    case QEvent::Move:
        // Clamping comes before the notification, so the position reported is the corrected one.
        clampWindowPosition();
        if (!isMaximized())
            notifyPosChanged();
        break;
    case QEvent::Resize:
        // The strips are separate widgets and would stay at the old edges. sigResized is not
        // raised here; it comes from the strips' size signal and from relayout.
        for (auto &s : m_strips) {
            if (s)
                s->adjustGeometry();
        }
        break;
    case QEvent::Show:
        if (centerOnFirstShow) {
            // Cleared for good, so a window that is hidden and shown again keeps the place the
            // user gave it.
            centerOnFirstShow = false;
            // A window without an owner that was given its place keeps it.
            if (m_window->parentWidget() || !m_window->testAttribute(Qt::WA_Moved))
                m_window->move(firstShowPosition(m_window->parentWidget(), m_window->size()));
        }
        // The native window may not exist before the first show, so its screen is watched from
        // here. The old connection is dropped first because each show passes this way and would
        // add another.
        if (QWindow *handle = m_window->windowHandle()) {
            disconnect(m_screenConnection);
            m_screenConnection = connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
                watchScreen(screen);
                scheduleRelayout();
            });
            watchScreen(handle->screen());
        }
        clampWindowPosition();
        break;
    case QEvent::Hide:
        if (!m_search)
            resetDragState();
        if (m_window->isWindow())
            repaintUncoveredWindows();
        break;
    case QEvent::WindowStateChange:
        onWindowStateChanged();
        if (TranslucentWindow *shape = TranslucentWindow::of(m_window))
            shape->refresh(); // a maximised window's panel fills it
        break;
    case QEvent::UngrabMouse:
        if (!m_search)
            endTitleDrag();
        break;
    case QEvent::WindowBlocked:
        // A modal window took over: no drag may go on behind it.
        if (!m_search)
            resetDragState();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void QFramelessWindowHelper::watchScreen(QScreen *screen)
{
    // Only the current screen's DPI matters; a null screen leaves nothing connected.
    disconnect(m_dpiConnection);
    if (screen)
        m_dpiConnection =
            connect(screen, &QScreen::logicalDotsPerInchChanged, this, &QFramelessWindowHelper::scheduleRelayout);
}

void QFramelessWindowHelper::scheduleRelayout()
{
    // Deferred to the event loop so the window system's change is through before sizes are set.
    // With this as the context object, the call is dropped if the helper is deleted meanwhile.
    QTimer::singleShot(0, this, &QFramelessWindowHelper::relayout);
}

void QFramelessWindowHelper::onWindowStateChanged()
{
    const bool maximized = isMaximized();
    emit sigShowMaximized(maximized);
    // Driven by the window's state and not by the click, so the icon is also right when something
    // else maximises the window. A missing or destroyed button gives null.
    if (auto *button = qobject_cast<QPushButtonKx *>(maximizeButton.data()))
        button->setIconKind(maximized ? QPushButtonKx::IconRestore : QPushButtonKx::IconMaximize);
    // A maximised window has no edges to drag, whether or not it shows a
    // maximise button.
    setBordersVisible(!maximized);
}

namespace {

// The 1 px line under a title bar.
QLabel *createSeparatorLine(const QColor &color, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color:%1;").arg(color.name()));
    return line;
}

} // namespace

QRoundWidget *QFramelessWindowHelper::createTitleBar(const TitleBarOptions &o)
{
    if (!m_window)
        return nullptr;
    titleHeight = o.height;
    auto *bar = new QRoundWidget(o.background, m_window);
    bar->setRadius(8, 8, 0, 0);
    bar->setFixedHeight(o.height);

    // The label starts as a child of the window; adding its row to the bar's layout below moves it
    // under the bar.
    auto *label = new QLabel(o.title, m_window);
    // Titles may carry names from outside the program: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(o.boldTitle && !m_search ? QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600")
                                                  : QStringLiteral("color:#5C6178"));
    titleLabel = label;

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addSpacing(12);
    if (!o.iconSvgPath.isEmpty()) {
        auto *icon = new QSvgLabelLw(o.iconSvgPath, QSize(18, 18), bar);
        row->addWidget(icon);
        row->addSpacing(4);
    }
    row->addWidget(label);
    row->addStretch();

    // The button's flag is kept in a property, from which slotTitlebarBtnClicked reads it, so one
    // slot serves them all. Buttons line up in call order: with buttons = 0x05 the row ends in
    // minimise, then close.
    auto addButton = [&](int flag, QPushButtonKx *button, const QString &tip) {
        button->setProperty("btn", flag);
        button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, &QFramelessWindowHelper::slotTitlebarBtnClicked);
        row->addWidget(button);
        return button;
    };
    if (o.buttons & MenuButton)
        menuButton =
            addButton(MenuButton, QPushButtonKx::createTitleBarButton(QPushButtonKx::IconMenu, bar), tr("菜单"));
    if (o.buttons & MinButton)
        minimizeButton = addButton(
            MinButton, QPushButtonKx::createTitleBarButton(QPushButtonKx::IconMinimize, bar), tr("最小化"));
    if (o.buttons & MaxButton)
        maximizeButton = addButton(
            MaxButton, QPushButtonKx::createTitleBarButton(QPushButtonKx::IconMaximize, bar), tr("最大化"));
    // The plain close button wins when both close flags are set, so closeButton refers to a single
    // button.
    if (o.buttons & CloseButton)
        closeButton =
            addButton(CloseButton, QPushButtonKx::createTitleBarButton(QPushButtonKx::IconClose, bar), tr("关闭"));
    else if (o.buttons & ChromeCloseButton)
        closeButton = addButton(ChromeCloseButton, QPushButtonKx::createChromeCloseButton(bar), tr("关闭"));
    row->addSpacing(8);

    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretches above and below centre the row, and the separator added after them sits on the
    // bar's bottom edge.
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    if (!m_search)
        column->addWidget(createSeparatorLine(QColor(0xE8, 0xEA, 0xEF), bar));
    return bar;
}

void QFramelessWindowHelper::handleTitleMouseEvent(QMouseEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The filter is asked last, so it sees only left presses inside the title zone of a window
        // that can be dragged.
        if (event->button() == Qt::LeftButton && titleDragEnabled && event->pos().y() <= titleHeight
            && !isMaximized() && (!pressFilter || pressFilter(event->pos()))) {
            m_titlePressed = true;
            m_titleDragging = false;
            m_lastGlobalPos = event->globalPos();
        }
        break;
    case QEvent::MouseMove: {
        if (!m_titlePressed || isMaximized() || !titleDragEnabled)
            break;
        const QPoint g = event->globalPos();
        if (!m_titleDragging) {
            // With a start distance of 10, a press at (100, 100) moved to (104, 103) gives 7 and
            // stays a click; (107, 105) gives 12 and starts the drag. The anchor is still the
            // press point, so the first move covers the whole way.
            if ((g - m_lastGlobalPos).manhattanLength() < QApplication::startDragDistance())
                break;
            m_titleDragging = true;
            QWindow *handle = m_window->isWindow() ? m_window->windowHandle() : nullptr;
            // The search window always offers the drag to the window system;
            // where it has none the helper moves the window itself.
            const bool systemMove = m_search || (useSystemMove && !clampToWorkArea);
            if (systemMove && handle && handle->startSystemMove()) {
                // The window system may keep the release for itself, so the state is cleared now.
                // Such a drag emits no sigTitleDragEnded; its progress shows up as Move events.
                m_titlePressed = m_titleDragging = false;
                m_lastGlobalPos = QPoint();
                break;
            }
            m_dragWindowPos = windowGlobalPos();
            // The grab keeps moves and the release coming when the pointer leaves the window.
            m_window->grabMouse();
            if (m_pollTimer)
                m_pollTimer->start();
        }
        moveByTitleDrag(g);
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (event->button() != Qt::LeftButton)
            break;
        const bool wasDragging = m_titleDragging;
        const bool wasPressed = m_titlePressed;
        // The release point may lie beyond the last move event, so the filter gets to judge the
        // final position too.
        if (wasDragging && positionFilter)
            moveByTitleDrag(event->globalPos());
        // Cleared before releaseMouse, so that an ungrab event caused by it finds no drag and the
        // end is not signalled twice.
        m_titlePressed = m_titleDragging = false;
        m_lastGlobalPos = QPoint();
        if (m_pollTimer)
            m_pollTimer->stop();
        if (wasDragging) {
            if (QWidget::mouseGrabber() == m_window)
                m_window->releaseMouse();
            if (positionFilter) {
                emit sigTitleDragEnded();
                // The final position is emitted right below; a timer left running would report it
                // again.
                if (m_posTimer)
                    m_posTimer->stop();
                emitPosChanged();
            }
        }
        // Brings debounced reports forward, so listeners have the final place and size without
        // waiting out the delay.
        if (wasPressed || wasDragging)
            flushPendingNotifications();
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (event->button() == Qt::LeftButton && doubleClickMaximize && event->pos().y() <= titleHeight) {
            if (isMaximized()) {
                // The state change makes onWindowStateChanged emit the same signal, so a receiver
                // can get one value twice and must tolerate that.
                m_window->showNormal();
                emit sigShowMaximized(false);
            } else {
                m_window->showMaximized();
                emit sigShowMaximized(true);
            }
        }
        break;
    default: break;
    }
}

void QFramelessWindowHelper::moveByTitleDrag(const QPoint &g)
{
    if (!m_window)
        return;
    // A filter needs the unfiltered position as base. If it snaps x below 10 to 0 and the mouse
    // moves by 4 each time, the proposals are 4, 8, 12 and the window breaks free; counted from
    // the snapped place each would be 4 and it would stick.
    const QPoint base = positionFilter ? m_dragWindowPos : windowGlobalPos();
    QPoint target = base + (g - m_lastGlobalPos);
    if (dragBounds.isValid() && !m_search) {
        // A window larger than the bounds is treated as just filling them, so its top-left stays
        // at theirs. With bounds 1000 wide from x = 0 and a window 316 wide, x ends at 999 - 316 +
        // 1 = 684.
        const QSize size = m_window->frameSize().boundedTo(dragBounds.size());
        target.setX(std::max(dragBounds.left(), std::min(target.x(), dragBounds.right() - size.width() + 1)));
        target.setY(std::max(dragBounds.top(), std::min(target.y(), dragBounds.bottom() - size.height() + 1)));
    }
    // Stored after the bounds but before the filter. Mouse travel beyond the bounds is therefore
    // forgotten, and the window turns back as soon as the mouse does.
    m_dragWindowPos = target;
    m_lastGlobalPos = g;
    if (positionFilter)
        target = positionFilter(target);
    // Runs after the filter, so a filtered position cannot leave the work area either.
    if (clampsToWorkArea() && m_window->isWindow()) {
        QRect r(target, m_window->size());
        if (clampRect(r))
            target = r.topLeft();
    }
    // Poll ticks often repeat the same target; skipping those avoids needless moves.
    if (target != windowGlobalPos())
        moveWindowTo(target);
}

void QFramelessWindowHelper::endTitleDrag()
{
    // Without a position filter the drag state is left to the mouse release.
    if (!positionFilter || !(m_titlePressed || m_titleDragging))
        return;
    const bool wasDragging = m_titleDragging;
    m_titlePressed = m_titleDragging = false;
    if (m_pollTimer)
        m_pollTimer->stop();
    if (m_posTimer)
        m_posTimer->stop();
    if (wasDragging) {
        if (m_window && QWidget::mouseGrabber() == m_window)
            m_window->releaseMouse();
        emit sigTitleDragEnded();
    }
}

void QFramelessWindowHelper::notifyPosChanged()
{
    if (!m_window || isMaximized())
        return;
    if (effectiveNotifyDelay() <= 0) {
        emitPosChanged();
        return;
    }
    ensureNotifyTimers();
    // Each call restarts the timer: moves at 0, 50 and 100 ms with a delay of 200 give one report
    // at 300 ms.
    m_posTimer->start(effectiveNotifyDelay());
}

void QFramelessWindowHelper::emitPosChanged()
{
    // The position is read when the timer fires, so the newest one is reported, and none if the
    // window was maximised meanwhile.
    if (m_window && !isMaximized())
        emit sigPosChanged(m_window->pos());
}

void QFramelessWindowHelper::slotResizeFromShadowBorder(QSize size)
{
    // The strips report whole window sizes; sigResized carries content sizes, so 316 x 216 becomes
    // 300 x 200.
    notifyResized(size - QSize(2 * kMargin, 2 * kMargin));
}

void QFramelessWindowHelper::notifyResized(const QSize &size)
{
    if (!m_window)
        return;
    if (effectiveNotifyDelay() > 0) {
        ensureNotifyTimers();
        // A later size overwrites the waiting one, so only the last is emitted.
        m_pendingSize = size;
        m_pendingResize = true;
        m_sizeTimer->start(effectiveNotifyDelay());
        return;
    }
    emit sigResized(size);
}

void QFramelessWindowHelper::emitPendingResize()
{
    if (!m_window)
        return;
    if (m_pendingResize) {
        // Cleared before the signal, so a slot that resizes again can queue a new size.
        m_pendingResize = false;
        emit sigResized(m_pendingSize);
    } else {
        emit sigResized(contentSize());
    }
}

void QFramelessWindowHelper::flushPendingNotifications()
{
    // Both states are read first, since a stopped timer no longer counts as active. Both timers
    // are stopped before anything is emitted, so neither report comes a second time.
    const bool posPending = m_posTimer && m_posTimer->isActive();
    const bool sizePending = m_sizeTimer && m_sizeTimer->isActive();
    if (m_posTimer)
        m_posTimer->stop();
    if (m_sizeTimer)
        m_sizeTimer->stop();
    if (posPending)
        emitPosChanged();
    if (sizePending)
        emitPendingResize();
    m_pendingResize = false;
}

void QFramelessWindowHelper::relayout()
{
    // The call was queued, so the window may have been let go since.
    if (!m_window)
        return;
    if (m_hasFixedContentSize)
        m_window->setFixedSize(m_fixedContentSize + QSize(2 * kMargin, 2 * kMargin));
    for (auto &s : m_strips) {
        if (s)
            s->adjustGeometry();
    }
    m_window->update();
    // Listeners keep the last normal place and size; a maximised window's are not reported from
    // here.
    if (!isMaximized()) {
        notifyPosChanged();
        notifyResized(contentSize());
    }
}

void QFramelessWindowHelper::slotTitlebarBtnClicked()
{
    // sender() is null when the slot is called directly and not through a signal; then there is no
    // button to report.
    QObject *source = sender();
    if (!source)
        return;
    const int btn = source->property("btn").toInt();
    emit sigTitlebarBtnClicked(btn);
    if (maximizeButton && source == maximizeButton.data())
        maximizeButton->setToolTip(isMaximized() ? tr("最大化") : tr("还原"));
}
