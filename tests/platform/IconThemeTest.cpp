// The desktop's icon theme: the XSETTINGS data as settings daemons publish
// it (parsed from bytes, and read from a manager window on an X server of the
// test's own), Xfce's channel file, and GSettings for the desktop that
// XDG_CURRENT_DESKTOP names.
#include "platform/fileicons.h"
#include "platform/icontheme_p.h"
#include "platform/x11/xsettings.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {

// XSETTINGS data as a settings daemon writes it, in either byte order.
class XSettingsData
{
public:
    // The byte order goes into the first byte of the data and governs every number written after
    // it.
    explicit XSettingsData(bool bigEndian)
        : m_big(bigEndian)
    {}

    // Parts are appended in the order in which they are read: type, name and serial from head(),
    // then the value, here four bytes.
    void integer(const QByteArray &name, qint32 value) { head(0, name), card32(quint32(value)), ++m_count; }
    void string(const QByteArray &name, const QByteArray &value)
    {
        head(1, name);
        // The length is that of the text without its padding, so a reader has to round it up to
        // find the next setting.
        card32(quint32(value.size()));
        padded(value);
        ++m_count;
    }
    // A colour value is eight bytes without a length of its own. Its content is irrelevant; it is
    // there so that a reader has to skip it by type.
    void colour(const QByteArray &name) { head(2, name), m_body += QByteArray(8, '\x7f'), ++m_count; }

    // Builds the 12-byte header (byte order, three unused bytes, serial, number of settings) and
    // appends the settings. The count is known only after all of them were added, so the header is
    // made last.
    QByteArray bytes() const
    {
        QByteArray out(1, m_big ? '\1' : '\0');
        out += QByteArray(3, '\0');
        out += number(7);
        out += number(m_count);
        return out + m_body;
    }

private:
    QByteArray number(quint32 v) const
    {
        uchar b[4];
        if (m_big)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        return QByteArray(reinterpret_cast<const char *>(b), 4);
    }
    void card32(quint32 v) { m_body += number(v); }
    // Starts a setting: type, one unused byte, the name's length in two bytes, the padded name and
    // the serial. The length again excludes the padding.
    void head(char type, const QByteArray &name)
    {
        m_body += type;
        m_body += '\0';
        uchar b[2];
        if (m_big)
            qToBigEndian(quint16(name.size()), b);
        else
            qToLittleEndian(quint16(name.size()), b);
        m_body += QByteArray(reinterpret_cast<const char *>(b), 2);
        padded(name);
        card32(3); // serial of the last change
    }
    // Fills up to a multiple of four. The 17 bytes of Net/IconThemeName get (4 - 1) % 4 = 3 zeros;
    // the 12 of Adwaita-dark get none, because the outer % 4 turns 4 into 0.
    void padded(const QByteArray &s) { m_body += s + QByteArray((4 - s.size() % 4) % 4, '\0'); }

    bool m_big;
    quint32 m_count = 0;
    QByteArray m_body;
};

// The icon theme comes last, so finding it means stepping correctly over an integer, a colour and
// another string. The shortened data in the test below relies on this position too.
QByteArray desktopSettings(bool bigEndian)
{
    XSettingsData d(bigEndian);
    d.integer("Net/DoubleClickTime", 400);
    d.colour("Gtk/Color");
    d.string("Net/ThemeName", "Adwaita-dark");
    d.string("Net/IconThemeName", "Papirus");
    return d.bytes();
}

TEST(IconTheme, XSettingsDataInBothByteOrders)
{
    const QByteArray little = desktopSettings(false);
    const QByteArray big = desktopSettings(true);
    XSettingsData noTheme(false);
    noTheme.string("Net/ThemeName", "Adwaita");
    XSettingsData wrongType(false);
    wrongType.integer("Net/IconThemeName", 1);
    QByteArray lying = little;
    // Byte 8 is the lowest byte of the little-endian count, so 4 becomes 0x50 = 80 while the
    // settings stay as they are.
    lying[8] = '\x50'; // claims 80 settings
    QByteArray longValue = little;
    // Papirus takes 8 bytes with its padding; four are left, although the length before them still
    // says 7.
    longValue.chop(4);
    struct Case
    {
        const char *what;
        QByteArray data;
        QString theme;
    };
    const Case cases[] = {
        {"least significant byte first", little, "Papirus"},
        {"most significant byte first", big, "Papirus"},
        {"no such setting", noTheme.bytes(), ""},
        {"an integer of that name", wrongType.bytes(), ""},
        {"more settings claimed than there are", lying, "Papirus"},
        {"the value cut short", longValue, ""},
        {"the header only", little.left(12), ""},
        {"shorter than the header", little.left(7), ""},
        {"an unknown byte order", QByteArray(1, '\2') + little.mid(1), ""},
        {"nothing", QByteArray(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::x11::xsettingsString(c.data, "Net/IconThemeName"), c.theme);
    }
    // A setting from the middle of the data is found as well, not just the last one.
    EXPECT_EQ(platform::x11::xsettingsString(big, "Net/ThemeName"), QStringLiteral("Adwaita-dark"));
}

TEST(IconTheme, XfceChannelFile)
{
    testsupport::TempInstallDir dir;
    const QString file = dir.scratchPath() + QStringLiteral("/xsettings.xml");
    QDir().mkpath(dir.scratchPath());
    struct Case
    {
        const char *what;
        QByteArray xml;
        QString theme;
    };
    const Case cases[] = {
        {"the channel as xfsettingsd keeps it",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"xsettings\" version=\"1.0\">\n"
         "  <property name=\"Net\" type=\"empty\">\n    <property name=\"ThemeName\" type=\"string\" "
         "value=\"Greybird\"/>\n"
         "    <property name=\"IconThemeName\" type=\"string\" value=\"elementary-xfce\"/>\n  "
         "</property>\n</channel>\n",
         "elementary-xfce"},
        {"another group's IconThemeName",
         "<channel name=\"xsettings\"><property name=\"Gtk\" type=\"empty\">"
         "<property name=\"IconThemeName\" type=\"string\" value=\"wrong\"/></property></channel>",
         ""},
        {"broken XML", "<channel name=\"xsettings\"><property name=\"Net\"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(file);
        // The same file is reused for each case; Truncate keeps the remains of a longer
        // predecessor out of a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.xml);
        f.close();
        EXPECT_EQ(platform::iconinternal::xfconfIconThemeName(file), c.theme);
    }
    // A file that does not exist gives an empty name, the same result as broken XML.
    EXPECT_EQ(platform::iconinternal::xfconfIconThemeName(dir.scratchPath() + QStringLiteral("/none.xml")),
              QString());
}

// An X server of the test's own, so that the settings manager it plays is
// seen by no other test.
class PrivateXServer
{
public:
    // Leaves the display name empty at each early return, which the test takes as its sign to
    // skip.
    PrivateXServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // With -displayfd 1 the server picks a free display number itself and writes it to its
        // standard output once it is ready, so no number has to be guessed and no pause is needed.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("64x64x24")});
        if (!m_server.waitForStarted(5000))
            return;
        // Output may arrive in pieces, so reading waits for a whole line; part of a number would
        // name another display.
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(10000))
                return;
        }
        m_display = ":" + m_server.readLine().trimmed();
    }
    ~PrivateXServer()
    {
        // Waits after asking the server to end, so that the process object is not destroyed while
        // its child still runs.
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QByteArray display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    // Waits for the server's answer; the 0 asks it to create the atom if it does not exist yet. On
    // failure the reply is null, which gives XCB_ATOM_NONE and is harmless to free().
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
}

TEST(IconTheme, TheSettingsManagersThemeComesFirst)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::TempInstallDir dir;
    // Kept so that the end of the test can put it back; the environment is shared by all tests of
    // this process.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display());
    // A gtk-3.0 setting of another session stays behind the live one.
    const QString gtk =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0");
    QDir().mkpath(gtk);
    QFile settings(gtk + QStringLiteral("/settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\ngtk-icon-theme-name=FromGtkFile\n");
    settings.close();
    // Cleared before each lookup in this test, so that the name is determined anew and not taken
    // from the previous state.
    platform::clearIconCache();
    EXPECT_EQ(platform::iconThemeName(), QStringLiteral("FromGtkFile")) << "no settings manager runs yet";

    // The test plays the settings manager over its own connection, whose end later takes the
    // window and the selection with it.
    xcb_connection_t *c = xcb_connect(server.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The window is never mapped. It only has to exist, to carry the property and to own the
    // selection.
    const xcb_window_t manager = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, manager, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = intern(c, "_XSETTINGS_SETTINGS");
    const QByteArray data = desktopSettings(false);
    // The property's type has the same name as the property itself. Format 8 means that the length
    // is counted in bytes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, manager, property, property, 8, uint32_t(data.size()),
                        data.constData());
    // The selection is claimed after the property is set, so whoever finds the owner also finds
    // the data. The 0 in the name is the screen number, the only screen this server was started
    // with.
    xcb_set_selection_owner(c, manager, intern(c, "_XSETTINGS_S0"), XCB_CURRENT_TIME);
    // The reply itself is discarded. Waiting for it ensures that the server has handled all the
    // requests above before the lookup asks over a different connection.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    platform::clearIconCache();
    EXPECT_EQ(platform::iconThemeName(), QStringLiteral("Papirus"));
    // Closing the connection destroys the window and frees the selection, so the lookup has to
    // fall back to the file.
    xcb_disconnect(c);
    platform::clearIconCache();
    EXPECT_EQ(platform::iconThemeName(), QStringLiteral("FromGtkFile")) << "the manager has gone";
    qputenv("DISPLAY", display);
}

TEST(IconTheme, TheRunningDesktopsOwnSetting)
{
    testsupport::TempInstallDir dir;
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray backend = qgetenv("GSETTINGS_BACKEND");
    qunsetenv("DISPLAY"); // no settings manager answers
    // Makes GSettings read the keyfile written below instead of the user's settings database.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config + QStringLiteral("/glib-2.0/settings"));
    QFile keyfile(config + QStringLiteral("/glib-2.0/settings/keyfile"));
    ASSERT_TRUE(keyfile.open(QIODevice::WriteOnly));
    // Groups are settings paths, not schema names: MATE's schema org.mate.interface lives at
    // org/mate/desktop/interface. Values are in GVariant text form, hence the inner quotes.
    keyfile.write("[org/mate/desktop/interface]\nicon-theme='menta-blue'\n\n"
                  "[org/cinnamon/desktop/interface]\nicon-theme='Mint-Y'\n\n"
                  "[org/gnome/desktop/interface]\nicon-theme='Yaru'\n");
    keyfile.close();
    const QString xfce = config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
    QDir().mkpath(xfce);
    QFile channel(xfce + QStringLiteral("/xsettings.xml"));
    ASSERT_TRUE(channel.open(QIODevice::WriteOnly));
    // All four desktops have a setting at the same time, each with a different theme, so a case
    // passes only if the right source was chosen.
    channel.write("<channel name=\"xsettings\"><property name=\"Net\" type=\"empty\">"
                  "<property name=\"IconThemeName\" type=\"string\" value=\"Rodent\"/></property></channel>");
    channel.close();
    struct Case
    {
        const char *desktop;
        QString theme;
        const char *schema; // needed for the case; skipped without it
    };
    // ubuntu:GNOME is a list separated by colons in which the second name has to be recognised.
    // LXQt matches none of the prepared settings and must give an empty name rather than borrow
    // one of them.
    const Case cases[] = {
        {"MATE", "menta-blue", "org.mate.interface"},
        {"X-Cinnamon", "Mint-Y", "org.cinnamon.desktop.interface"},
        {"ubuntu:GNOME", "Yaru", "org.gnome.desktop.interface"},
        {"XFCE", "Rodent", nullptr},
        {"LXQt", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.desktop);
        // GSettings needs the schema to be installed, so a desktop whose schema file is absent is
        // passed over. Cases with a null schema are always run.
        if (c.schema
            && !QFileInfo::exists(
                QStringLiteral("/usr/share/glib-2.0/schemas/%1.gschema.xml").arg(QString::fromLatin1(c.schema))))
            continue;
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        EXPECT_EQ(platform::iconinternal::desktopIconThemeName(), c.theme);
    }
    // Puts back all three variables for the tests that follow in this process.
    qputenv("DISPLAY", display);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    qputenv("GSETTINGS_BACKEND", backend);
}

} // namespace
