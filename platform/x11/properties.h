#pragma once

// Reading window properties: one request, and the values of its reply by
// format. Values longer than asked for are cut at `maxLength` 32-bit units.

#include "xcbreply.h"

#include <QByteArray>
#include <QVector>

namespace platform::x11 {

xcb_get_property_cookie_t requestProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint32_t maxLength = 1024);
XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t *connection, xcb_get_property_cookie_t cookie);

// The values of a format-32 reply (atoms, windows, cardinals); empty for a
// null reply or another format.
QVector<uint32_t> values32(const xcb_get_property_reply_t *reply);
// The bytes of a format-8 reply (strings); empty for a null reply or another format.
QByteArray values8(const xcb_get_property_reply_t *reply);

// One request and its answer.
QVector<uint32_t> readProperty32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, uint32_t maxLength = 1024);
QByteArray readProperty8(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                         uint32_t maxLength = 1024);

} // namespace platform::x11
