#pragma once

// A connection of our own to the X display that $DISPLAY names, with its
// root window and its atom table. Concerns that may be called from any
// thread, or before and after the Qt application exists (the desktop layer
// restores icons from exit and crash handlers), use one of these rather than
// the application's connection. Not thread-safe: the owner serialises use.

#include "atomtable.h"

#include <xcb/xcb.h>

namespace platform::x11 {

class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the connection when there is none or when the last one broke
    // (interning the atom table anew); false when no display can be opened.
    bool ensure();
    // Whether the last ensure() failed because the display could not be
    // opened at all (not merely because $DISPLAY is empty).
    bool displayFailed() const { return m_displayFailed; }

    xcb_connection_t *get() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(Atom a) const { return m_atoms[a]; }

    // Drops whatever arrived and nobody reads: events, and the errors of
    // requests sent without a check.
    void discardEvents();

private:
    void close();

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    AtomTable m_atoms;
    bool m_displayFailed = false;
};

} // namespace platform::x11
