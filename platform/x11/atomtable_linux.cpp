/*
 * Turns the fixed list of atom names into the server's ids, with the enum value serving as index
 * into the names, the cookies and the results alike.
 */
#include "atomtable.h"

#include "xcbreply.h"

#include <cstring>

namespace platform::x11 {

namespace {

// In the order of Atom.
constexpr const char *kNames[] = {
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_DESKTOP",
    "_NET_WM_PID",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_SHOWING_DESKTOP",
    "WM_STATE",
    "_NET_WM_CM_S0",
    "_XSETTINGS_S0",
    "_XSETTINGS_SETTINGS",
    "_NET_SYSTEM_TRAY_S0",
    "_XROOTPMAP_ID",
    "ESETROOT_PMAP_ID",
    "_NORVO_DESKTOP_HOST",
    "_NORVO_HIDDEN_BY",
};
// This catches a missing or extra name but not two swapped ones, which would give both atoms the
// wrong id.
static_assert(sizeof kNames / sizeof kNames[0] == size_t(Atom::Count), "one name for every atom");

} // namespace

const char *AtomTable::name(Atom atom)
{
    return atom < Atom::Count ? kNames[size_t(atom)] : "";
}

bool AtomTable::intern(xcb_connection_t *connection)
{
    std::array<xcb_intern_atom_cookie_t, size_t(Atom::Count)> cookies;
    // The 0 (only_if_exists) makes the server create a name it does not know yet.
    for (size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, uint16_t(std::strlen(kNames[i])), kNames[i]);
    bool all = true;
    for (size_t i = 0; i < cookies.size(); ++i) {
        const XcbReply<xcb_intern_atom_reply_t> r = reply(xcb_intern_atom_reply, connection, cookies[i]);
        m_atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        // The loop goes on after a failure, so every cookie's reply is collected and the later
        // atoms still get their ids.
        all = all && m_atoms[i] != XCB_ATOM_NONE;
    }
    return all;
}

} // namespace platform::x11
