// The desktop environment's wallpaper settings as the Linux readers find
// them: pcmanfm's and pcmanfm-qt's files, GSettings (a schema and a key
// file of the test's own), which reader $XDG_CURRENT_DESKTOP picks, and the
// layout words of every reader.
#include "platform/wallpapersource.h"

#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using platform::DesktopWallpaper;
using platform::WallpaperLayout;

// Gives each test a settings environment of its own by changing process variables through set(),
// which logs the old values for TearDown to put back. Tests first write files and set the desktop
// hint, then ask wallpaperSource() afresh.
class WallpaperSourceLinux : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Read, not set: write() puts its files under whatever folder the variable names at this
        // point, with m_dir already constructed.
        m_config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // The system's own configuration (an installed pcmanfm's) stays out.
        set("XDG_CONFIG_DIRS", m_dir.scratchPath() + QStringLiteral("/etc-xdg"));
        set("XDG_CURRENT_DESKTOP", QString());
        // No session bus: xfconf is not asked.
        set("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/norvo-test-bus"));
        set("GSETTINGS_BACKEND", QString());
    }
    void TearDown() override
    {
        // Newest first, because a variable may be logged more than once. XDG_CURRENT_DESKTOP is
        // logged with its original value in SetUp and again when a test picks a desktop; going
        // forwards would end on the fixture's value instead of the original.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            // A null value marks a variable that was not set before. It is removed again, since a
            // variable set to an empty string is not the same as an absent one.
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }

    // Tests should change variables through this method only, as a direct qputenv would leak into
    // later tests. A null QString removes the variable, while an empty but non-null one sets it to
    // an empty string.
    void set(const char *name, const QString &value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    void write(const QString &relative, const QByteArray &text)
    {
        // A failed assertion leaves only this helper; the test that called it runs on and is
        // marked as failed.
        ASSERT_TRUE(m_dir.writeFile(m_config + QLatin1Char('/') + relative, text));
    }

    testsupport::TempInstallDir m_dir;
    QString m_config;
    // One name and old value per set() call, in call order, repeats included.
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

TEST_F(WallpaperSourceLinux, NoEnvironmentSettingsGiveNothing)
{
    // With no hint and no settings files the result equals a default-constructed DesktopWallpaper.
    EXPECT_EQ(platform::wallpaperSource().desktopWallpaper(), DesktopWallpaper());
}

TEST_F(WallpaperSourceLinux, PcmanfmsDesktopFileIsReadWithOrWithoutAHint)
{
    // Only the [*] group counts: the path in [other] must not replace the first one. The space in
    // the file name has to survive as well.
    write(QStringLiteral("pcmanfm/default/desktop-items-0.conf"),
          "[*]\nwallpaper_mode=center\nwallpaper_common=1\nwallpaper=/usr/share/wall one.png\n"
          "desktop_bg=#204020\n\n[other]\nwallpaper=/elsewhere.png\n");
    DesktopWallpaper w = platform::wallpaperSource().desktopWallpaper();
    EXPECT_EQ(w.source, QStringLiteral("pcmanfm"));
    EXPECT_EQ(w.imagePath, QStringLiteral("/usr/share/wall one.png"));
    EXPECT_EQ(w.layout, WallpaperLayout::Centre);
    EXPECT_EQ(w.colour, QColor(0x20, 0x40, 0x20));

    // LXDE's own profile comes first under an LXDE session.
    write(QStringLiteral("pcmanfm/LXDE/desktop-items-0.conf"),
          "[*]\nwallpaper_mode=screen\nwallpaper=/lxde.jpg\n");
    set("XDG_CURRENT_DESKTOP", QStringLiteral("LXDE"));
    // Both files exist by now, so this shows which one wins. The LXDE file names no colour, and
    // the invalid colour proves that values are not filled in from the default profile.
    w = platform::wallpaperSource().desktopWallpaper();
    EXPECT_EQ(w.imagePath, QStringLiteral("/lxde.jpg"));
    EXPECT_EQ(w.layout, WallpaperLayout::Span);
    EXPECT_FALSE(w.colour.isValid());
}

TEST_F(WallpaperSourceLinux, PcmanfmQtsSettingsFileUnderLxqt)
{
    write(QStringLiteral("pcmanfm-qt/lxqt/settings.conf"),
          "[Desktop]\nWallpaper=/home/u/pic.jpg\nWallpaperMode=zoom\nBgColor=#000080\n");
    set("XDG_CURRENT_DESKTOP", QStringLiteral("LXQt"));
    const DesktopWallpaper w = platform::wallpaperSource().desktopWallpaper();
    EXPECT_EQ(w.source, QStringLiteral("pcmanfm-qt"));
    EXPECT_EQ(w.imagePath, QStringLiteral("/home/u/pic.jpg"));
    // "zoom" covers the whole screen and so maps to Fill, not to Fit.
    EXPECT_EQ(w.layout, WallpaperLayout::Fill);
    EXPECT_EQ(w.colour, QColor(0, 0, 0x80));
}

// GNOME and MATE share one test because GIO loads schemas and key file only once: both desktops'
// data must be in place before the first wallpaperSource() call that reaches GSettings. After that
// only the desktop hint changes.
TEST_F(WallpaperSourceLinux, GSettingsDesktopsReadTheirSchemas)
{
    // A schema folder and a settings key file of the test's own: GIO reads
    // both once, at its first use in the process.
    const QString schemas = m_dir.scratchPath() + QStringLiteral("/schemas");
    QDir().mkpath(schemas);
    // The nicks in the enum are the strings that picture-options may hold, and GIO rejects others.
    // The defaults matter too, as they are what a reader gets for a key the key file leaves out.
    ASSERT_TRUE(m_dir.writeFile(schemas + QStringLiteral("/test.gschema.xml"), R"(<schemalist>
  <enum id="test.options">
    <value nick="none" value="0"/><value nick="wallpaper" value="1"/><value nick="centered" value="2"/>
    <value nick="scaled" value="3"/><value nick="stretched" value="4"/><value nick="zoom" value="5"/>
    <value nick="spanned" value="6"/>
  </enum>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
    <key name="picture-uri-dark" type="s"><default>''</default></key>
    <key name="picture-options" enum="test.options"><default>'zoom'</default></key>
    <key name="primary-color" type="s"><default>'#000000'</default></key>
  </schema>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="color-scheme" type="s"><default>'default'</default></key>
  </schema>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="s"><default>''</default></key>
    <key name="picture-options" enum="test.options"><default>'zoom'</default></key>
    <key name="primary-color" type="s"><default>'#000000'</default></key>
  </schema>
</schemalist>
)"));
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    if (compiler.isEmpty())
        GTEST_SKIP() << "glib-compile-schemas is not installed";
    // The compiler writes its binary result into the same folder, and GIO loads that instead of
    // the XML. Hence this step comes before GSETTINGS_SCHEMA_DIR is of use.
    ASSERT_EQ(QProcess::execute(compiler, {schemas}), 0);
    set("GSETTINGS_SCHEMA_DIR", schemas);
    set("GSETTINGS_BACKEND", QStringLiteral("keyfile"));
    // This is where GIO's key file backend looks under the configuration folder. Groups are the
    // schema paths without their outer slashes, and values are in GVariant text form, so strings
    // carry their own quotes.
    write(QStringLiteral("glib-2.0/settings/keyfile"),
          "[org/gnome/desktop/background]\n"
          "picture-uri='file:///usr/share/backgrounds/light%20one.jpg'\n"
          "picture-uri-dark='file:///usr/share/backgrounds/dark.jpg'\n"
          "picture-options='spanned'\nprimary-color='#102030'\n\n"
          "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n\n"
          "[org/mate/desktop/background]\npicture-filename='/usr/share/mate.png'\npicture-options='wallpaper'\n");

    set("XDG_CURRENT_DESKTOP", QStringLiteral("ubuntu:GNOME"));
    // The hint is a colon-separated list, and GNOME is found although it comes second.
    DesktopWallpaper w = platform::wallpaperSource().desktopWallpaper();
    EXPECT_EQ(w.source, QStringLiteral("gnome"));
    EXPECT_EQ(w.imagePath, QStringLiteral("/usr/share/backgrounds/dark.jpg"))
        << "the dark picture under a dark scheme";
    EXPECT_EQ(w.layout, WallpaperLayout::Span);
    EXPECT_EQ(w.colour, QColor(0x10, 0x20, 0x30));

    set("XDG_CURRENT_DESKTOP", QStringLiteral("MATE"));
    w = platform::wallpaperSource().desktopWallpaper();
    EXPECT_EQ(w.source, QStringLiteral("mate"));
    EXPECT_EQ(w.imagePath, QStringLiteral("/usr/share/mate.png"));
    EXPECT_EQ(w.layout, WallpaperLayout::Tile);
    // The key file sets no colour for MATE, so this is the schema's default #000000: a valid
    // black, unlike the invalid colour of a pcmanfm file without one.
    EXPECT_EQ(w.colour, QColor(Qt::black));

    // Without a hint GSettings is read where it has a store (here the key
    // file backend), after the pcmanfm files.
    set("XDG_CURRENT_DESKTOP", QString());
    // Both GNOME and MATE have settings stored at this point, and GNOME's are the ones taken.
    EXPECT_EQ(platform::wallpaperSource().desktopWallpaper().source, QStringLiteral("gnome"));
    // Adding this file is the only change between the two checks, so it alone moves the choice
    // from gnome to pcmanfm.
    write(QStringLiteral("pcmanfm/default/desktop-items-0.conf"), "[*]\nwallpaper=/p.png\n");
    EXPECT_EQ(platform::wallpaperSource().desktopWallpaper().source, QStringLiteral("pcmanfm"));
}

TEST(WallpaperLayoutNames, EveryReadersWordsAreKnown)
{
    // Besides each desktop's own spelling, the table has "Fill" with a capital and " span " with
    // blanks around it, so case and outer spaces must be ignored.
    const struct
    {
        const char *word;
        WallpaperLayout layout;
    } words[] = {
        {"zoom", WallpaperLayout::Fill},        {"crop", WallpaperLayout::Fill},
        {"Fill", WallpaperLayout::Fill},        {"scaled", WallpaperLayout::Fit},
        {"fit", WallpaperLayout::Fit},          {"stretched", WallpaperLayout::Stretch},
        {"stretch", WallpaperLayout::Stretch},  {"centered", WallpaperLayout::Centre},
        {"center", WallpaperLayout::Centre},    {"centre", WallpaperLayout::Centre},
        {"wallpaper", WallpaperLayout::Tile},   {"tile", WallpaperLayout::Tile},
        {"spanned", WallpaperLayout::Span},     {"screen", WallpaperLayout::Span},
        {" span ", WallpaperLayout::Span},      {"none", WallpaperLayout::ColourOnly},
        {"color", WallpaperLayout::ColourOnly},
    };
    for (const auto &w : words) {
        // Starts as false so that the check below passes only if the call sets it to true.
        bool ok = false;
        EXPECT_EQ(platform::wallpaperLayoutFromName(QString::fromLatin1(w.word), &ok), w.layout) << w.word;
        EXPECT_TRUE(ok) << w.word;
    }
    // Starts as true, so the call must clear it. Fill is returned for unknown and null names
    // alike, which means only ok tells "sideways" apart from a real "zoom".
    bool ok = true;
    EXPECT_EQ(platform::wallpaperLayoutFromName(QStringLiteral("sideways"), &ok), WallpaperLayout::Fill);
    EXPECT_FALSE(ok);
    EXPECT_EQ(platform::wallpaperLayoutFromName(QString(), &ok), WallpaperLayout::Fill);
    EXPECT_FALSE(ok);
}

} // namespace
