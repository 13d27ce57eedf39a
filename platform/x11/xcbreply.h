#pragma once

// Ownership of what libxcb hands out. Replies, errors and the key-code lists
// of xcb-keysyms are malloc'ed blocks that the receiver must free: an
// XcbReply holds one and frees it when it goes. reply() waits for the answer
// to a request and always takes its error too, so that a failed request
// never leaves an error in the connection's event queue (which nobody reads
// on a connection of our own, and which Qt would log on the application's).

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::x11 {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

template<typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;
using XcbError = XcbReply<xcb_generic_error_t>;

// The answer to `cookie` through the request's reply function
// (xcb_get_geometry_reply, ...); null when the request failed, and then
// *error holds the server's error when asked for.
template<typename R, typename C>
XcbReply<R> reply(R *(*fetch)(xcb_connection_t *, C, xcb_generic_error_t **), xcb_connection_t *connection,
                  C cookie, XcbError *error = nullptr)
{
    xcb_generic_error_t *e = nullptr;
    XcbReply<R> r(fetch(connection, cookie, &e));
    XcbError held(e);
    if (error)
        *error = std::move(held);
    return r;
}

// Waits for a checked request (one made with a *_checked function); true
// when the server carried it out.
inline bool succeeded(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    return !XcbError(xcb_request_check(connection, cookie));
}

// A round trip: every request sent before has been handled by the server
// once this returns.
inline void roundTrip(xcb_connection_t *connection)
{
    reply(xcb_get_input_focus_reply, connection, xcb_get_input_focus(connection));
}

} // namespace platform::x11
