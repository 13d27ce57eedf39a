#pragma once

// The desktop layer of the running desktop environment: its desktop windows,
// the view of desktop icons inside them, hiding and showing that view,
// re-parenting a window at the same screen position, and window capture.
//
// Windows are opaque handles (an X window id here, 0 = none). The X11
// backend has its own connection, guarded by a lock, so every call may come
// from any thread, including a crash or termination handler.
//
// How the X11 desktop maps onto the desktop helpers of the program:
// - a desktop window is a top-level window of type _NET_WM_WINDOW_TYPE_DESKTOP
//   (mapped or not); the lowest of them is the shell's own desktop window;
// - the view of a desktop window is the window itself: X desktops draw
//   wallpaper and icons into one window;
// - that view counts as an icon view only when the program behind it is a
//   file manager's desktop that draws icons (xfdesktop, nautilus, nemo,
//   caja, pcmanfm, ...), so hiding it hides the icons; other desktops
//   (plasmashell draws icons and wallpaper as one) have no icon view and
//   iconViewProblem() says why;
// - under a bare X server (Xvfb) there is no desktop window at all: the
//   program's host window becomes the desktop layer itself
//   (makeDesktopLayer).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

namespace platform {

using DesktopWindow = quint64;

enum class DesktopLayerKind {
    NoDisplay,  // no X display could be opened
    BareServer, // an X server without a desktop window
    Desktop,    // the environment shows at least one desktop window
};

class DesktopLayerBackend
{
public:
    virtual ~DesktopLayerBackend();

    virtual DesktopLayerKind kind() = 0;
    // Desktop windows, top of the stacking order first.
    virtual QVector<DesktopWindow> desktopWindows() = 0;
    // The shell's own desktop window among them; 0 when there is none.
    virtual DesktopWindow shellWindow() = 0;
    // The top-level window directly above `window` in the stacking order.
    virtual DesktopWindow windowAbove(DesktopWindow window) = 0;
    // The desktop view inside a desktop window (what a host attaches to).
    virtual DesktopWindow desktopViewOf(DesktopWindow window) = 0;
    // The icon view inside a desktop view; 0 when its icons cannot be
    // hidden on their own.
    virtual DesktopWindow iconViewOf(DesktopWindow view) = 0;
    // Why no icon view can be hidden here; empty when one can.
    virtual QString iconViewProblem() = 0;

    virtual bool isWindow(DesktopWindow window) = 0;
    // The window's own shown flag, whatever its ancestors are.
    virtual bool isMapped(DesktopWindow window) = 0;
    // Shown on the screen: the window and all its ancestors are shown.
    virtual bool isViewable(DesktopWindow window) = 0;
    // Hides the window; answers whether it was shown before.
    virtual bool hide(DesktopWindow window) = 0;
    // Shows the window without giving it the focus.
    virtual bool showNoActivate(DesktopWindow window) = 0;
    // Clears the selection and focus of the icons in an icon view; false
    // when this desktop offers no way to do so.
    virtual bool clearIconSelection(DesktopWindow view) = 0;

    // The parent window; 0 for a top-level window (parent is the root).
    virtual DesktopWindow parentOf(DesktopWindow window) = 0;
    // The window's rectangle in screen coordinates.
    virtual bool windowRect(DesktopWindow window, QRect *rect) = 0;
    // The window's client area: (0, 0, width, height).
    virtual bool clientRect(DesktopWindow window, QRect *rect) = 0;
    // A screen point in the coordinates of `window`.
    virtual bool mapFromScreen(DesktopWindow window, const QPoint &screen, QPoint *local) = 0;
    // Makes `child` a child of `parent` at `position` (parent coordinates).
    virtual bool reparent(DesktopWindow child, DesktopWindow parent, const QPoint &position) = 0;
    // Places a child window at `geometry` (parent coordinates) and shows
    // it without activation; drops window-manager states (stay on top,
    // task bar entry) that a child cannot have.
    virtual void placeChild(DesktopWindow child, const QRect &geometry) = 0;

    // Copies the window's client area (the size of `image`) into `image`;
    // false when the window cannot be read.
    virtual bool grabWindow(DesktopWindow window, QImage *image) = 0;
    // Copies the screen area at `topLeft` (the size of `image`) into `image`.
    virtual bool grabScreen(const QPoint &topLeft, QImage *image) = 0;

    // Turns a host window (not yet shown) into the desktop layer itself:
    // desktop type, below other windows, on every workspace, no task bar or
    // pager entry. For a bare X server, which has no desktop window.
    virtual bool makeDesktopLayer(DesktopWindow host) = 0;
};

// The backend in use (the X11 one unless a test installed another).
DesktopLayerBackend &desktopLayer();
// Installs a backend (not owned); null restores the real one.
void setDesktopLayerBackend(DesktopLayerBackend *backend);

// Runs `restore` on every way out of the process that can still run code:
// a normal exit (atexit); SIGTERM, SIGINT and SIGHUP, on a thread of its own,
// after which the signal's previous action proceeds (by default the process
// ends); and SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on the crashing
// thread, before the previous action. Signals that were ignored stay
// ignored. A handler installed later for one of these signals replaces this
// one for that signal. Calling again only replaces the function. `restore`
// must be safe to run more than once and on any thread.
void installRestoreOnExit(void (*restore)());

} // namespace platform
