/*
 * Opens, replaces and closes a private X connection. ensure() has to succeed before the getters
 * are of use, and it may replace a broken connection, so a pointer kept from get() can go stale.
 */
#include "connection.h"

#include "xcbreply.h"

#include <QtGlobal>

namespace platform::x11 {

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    if (m_conn)
        xcb_disconnect(m_conn);
    m_conn = nullptr;
    m_root = 0;
    m_atoms.clear();
}

bool Connection::ensure()
{
    if (m_conn && !xcb_connection_has_error(m_conn))
        return true;
    close();
    m_displayFailed = false;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // On failure xcb_connect still returns an object, which has to be disconnected to be
        // freed.
        if (c)
            xcb_disconnect(c);
        m_displayFailed = true;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // For a display such as :0.1 screenNumber is 1, so one step is made.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        m_displayFailed = true;
        return false;
    }
    m_conn = c;
    m_root = it.data->root;
    m_atoms.intern(m_conn);
    return true;
}

void Connection::discardEvents()
{
    if (!m_conn)
        return;
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_conn)}) {}
}

} // namespace platform::x11
