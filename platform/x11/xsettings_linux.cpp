/*
 * Fetches the settings property from the window of the selection's owner, and separately picks one
 * string out of such data. The search walks the records from front to back, since a record's size
 * is known only once its type and lengths are read. The two halves share nothing but the byte
 * array, so the search needs no X server.
 */
#include "xsettings.h"

#include "connection.h"
#include "properties.h"

#include <QtEndian>

namespace platform::x11 {

namespace {

// Reads the fields of the settings data in the byte order its first byte
// names (0 least significant byte first, 1 most significant first).
class Cursor
{
public:
    Cursor(const QByteArray &data, bool bigEndian)
        : m_data(data)
        , m_big(bigEndian)
    {}

    bool skip(int n)
    {
        // Compares with what is left rather than adding n to m_pos, which could overflow.
        if (n < 0 || m_data.size() - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }
    bool card8(uchar *out)
    {
        if (m_data.size() - m_pos < 1)
            return false;
        *out = uchar(m_data.at(m_pos++));
        return true;
    }
    bool card16(quint16 *out)
    {
        if (m_data.size() - m_pos < 2)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
        *out = m_big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        m_pos += 2;
        return true;
    }
    bool card32(quint32 *out)
    {
        if (m_data.size() - m_pos < 4)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_data.constData() + m_pos);
        *out = m_big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        m_pos += 4;
        return true;
    }
    // `n` bytes, then the padding to a multiple of four.
    bool bytes(quint32 n, QByteArray *out)
    {
        // Compared as unsigned, so that a length of 0xFFFFFFFF does not become -1 and pass; after
        // this check n fits an int.
        if (quint32(m_data.size() - m_pos) < n)
            return false;
        *out = m_data.mid(m_pos, int(n));
        // For n = 5 three bytes of padding follow, for n = 8 none. Missing padding counts as a
        // failure even though the bytes themselves were there.
        return skip(int(n)) && skip(int((4 - n % 4) % 4));
    }

private:
    // Held by reference, so the data must outlive the cursor.
    const QByteArray &m_data;
    bool m_big;
    int m_pos = 0;
};

} // namespace

QString xsettingsString(const QByteArray &data, const QByteArray &name)
{
    if (data.size() < 12 || (data.at(0) != 0 && data.at(0) != 1))
        return QString();
    Cursor in(data, data.at(0) == 1);
    quint32 serial = 0;
    quint32 count = 0;
    if (!in.skip(4) || !in.card32(&serial) || !in.card32(&count))
        return QString();
    // A huge count from bad data does no harm to the loop's end: each record takes at least 8
    // bytes or fails.
    for (quint32 i = 0; i < count; ++i) {
        uchar type = 0;
        quint16 nameLength = 0;
        QByteArray settingName;
        quint32 lastChange = 0;
        if (!in.card8(&type) || !in.skip(1) || !in.card16(&nameLength) || !in.bytes(nameLength, &settingName)
            || !in.card32(&lastChange))
            return QString();
        switch (type) {
        case 0: { // integer
            quint32 value = 0;
            if (!in.card32(&value))
                return QString();
            break;
        }
        case 1: { // string
            quint32 length = 0;
            QByteArray value;
            if (!in.card32(&length) || !in.bytes(length, &value))
                return QString();
            // The value is read before the names are compared, because the cursor has to pass it
            // either way.
            if (settingName == name)
                return QString::fromUtf8(value);
            break;
        }
        case 2: // colour: four CARD16
            if (!in.skip(8))
                return QString();
            break;
        // The length of an unknown type is unknown too, so the next record cannot be found.
        default: return QString();
        }
    }
    return QString();
}

QByteArray readXSettings()
{
    Connection connection;
    if (!connection.ensure())
        return QByteArray();
    xcb_connection_t *c = connection.get();
    const xcb_atom_t selection = connection.atom(Atom::XSettingsS0);
    const xcb_atom_t property = connection.atom(Atom::XSettingsSettings);
    if (selection == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return QByteArray();
    // If the owner's window goes away before its property is read, the read fails and the result
    // is empty.
    const auto owner = reply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, selection));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return QByteArray();
    // The settings of a whole desktop stay far below 256 KiB.
    return readProperty8(c, owner->owner, property, property, 64 * 1024);
}

} // namespace platform::x11
