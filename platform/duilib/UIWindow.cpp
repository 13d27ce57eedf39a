/*
 * Runs a frameless top-level Qt widget on window messages. The constructor enters the window in a
 * locked handle table, through which other threads can queue messages; Create publishes it to
 * other processes and installs an application-wide event filter for keys and caption drags. Qt
 * events, posted messages and messages from outside meet in HandleMessage, which subclasses
 * override. DestroyWindow ends the window's work, while the object lives on until it is deleted.
 * The shadow margin surrounds the client area, and the sizes and positions callers pass in leave
 * it out.
 */
#include "UIWindow.h"

#include "UIManager.h"

#include "platform/compositing.h"
#include "platform/windowmessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHash>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <atomic>

namespace DuiLib {

namespace {

// Handles of the live windows, for posting from other threads.
struct HandleTable
{
    // Guards windows, which other threads read while windows are being added and removed.
    QMutex lock;
    QHash<WindowHandle, CWindowWnd *> windows;
    // Starts at 1, so 0 is no window's handle. Being atomic, it can be advanced without the lock.
    std::atomic<WindowHandle> next{1};
};

// A function-local static is built once, on first use, even when several threads get here
// together.
HandleTable &handles()
{
    static HandleTable t;
    return t;
}

// 0 marks a key that is not turned into WM_KEYDOWN; eventFilter then leaves it to the focused
// widget. The keypad's Enter counts as Return.
int keyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    default: return 0;
    }
}

} // namespace

CWindowWnd::CWindowWnd()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    // See-through (for the shadow and the rounded corners) only where the
    // window system blends: an X server without a compositing manager shows
    // such a window's surround black. Elsewhere the window stays opaque, as
    // large as its panel and cut to its shape (WindowImplBase).
    if (platform::compositingActive())
        setAttribute(Qt::WA_TranslucentBackground);
    m_handle = handles().next++;
    QMutexLocker locker(&handles().lock);
    handles().windows.insert(m_handle, this);
}

CWindowWnd::~CWindowWnd()
{
    {
        // Waits for a PostMessage in progress, which holds the same lock while it uses the
        // pointer. After the removal no handle leads to this object.
        QMutexLocker locker(&handles().lock);
        handles().windows.remove(m_handle);
    }
    // DestroyWindow zeroes m_published, so this withdraws a window that is deleted without having
    // been closed.
    if (m_published)
        platform::withdrawWindow(m_published);
    if (m_created && qApp)
        qApp->removeEventFilter(this);
    // A window deleted during ShowModal has to end the loop as well, or ShowModal would keep
    // waiting.
    if (m_modalLoop)
        m_modalLoop->quit();
}

// Works once per object: m_created stays set after closing, so a second call fails even then.
// OnCreate runs before the window is shown here, so it can still change the size and the shadow
// margin unseen.
bool CWindowWnd::Create(CWindowWnd *owner, const QString &title, quint32 style, quint32, const QRect &rc)
{
    if (m_created)
        return false;
    m_created = true;
    m_owner = owner;
    if (owner) {
        // An owned window stays above its owner and has no task bar entry.
        setParent(owner, Qt::Dialog | Qt::FramelessWindowHint);
    }
    setWindowTitle(title);
    qApp->installEventFilter(this);
    ResizeClient(rc.size());
    MoveClientTo(rc.topLeft());
    // Published first: OnCreate may start work (the updater's engine) that
    // other processes must already be able to reach with their requests.
    PublishToOtherProcesses(title);
    OnCreate();
    if (style & WS_VISIBLE)
        ShowWindow(true);
    return true;
}

void CWindowWnd::PublishToOtherProcesses(const QString &title)
{
    // The callback may run long after this method, so it holds a QPointer, which turns null when
    // the window is deleted.
    QPointer<CWindowWnd> self(this);
    m_published =
        platform::publishWindow(GetWindowClassName(), title, [self](const platform::WindowMessage &m) -> qint64 {
            if (!self)
                return 0;
            if (m.message == WM_QUIT) {
                // Through the window's own handling, so that a window busy with
                // work that must not be cut may put the quit off.
                self->SendMessage(WM_QUIT, WPARAM(m.wParam), 0);
                return 0;
            }
            if (m.message == WM_COPYDATA) {
                // cds lives only for this call. SendMessage returns after the message was handled,
                // so a handler that needs the data later must copy it.
                COPYDATASTRUCT cds;
                cds.dwData = quintptr(m.copyDataId);
                cds.cbData = quint32(m.copyData.size());
                cds.lpData = m.copyData.isEmpty() ? nullptr : m.copyData.constData();
                return self->SendMessage(WM_COPYDATA, WPARAM(m.wParam), LPARAM(&cds));
            }
            return self->SendMessage(m.message, WPARAM(m.wParam), LPARAM(m.lParam));
        });
}

void CWindowWnd::ShowWindow(bool visible, bool takeFocus)
{
    if (!visible) {
        hide();
        return;
    }
    if (!takeFocus)
        setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    if (takeFocus) {
        raise();
        activateWindow();
    }
    // The native window exists only after show(), so its screen is read here. m_screenDpi is 0
    // until then, which keeps this to the first showing; 96 is taken when no screen is known.
    if (windowHandle() && !m_screenDpi) {
        m_screenDpi = windowHandle()->screen() ? qRound(windowHandle()->screen()->logicalDotsPerInch()) : 96;
        connect(windowHandle(), &QWindow::screenChanged, this, &CWindowWnd::ScreenChanged, Qt::UniqueConnection);
    }
}

UINT CWindowWnd::ShowModal()
{
    // Without this check a window closed before the call, for example during OnCreate, would start
    // a loop that nothing ends.
    if (m_destroyed)
        return m_closeCode;
    setWindowModality(Qt::ApplicationModal);
    ShowWindow(true);
    QEventLoop loop;
    m_modalLoop = &loop;
    // The window may be deleted while the loop runs. Members are touched afterwards only if self
    // is still set; otherwise the result is 0.
    QPointer<CWindowWnd> self(this);
    loop.exec(QEventLoop::DialogExec);
    if (self)
        m_modalLoop = nullptr;
    return self ? m_closeCode : 0;
}

// Posting rather than destroying lets the handler that called this finish before the window goes.
void CWindowWnd::Close(UINT ret)
{
    PostMessage(WM_CLOSE, WPARAM(ret), 0);
}

void CWindowWnd::CenterWindow()
{
    QRect area;
    if (m_owner && m_owner->isVisible()) {
        const QRect c = m_owner->GetClientRect();
        area = QRect(m_owner->ClientToScreen(c.topLeft()), c.size());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isEmpty())
        return;
    const QRect client = GetClientRect();
    // On a 1920 by 1080 area at the origin the centre is (959, 539), so an 800 by 600 client goes
    // to (559, 239).
    QPoint topLeft = area.center() - QPoint(client.width() / 2, client.height() / 2);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The qMax keeps the upper bound from falling below the lower one. A client wider than the
        // screen is therefore placed at the left edge, and a taller one at the top.
        topLeft.setX(qBound(avail.left(), topLeft.x(), qMax(avail.left(), avail.right() - client.width())));
        topLeft.setY(qBound(avail.top(), topLeft.y(), qMax(avail.top(), avail.bottom() - client.height())));
    }
    MoveClientTo(topLeft);
}

// With a margin of 10, a 620 by 420 widget has a 600 by 400 client rectangle starting at (10, 10),
// not at (0, 0).
QRect CWindowWnd::GetClientRect() const
{
    return rect().adjusted(m_shadowMargin, m_shadowMargin, -m_shadowMargin, -m_shadowMargin);
}

void CWindowWnd::ResizeClient(const QSize &size)
{
    resize(size + QSize(2 * m_shadowMargin, 2 * m_shadowMargin));
}

void CWindowWnd::MoveClientTo(const QPoint &screenPos)
{
    move(screenPos - QPoint(m_shadowMargin, m_shadowMargin));
}

// Expects widget coordinates such as GetClientRect gives, which already include the margin; hence
// no margin is added here.
QPoint CWindowWnd::ClientToScreen(const QPoint &p) const
{
    return mapToGlobal(p);
}

// The result counts from the client area's corner, not the widget's: with a margin of 10 the
// widget point (10, 10) becomes (0, 0).
QPoint CWindowWnd::ScreenToClient(const QPoint &p) const
{
    return mapFromGlobal(p) - QPoint(m_shadowMargin, m_shadowMargin);
}

void CWindowWnd::SetShadowMargin(int margin)
{
    // Size and position are read under the old margin and applied under the new one, so the client
    // area stays put on the screen. Going from 0 to 10, a 600 by 400 widget at (100, 100) becomes
    // 620 by 420 at (90, 90).
    const QSize client = GetClientRect().size();
    const QPoint clientPos = pos() + QPoint(m_shadowMargin, m_shadowMargin);
    m_shadowMargin = qMax(0, margin);
    ResizeClient(client);
    MoveClientTo(clientPos);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // A blocking queued call to the thread it is made from would deadlock, so the handler is
    // called directly there. From another thread the lambda may hold references to locals, because
    // the caller waits for it.
    if (QThread::currentThread() == thread())
        return HandleMessage(uMsg, wParam, lParam);
    LRESULT result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = HandleMessage(uMsg, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(m_handle, uMsg, wParam, lParam);
}

bool CWindowWnd::PostMessage(WindowHandle window, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // The lock is held until the message is queued. No handler runs under it, since a queued
    // connection only stores the call, even on the window's own thread.
    QMutexLocker locker(&handles().lock);
    CWindowWnd *target = handles().windows.value(window);
    if (!target || target->m_destroyed)
        return false;
    // The window cannot go away while the table is locked, and a message
    // still queued when it does is dropped with it.
    return QMetaObject::invokeMethod(
        target,
        [target, uMsg, wParam, lParam] {
            // Asked again on delivery, as the window may have been closed while the message was
            // waiting.
            if (!target->m_destroyed)
                target->HandleMessage(uMsg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

CWindowWnd *CWindowWnd::FromHandle(WindowHandle window)
{
    // Covers the lookup alone; whoever uses the returned pointer must make sure that the window
    // stays alive meanwhile.
    QMutexLocker locker(&handles().lock);
    return handles().windows.value(window);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM)
{
    switch (uMsg) {
    case WM_CLOSE: DestroyWindow(UINT(wParam)); return 0;
    case WM_QUIT: CPaintManagerUI::PostQuitMessage(int(wParam)); return 0;
    default: return 0;
    }
}

LRESULT CWindowWnd::HitTest(const QPoint &globalPos)
{
    return SendMessage(WM_NCHITTEST, 0, MAKELPARAM(globalPos.x(), globalPos.y()));
}

// On X11 the window manager carries out the move if it accepts. Otherwise eventFilter does it,
// keeping the offset from the window's corner: a press at (500, 300) on a window at (400, 280)
// stores (100, 20), and the mouse at (510, 310) then moves the window to (410, 290).
void CWindowWnd::BeginCaptionDrag(const QPoint &globalPos)
{
    if (windowHandle() && QGuiApplication::platformName() == QLatin1String("xcb")
        && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = globalPos - pos();
}

void CWindowWnd::DestroyWindow(UINT ret)
{
    if (m_destroyed)
        return;
    // Set before anything else, so that a nested call made by the steps below returns at once.
    m_destroyed = true;
    m_closeCode = ret;
    hide();
    if (m_published) {
        platform::withdrawWindow(m_published);
        m_published = 0;
    }
    qApp->removeEventFilter(this);
    if (m_modalLoop)
        m_modalLoop->quit();
    // Comes last because OnFinalMessage may schedule the object's deletion; nothing after it needs
    // the window.
    if (!m_finalSent) {
        m_finalSent = true;
        OnFinalMessage();
    }
}

// Installed on the application, so it sees events before their targets do, including those of
// other windows; these are passed on untouched. That lets the window take Return and Escape before
// the focused control, and follow the mouse during a drag whichever child lies under it.
bool CWindowWnd::eventFilter(QObject *watched, QEvent *event)
{
    if (m_destroyed || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    if (w->window() != this)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int vk = keyCode(static_cast<QKeyEvent *>(event)->key());
        // A non-zero answer swallows the key; zero lets it travel on to the focused widget.
        if (vk != 0 && HandleMessage(WM_KEYDOWN, WPARAM(vk), 0) != 0)
            return true;
    } else if (m_dragging && event->type() == QEvent::MouseMove) {
        move(static_cast<QMouseEvent *>(event)->globalPos() - m_dragOffset);
        return true;
    } else if (m_dragging && event->type() == QEvent::MouseButtonRelease) {
        m_dragging = false;
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CWindowWnd::closeEvent(QCloseEvent *event)
{
    // A close from outside (Alt+F4, the window manager) is a WM_CLOSE that
    // the window may refuse; the window is gone only after DestroyWindow.
    if (!m_destroyed)
        HandleMessage(WM_CLOSE, 0, 0);
    // Read again, since the handler above may have run DestroyWindow. The message is handled
    // directly rather than posted because the event needs its answer now.
    if (m_destroyed)
        event->accept();
    else
        event->ignore();
}

void CWindowWnd::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        if (!(change->oldState() & Qt::WindowMaximized)) {
            // Maximising asked by the window manager goes through the system
            // command, which the window may refuse.
            setWindowState(change->oldState());
            SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
    }
    QWidget::changeEvent(event);
}

void CWindowWnd::mousePressEvent(QMouseEvent *event)
{
    // Presses that a child ignores end up here. HitTest asks through WM_NCHITTEST, so a subclass
    // decides what counts as caption.
    if (event->button() == Qt::LeftButton && HitTest(event->globalPos()) == HTCAPTION) {
        BeginCaptionDrag(event->globalPos());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CWindowWnd::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && HitTest(event->globalPos()) == HTCAPTION) {
        SendMessage(WM_NCLBUTTONDBLCLK, WPARAM(HTCAPTION), 0);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CWindowWnd::ScreenChanged()
{
    QScreen *screen = windowHandle() ? windowHandle()->screen() : nullptr;
    if (!screen)
        return;
    const int dpi = qRound(screen->logicalDotsPerInch());
    if (dpi == m_screenDpi)
        return;
    // A 600 by 400 client going from 96 to 144 DPI is multiplied by 1.5, giving 900 by 600 at the
    // same corner.
    const int old = m_screenDpi > 0 ? m_screenDpi : 96;
    m_screenDpi = dpi;
    const QRect client = GetClientRect();
    QRect suggested(ClientToScreen(client.topLeft()), client.size() * (qreal(dpi) / old));
    // suggested is a local, valid only until SendMessage returns, so a handler must not keep the
    // pointer.
    SendMessage(WM_DPICHANGED, WPARAM(MAKELPARAM(dpi, dpi)), LPARAM(&suggested));
}

} // namespace DuiLib
