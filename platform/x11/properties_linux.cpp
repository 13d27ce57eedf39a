/*
 * Splits reading a property into sending and collecting, so that callers can send many requests
 * before they wait for the first answer; the read functions join both halves for one property. A
 * missing property arrives with format 0 and comes out as empty as a failed request.
 */
#include "properties.h"

namespace platform::x11 {

xcb_get_property_cookie_t requestProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, uint32_t maxLength)
{
    // The first 0 leaves the property in place, the second reads from its start. The default
    // maxLength of 1024 units allows 4096 bytes.
    return xcb_get_property(connection, 0, window, property, type, 0, maxLength);
}

XcbReply<xcb_get_property_reply_t> propertyReply(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    return reply(xcb_get_property_reply, connection, cookie);
}

QVector<uint32_t> values32(const xcb_get_property_reply_t *r)
{
    QVector<uint32_t> list;
    if (!r || r->format != 32)
        return list;
    auto *reply = const_cast<xcb_get_property_reply_t *>(r);
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    // The length is in bytes, so 12 bytes make 3 values.
    const int n = xcb_get_property_value_length(reply) / 4;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(v[i]);
    return list;
}

QByteArray values8(const xcb_get_property_reply_t *r)
{
    if (!r || r->format != 8)
        return QByteArray();
    auto *reply = const_cast<xcb_get_property_reply_t *>(r);
    // Copies the bytes, as the reply is freed with its owner.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

QVector<uint32_t> readProperty32(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type, uint32_t maxLength)
{
    const auto r = propertyReply(connection, requestProperty(connection, window, property, type, maxLength));
    return values32(r.get());
}

QByteArray readProperty8(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                         uint32_t maxLength)
{
    // When the property has another type than asked for, the server sends no value and the result
    // is empty.
    const auto r = propertyReply(connection, requestProperty(connection, window, property, type, maxLength));
    return values8(r.get());
}

} // namespace platform::x11
