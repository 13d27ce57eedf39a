/*
 * Lends out the X connection that Qt already holds and looks up selection owners over it. The
 * lookup takes its atom from a cached table, so the first call on a connection also interns the
 * whole table.
 */
#include "applicationdisplay.h"

#include "xcbreply.h"

#include <QGuiApplication>
#include <QX11Info>

namespace platform::x11 {

ApplicationDisplay applicationDisplay()
{
    ApplicationDisplay d;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QX11Info::isPlatformX11())
        return d;
    xcb_connection_t *c = QX11Info::connection();
    if (!c || xcb_connection_has_error(c))
        return d;
    d.connection = c;
    d.root = QX11Info::appRootWindow();
    return d;
}

const AtomTable *applicationAtoms(xcb_connection_t *connection)
{
    static xcb_connection_t *s_connection = nullptr;
    static AtomTable s_atoms;
    // The table serves one connection at a time: alternating between two would refill it at every
    // switch, and pointers returned earlier then show the new connection's atoms.
    if (s_connection != connection) {
        s_atoms.clear();
        s_atoms.intern(connection);
        s_connection = connection;
    }
    return &s_atoms;
}

bool selectionHasOwner(const ApplicationDisplay &display, Atom selection)
{
    if (!display)
        return false;
    const xcb_atom_t atom = (*applicationAtoms(display.connection))[selection];
    if (atom == XCB_ATOM_NONE)
        return false;
    const auto owner = reply(xcb_get_selection_owner_reply, display.connection,
                             xcb_get_selection_owner(display.connection, atom));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace platform::x11
