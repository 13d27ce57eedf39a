#pragma once

// Helpers that know the window structure of the desktop: the shell's
// desktop window, the further desktop windows beside it, the desktop view the
// host window attaches to and the icon view inside it (see
// platform/desktoplayer.h for what these are on X11).
//
// The desktop host uses them to find its view, to learn where it may sit and
// whether it must paint the wallpaper itself (desktopHostPlacement), to hide
// the desktop icons while it takes a picture of the bare wallpaper and to
// capture the desktop layer; the cards use attachWindowAsChild; every way out
// of the program calls restoreDesktopIcons (installDesktopIconRestore
// arranges that for a normal exit, termination signals and crashes, and at
// start shows what a killed process of the program left hidden), so icons
// hidden by the program are never left hidden.
//
// All functions work on plain window handles and may be called from any
// thread. The only shared state is the table of hidden views: two slots,
// written only by atomic exchange (hide) and emptied only by atomic
// compare-and-exchange (restore), so a view is shown again by exactly one
// caller even when a crash handler and the GUI thread restore at once.

#include "platform/desktoplayer.h"

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QVector>

using DesktopWindowHandle = platform::DesktopWindow;

// The icon view of the first further desktop window (from the top of the
// stacking order) that holds a desktop view; 0 when none does.
DesktopWindowHandle findDesktopListViewInWorkerW();
// The icon view of the shell's desktop window when that holds the desktop
// view, else of the first further desktop window below it that does; 0.
DesktopWindowHandle findDesktopListViewInProgman();
// The desktop view itself: searched among the further desktop windows from
// the top first, then as findDesktopListViewInProgman does.
DesktopWindowHandle findDesktopDefView();
// The window directly above the shell's desktop window when that is a
// desktop window too; 0 otherwise or without a shell window.
DesktopWindowHandle findWorkerWBehindProgman();

// Clears the selected and focused state of every desktop icon; silently does
// nothing where the desktop offers no way to do so.
void clearDesktopIconSelection();

// Makes a top-level window a child of `parent` at the same screen position.
// False for a null handle, for a window given as its own parent, for a
// parent that is or lies inside a desktop icon view (hiding the icons would
// hide the child with them), or when the position or the re-parenting fails
// (a successful re-parenting is not undone). True without any change when it
// already is a child of `parent`.
bool attachWindowAsChild(DesktopWindowHandle child, DesktopWindowHandle parent);

// Hides one visible icon view and records it for restoreDesktopIcons. A
// view that cannot be recorded (both slots hold live views) is shown again at
// once: it is never left hidden.
void hideDesktopListView(DesktopWindowHandle view);
// Hides the icon views that both lookups find (one view once). Where the
// desktop has no icon view that can be hidden, says why once.
void hideDesktopIcons();
// Shows again every recorded view that is still a current icon view, once;
// drops recorded views whose window is gone without any other call. Returns
// at once, without asking the window system anything, when nothing is
// recorded.
void restoreDesktopIcons();
// The windows that make up the desktop background layer, without duplicates.
QVector<DesktopWindowHandle> desktopLayerWindows();

// Why the desktop icons cannot be hidden here; empty when they can.
QString desktopIconsProblem();

// Where the desktop host window can sit on this desktop, and where the
// picture of the bare wallpaper comes from.
struct DesktopHostPlacement
{
    // The desktop view the host becomes a child of; 0 when the host must
    // stay a top-level window made the desktop layer
    // (platform::DesktopLayerBackend::makeDesktopLayer): on a server without
    // a desktop window, and where the desktop view is itself the icon view,
    // which hiding the icons hides together with every child of it.
    DesktopWindowHandle parent = 0;
    // No window of the desktop shows the wallpaper while the icons are
    // hidden (icons and wallpaper are one window, or there is no desktop):
    // the host paints the wallpaper under the cards itself.
    bool hostPaintsWallpaper = false;
    // The bare wallpaper cannot be captured from the desktop's windows
    // (hidden with the icons, drawn together with them, or absent): the
    // picture comes from the wallpaper file.
    bool wallpaperFromFile = false;

    bool operator==(const DesktopHostPlacement &o) const
    {
        return parent == o.parent && hostPaintsWallpaper == o.hostPaintsWallpaper
               && wallpaperFromFile == o.wallpaperFromFile;
    }
};
DesktopHostPlacement desktopHostPlacement();

// First shows again what a process of the program that ended without
// restoring (killed, or its session lost) left hidden; then arranges
// restoreDesktopIcons on a normal exit, on SIGTERM, SIGINT and SIGHUP, and on
// a crash (platform::installRestoreOnExit). Called first thing at start.
void installDesktopIconRestore();
// The handle in a slot of the hidden-view table (0 or 1); 0 when empty.
DesktopWindowHandle hiddenDesktopView(int slot);

// Captures windows of the desktop layer one at a time: attach, then
// capture; a new attach releases the previous buffer first, and destruction
// releases the last one. Not shared between threads.
class PrintCaptureHelper
{
public:
    PrintCaptureHelper() = default;
    virtual ~PrintCaptureHelper();
    PrintCaptureHelper(const PrintCaptureHelper &) = delete;
    PrintCaptureHelper &operator=(const PrintCaptureHelper &) = delete;

    // Prepares a buffer for the window's client area. False for a null
    // window, an unreadable or empty client area, or one of more than
    // 0x1FFFFFFF pixels; nothing stays allocated then.
    bool attach(DesktopWindowHandle window);
    // The attached window's client area as a pixmap without alpha: its own
    // content, else what the screen shows at its place while the window is
    // shown there; a null pixmap when not attached or when both fail (a
    // hidden window that cannot be read gives none: the screen shows
    // something else at its place).
    QPixmap capture();
    // Releases the buffer and zeroes every field.
    void reset();

    DesktopWindowHandle window() const { return m_window; }
    QRect windowRect() const { return m_windowRect; }
    QRect clientRect() const { return m_clientRect; }
    qint64 imageSize() const { return m_imageSize; }

private:
    DesktopWindowHandle m_window = 0;
    QImage m_buffer;        // client width x height, 32 bits a pixel
    QRect m_windowRect;     // screen coordinates
    QRect m_clientRect;     // (0, 0, width, height)
    qint64 m_imageSize = 0; // bytes: width x height x 4
};
