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
// - a desktop window is a window of type _NET_WM_WINDOW_TYPE_DESKTOP (mapped
//   or not, a top-level window or a window manager's client inside its
//   frame); the lowest of them is the shell's own desktop window. A desktop
//   window is followed through the frames a window manager puts it in and
//   takes it out of, so it is not lost while it is being reframed;
// - the program's own windows are never taken for the environment's: the
//   host window made the desktop layer (makeDesktopLayer), and every window
//   of this process;
// - the view of a desktop window is the window itself: X desktops draw
//   wallpaper and icons into one window, so hiding the icons hides the
//   wallpaper too (iconViewHoldsWallpaper);
// - that view counts as an icon view only when the program behind it is a
//   file manager's desktop that draws icons (xfdesktop, nautilus, nemo,
//   caja, pcmanfm, ...); other desktops (plasmashell) have no icon view that
//   could be hidden and iconViewProblem() says why;
// - a window hidden through hide() carries a mark on the X server naming the
//   process that hid it until showNoActivate() shows it again, so that a
//   later start shows what a killed process left hidden (restoreLeftHidden);
//   it is also in the save-set of the layer's connection, so the X server
//   itself maps it again the moment this process ends, however it ends;
// - the host made the desktop layer is a window that the window manager
//   leaves alone (override-redirect): it is never one of the managed desktop
//   windows that desktop programs look for before they start (nemo gives up
//   when it finds one), and the layer stacks it itself, directly above the
//   environment's desktop windows (keepAboveDesktops);
// - under a bare X server (Xvfb) there is no desktop window at all: the
//   program's host window becomes the desktop layer itself
//   (makeDesktopLayer).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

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
    // Whether hiding this icon view hides the wallpaper with it (icons and
    // wallpaper are drawn into one window).
    virtual bool iconViewHoldsWallpaper(DesktopWindow view) = 0;

    virtual bool isWindow(DesktopWindow window) = 0;
    // The window's own shown flag, whatever its ancestors are.
    virtual bool isMapped(DesktopWindow window) = 0;
    // Shown on the screen: the window and all its ancestors are shown.
    virtual bool isViewable(DesktopWindow window) = 0;
    // Hides the window and marks it as hidden by this process; answers
    // whether it was shown before.
    virtual bool hide(DesktopWindow window) = 0;
    // Shows the window without giving it the focus and drops the mark of hide().
    virtual bool showNoActivate(DesktopWindow window) = 0;
    // Shows again every desktop window that a process of this program hid
    // and left hidden when it ended (killed, or its session lost); windows
    // hidden by a process that still runs stay as they are. Answers how
    // many windows it showed.
    virtual int restoreLeftHidden() = 0;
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

    // Turns a host window (not yet shown) into a desktop layer window of
    // this program: desktop type, below other windows, on every workspace,
    // no task bar or pager entry, out of the window manager's hands
    // (override-redirect; the toolkit that owns the window must be told too,
    // Qt::BypassWindowManagerHint, so it gives the window the focus itself). It never counts as one of the
    // environment's desktop windows. For a bare X server, which has no
    // desktop window, and for desktops whose icons cannot be hidden without
    // the wallpaper. The window goes to the bottom of the stacking order
    // (which is all that places it on a server without a window manager).
    // A window manager that still holds the window from its last showing is
    // given a moment to let go of it first: letting go clears the states set
    // here.
    virtual bool makeDesktopLayer(DesktopWindow host) = 0;
    // Turns such a host window (not shown) into an ordinary window that the
    // window manager stacks with the others, still on every workspace and
    // without a task bar or pager entry; it goes to the top of the stacking
    // order, so that shown again it lies above the windows shown before.
    // makeDesktopLayer turns it back. The window manager manages it again.
    virtual bool makeRaisedLayer(DesktopWindow host) = 0;
    // Puts a shown desktop layer window back directly above the
    // environment's desktop windows (at the bottom without any) when a
    // desktop window lies above it or a window that is not a desktop lies
    // below it; a desktop program that starts again, or a window manager that
    // restacks its own windows, moves them past it. Answers whether it moved
    // the window.
    virtual bool keepAboveDesktops(DesktopWindow host)
    {
        Q_UNUSED(host);
        return false;
    }
};

// Follows the desktop layer of the X display for as long as it runs: calls
// `changed` on the GUI thread, soon after each change, whenever a top-level
// window is created, destroyed, shown, hidden, re-parented or restacked, or
// the window manager's list of clients changes; a desktop program that
// starts, restarts or shows its window again is seen at once, however long
// after the start. Runs only where the application is on X11 (else start()
// answers false and nothing is ever called).
class DesktopLayerWatch
{
public:
    explicit DesktopLayerWatch(std::function<void()> changed);
    ~DesktopLayerWatch();
    DesktopLayerWatch(const DesktopLayerWatch &) = delete;
    DesktopLayerWatch &operator=(const DesktopLayerWatch &) = delete;

    bool start();
    void stop();
    bool isRunning() const;

private:
    struct Private;
    Private *d;
};

// The backend in use (the X11 one unless a test installed another through
// desktoplayer_p.h).
DesktopLayerBackend &desktopLayer();

// Registers `restore` as the exit step that shows the desktop again
// (platform/base/processsignals.h): it runs on a normal exit, on SIGTERM, SIGINT
// and SIGHUP, and on a crash before the crash step, whichever comes first,
// once. Calling again only replaces the function. `restore` must be safe to
// run on any thread.
void installRestoreOnExit(void (*restore)());

} // namespace platform
