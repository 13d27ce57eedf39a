#pragma once

// Finding the desktop windows of the running desktop environment on an X
// server, for the X11 desktop layer.
//
// A desktop window is a window of type _NET_WM_WINDOW_TYPE_DESKTOP. It may
// be a child of the root (no window manager, or one that leaves desktops
// unframed, or one that unmanaged it after it was hidden) or a client inside
// a window manager's frame. Managed clients are listed in _NET_CLIENT_LIST
// and _NET_CLIENT_LIST_STACKING, but while a window manager reframes a
// window (after a hide and show, or across a restart of the window manager)
// the client sits in a new frame before the lists name it. So every desktop
// window once found is followed by its id wherever it is parented, and
// when no desktop window is found the windows inside the root's children
// (frames) are searched too.
//
// The windows of this program are left out: a window carrying the
// _NORVO_DESKTOP_HOST mark (the desktop-layer host of any process of this
// program) and every window whose _NET_WM_PID is this process on this host.
//
// Used under the desktop layer's lock, on its connection.

#include "x11/connection.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVector>

namespace platform {

struct X11DesktopSnapshot
{
    QVector<xcb_window_t> stack;                     // children of the root, bottom first
    QVector<xcb_window_t> desktops;                  // the environment's desktop windows, bottom first
    QHash<xcb_window_t, xcb_window_t> clientOfFrame; // child of the root -> desktop window inside it
};

class X11DesktopScan
{
public:
    explicit X11DesktopScan(x11::Connection &connection);

    X11DesktopSnapshot scan();
    // The child of the root that holds `window` (the window itself when it
    // is one).
    xcb_window_t topLevelOf(xcb_window_t window);
    // Drops the windows followed so far (the connection was opened anew).
    void forget() { m_known.clear(); }

private:
    // For each window: whether it has the desktop window type.
    QVector<bool> desktopTyped(const QVector<xcb_window_t> &windows);
    // The desktop windows among the windows inside `tops`, up to two levels down.
    QVector<xcb_window_t> desktopsInside(const QVector<xcb_window_t> &tops);
    // For each window: whether it is one of this program's.
    QVector<bool> ownWindows(const QVector<xcb_window_t> &windows);

    x11::Connection &m_conn;
    QSet<xcb_window_t> m_known; // desktop windows found before
    QByteArray m_host;
    uint32_t m_pid = 0;
};

} // namespace platform
