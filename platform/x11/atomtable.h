#pragma once

// The X atoms that the X11 concerns of platform/ use, interned once per
// connection: every name is sent in one batch and the answers are collected
// after it, so a new connection costs one round trip for all of them. A
// concern that needs another atom adds it to Atom and to the name table
// beside it; nothing interns atoms one at a time.

#include <xcb/xcb.h>

#include <array>

namespace platform::x11 {

enum class Atom {
    NetWmWindowType,        // _NET_WM_WINDOW_TYPE
    NetWmWindowTypeDesktop, // _NET_WM_WINDOW_TYPE_DESKTOP
    NetWmWindowTypeNormal,  // _NET_WM_WINDOW_TYPE_NORMAL
    NetWmState,             // _NET_WM_STATE
    NetWmStateBelow,        // _NET_WM_STATE_BELOW
    NetWmStateAbove,        // _NET_WM_STATE_ABOVE
    NetWmStateSticky,       // _NET_WM_STATE_STICKY
    NetWmStateSkipTaskbar,  // _NET_WM_STATE_SKIP_TASKBAR
    NetWmStateSkipPager,    // _NET_WM_STATE_SKIP_PAGER
    NetWmDesktop,           // _NET_WM_DESKTOP
    NetWmPid,               // _NET_WM_PID
    NetWmName,              // _NET_WM_NAME
    Utf8String,             // UTF8_STRING
    NetClientList,          // _NET_CLIENT_LIST
    NetClientListStacking,  // _NET_CLIENT_LIST_STACKING
    NetShowingDesktop,      // _NET_SHOWING_DESKTOP
    WmState,                // WM_STATE
    // Owned by the compositing manager of screen 0.
    NetWmCmS0, // _NET_WM_CM_S0
    // Owned by the XSETTINGS manager of screen 0 (the desktop's settings
    // daemon), whose window holds the settings.
    XSettingsS0,       // _XSETTINGS_S0
    XSettingsSettings, // _XSETTINGS_SETTINGS
    // Owned by the system tray (XEmbed) of screen 0.
    NetSystemTrayS0, // _NET_SYSTEM_TRAY_S0
    // The root window's background pixmap as wallpaper tools publish it.
    XRootPmapId,    // _XROOTPMAP_ID
    EsetrootPmapId, // ESETROOT_PMAP_ID
    // Our own: the desktop-layer host window of this program (any process of
    // it), never taken for the desktop environment's desktop window.
    NorvoDesktopHost, // _NORVO_DESKTOP_HOST
    // Our own: on a window that a process of this program hid, naming that
    // process, so that a later start can show it again (STRING
    // "<pid>:<start time>@<host>").
    NorvoHiddenBy, // _NORVO_HIDDEN_BY
    Count
};

class AtomTable
{
public:
    // Interns every atom on `connection`; false when the server did not
    // answer for all of them (the missing ones stay XCB_ATOM_NONE).
    bool intern(xcb_connection_t *connection);
    // XCB_ATOM_NONE before intern() or for an atom the server did not give.
    xcb_atom_t operator[](Atom atom) const { return m_atoms[size_t(atom)]; }
    void clear() { m_atoms.fill(XCB_ATOM_NONE); }

    static const char *name(Atom atom);

private:
    std::array<xcb_atom_t, size_t(Atom::Count)> m_atoms{};
};

} // namespace platform::x11
