/*
 * Talks to the X11 window manager over the application's own xcb connection. Changes are requested
 * through client messages sent to the root window, and state is read back from a root property or
 * by a coordinate query. Each public call first fetches the display and gives up with false when
 * there is none.
 */
#include "platform/windowmanager.h"

#include "platform/x11/applicationdisplay.h"
#include "platform/x11/atomtable.h"
#include "platform/x11/properties.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// A client message to the root window: how a client asks the window manager
// to change a window's state or the desktop's.
bool sendRootMessage(const x11::ApplicationDisplay &display, xcb_window_t window, xcb_atom_t type,
                     const uint32_t (&data)[5])
{
    // The atom could not be resolved, so there is no message type to send.
    if (type == XCB_ATOM_NONE)
        return false;
    xcb_client_message_event_t event;
    // Clears the padding and unused fields too, as the whole struct goes to the server.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // The two masks are what a window manager selects on the root window, so the event reaches it.
    xcb_send_event(display.connection, 0, display.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // Without the flush the request could stay in xcb's buffer. True means sent, not granted.
    xcb_flush(display.connection);
    return true;
}

} // namespace

bool setWindowKeepAbove(quint64 windowId, bool above)
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display || windowId == 0)
        return false;
    const x11::AtomTable &atoms = *x11::applicationAtoms(display.connection);
    const xcb_atom_t state = atoms[x11::Atom::NetWmStateAbove];
    if (state == XCB_ATOM_NONE)
        return false;
    // _NET_WM_STATE: action (1 add, 0 remove), first property, second
    // property, source indication (1 an application).
    const uint32_t data[5] = {above ? 1u : 0u, state, 0, 1, 0};
    return sendRootMessage(display, xcb_window_t(windowId), atoms[x11::Atom::NetWmState], data);
}

bool windowScreenPosition(quint64 windowId, int *x, int *y)
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display || windowId == 0)
        return false;
    // Translates the window's own origin (0, 0) to root coordinates, which gives its corner on the
    // screen. This waits for the server; an unknown window yields no reply.
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        display.connection,
        xcb_translate_coordinates(display.connection, xcb_window_t(windowId), display.root, 0, 0), nullptr);
    if (!reply)
        return false;
    if (x)
        *x = reply->dst_x;
    if (y)
        *y = reply->dst_y;
    // xcb allocates replies with malloc and leaves them to the caller.
    free(reply);
    return true;
}

bool setShowingDesktop(bool on)
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display)
        return false;
    const x11::AtomTable &atoms = *x11::applicationAtoms(display.connection);
    const uint32_t data[5] = {on ? 1u : 0u, 0, 0, 0, 0};
    return sendRootMessage(display, display.root, atoms[x11::Atom::NetShowingDesktop], data);
}

bool isShowingDesktop()
{
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display)
        return false;
    const x11::AtomTable &atoms = *x11::applicationAtoms(display.connection);
    const xcb_atom_t showing = atoms[x11::Atom::NetShowingDesktop];
    if (showing == XCB_ATOM_NONE)
        return false;
    // One 32-bit value is enough. An absent property gives an empty list, which counts as not
    // shown.
    const QVector<uint32_t> values =
        x11::readProperty32(display.connection, display.root, showing, XCB_ATOM_CARDINAL, 1);
    return !values.isEmpty() && values.first() != 0;
}

} // namespace platform
