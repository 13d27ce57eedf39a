#pragma once

// The test as the window manager: it redirects the root window's structure
// requests (which only one client may do) and reads the client messages a
// program sends to the root, such as _NET_WM_STATE changes.

#include "tests/support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace testsupport {

struct RootMessage
{
    xcb_window_t window = 0;
    xcb_atom_t type = XCB_ATOM_NONE;
    uint32_t data[5] = {};
};

class WindowManagerScope
{
public:
    explicit WindowManagerScope(testsupport::X11TestClient &client)
        : m_client(client)
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        const xcb_void_cookie_t c =
            xcb_change_window_attributes_checked(client.connection(), client.root(), XCB_CW_EVENT_MASK, &mask);
        m_ok = xcb_request_check(client.connection(), c) == nullptr;
    }
    ~WindowManagerScope()
    {
        const uint32_t none = 0;
        xcb_change_window_attributes(m_client.connection(), m_client.root(), XCB_CW_EVENT_MASK, &none);
        xcb_flush(m_client.connection());
    }
    bool isValid() const { return m_ok; }

    // The next client message of `type` (about `property`, from an
    // application, when `property` is not 0) that reaches the root within
    // 2 s; Qt's own state messages about its windows (source 0) pass by.
    bool next(RootMessage *out, xcb_atom_t type, xcb_atom_t property = 0)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> e(xcb_poll_for_event(m_client.connection()),
                                                                    &free);
            if (!e) {
                QCoreApplication::processEvents();
                continue;
            }
            if ((e->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e.get());
            if (m->type != type || (property != 0 && (m->data.data32[1] != property || m->data.data32[3] != 1)))
                continue;
            out->window = m->window;
            out->type = m->type;
            std::copy(m->data.data32, m->data.data32 + 5, out->data);
            return true;
        }
        return false;
    }

private:
    testsupport::X11TestClient &m_client;
    bool m_ok = false;
};

} // namespace testsupport
