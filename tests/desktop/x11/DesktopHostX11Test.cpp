// The desktop host on a real X server: the desktop layer below other
// windows, its picture on the screen, pinned above them shaped to its cards
// with the wallpaper kept below, and over a desktop whose icons and
// wallpaper are one window.
#include "cards/views/QDialogSkinBase.h"
#include "desktop/QDesktopWallpaperWindow.h"
#include "desktop/QDialogDesktopManager.h"
#include "desktop/WallpaperSource.h"
#include "desktop/WallpaperSource_p.h"

#include "core/QSettingManager.h"
#include "tests/support/TempInstallDir.h"
#include "tests/support/x11/DesktopPlayer.h"
#include "tests/support/x11/X11TestClient.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include <gtest/gtest.h>

#include <memory>

using testsupport::DesktopPlayer;
using testsupport::X11TestClient;

namespace {

// Each surface has its own flat colour, so a single pixel read from the screen tells which window
// is on top at that point.
const uint32_t kWallpaper = 0xD02020; // the chosen picture
const uint32_t kCard = 0x20C040;
const uint32_t kOther = 0x3050F0; // another program's window
const uint32_t kRootBackground = 0x00A0A0;

// A card that paints itself in one colour.
class ColourCard : public QDialogSkinBase
{
public:
    ColourCard()
        : QDialogSkinBase(QSettingManager::desktopCacheDir() + QStringLiteral("desktop_colour.ini"), nullptr)
    {}

protected:
    // Left empty so that nothing but the flat fill in paintEvent colours the card.
    void applySkinColors(int, bool) override {}
    // QColor built from a QRgb ignores the alpha byte, so 0x20C040 still paints fully opaque.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(QRgb(kCard))); }
};

class X11DesktopHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(x.isValid());
        ASSERT_TRUE(m_dir.isValid());
        // The settings singleton is dropped first, so the flag below is set on a fresh instance
        // and not on one used by an earlier test.
        QSettingManager::resetInstanceForTests();
        QSettingManager::instance()->setDesktopManagerEnabled(true);
        // The fallbacks are replaced for the test and put back in TearDown, so the expected
        // wallpaper colour can only come from the picture host() chooses or from the root pixmap a
        // test publishes.
        setWallpaperFallbacksForTests({}, QString());
        m_picture = m_dir.scratchPath() + QStringLiteral("/wallpaper.png");
        // The picture is one flat colour, so scaling it to the screen leaves every pixel the same
        // and the tests may probe anywhere.
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(QColor(QRgb(kWallpaper)));
        ASSERT_TRUE(image.save(m_picture));
    }
    void TearDown() override
    {
        // The host goes first, while the settings and wallpaper choice it was running with are
        // still in place.
        m_host.reset();
        // Deleting a property that was not set does nothing in X, so this also suits the tests
        // that publish no root pixmap. The sync makes sure the request has reached the server
        // before the next test begins.
        xcb_delete_property(x.connection(), x.root(), x.atom("_XROOTPMAP_ID"));
        x.sync();
        restoreWallpaperFallbacksForTests();
        // The choice outlives the host object. Without this reset, a later host(false) would start
        // with this test's picture.
        setWallpaperChoice({});
        QSettingManager::resetInstanceForTests();
    }

    // Builds a host, attaches it and strips its cards. The fixture owns the result, so the
    // reference holds until TearDown or another call of host(). Pass false to leave the wallpaper
    // to what the desktop publishes.
    QDialogDesktopManager &host(bool choosePicture = true)
    {
        m_host = std::make_unique<QDialogDesktopManager>();
        if (choosePicture)
            setWallpaperChoice({m_picture, QStringLiteral("fill"), QString()});
        m_host->attachToDesktop();
        // The tests place cards of their own: the partition cards of the
        // first attach go.
        for (QDialogSkinBase *card : m_host->cards()) {
            // The card leaves the host before it is deleted, so the host is not left holding a
            // dangling pointer.
            m_host->removeCard(card);
            delete card;
        }
        return *m_host;
    }

    // Waits until the screen shows `pixel` at `point`.
    ::testing::AssertionResult shows(const QPoint &point, uint32_t pixel)
    {
        uint32_t seen = 0;
        // The host lives in this process and can paint only while events are handled. Waiting with
        // qWaitFor keeps the event loop running, where a plain sleep would stall the very picture
        // being waited for.
        if (QTest::qWaitFor(
                [&] {
                    // Kept outside the lambda so that the failure message can name the last colour
                    // read.
                    seen = x.pixelAt(point);
                    return seen == pixel;
                },
                10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen shows " << std::hex << seen << " instead of " << pixel
                                             << " at " << std::dec << point.x() << "," << point.y();
    }

    // The host's place in the stacking order relative to `other` (through
    // the frames a window manager puts either in).
    bool hostBelow(xcb_window_t other)
    {
        // Both windows are looked up in one snapshot that runs from bottom to top: with the host's
        // top level at index 0 and the other's at 3, the host is below.
        const QVector<xcb_window_t> stack = x.stackingOrder();
        return stack.indexOf(x.topLevelOf(xcb_window_t(m_host->winId()))) < stack.indexOf(x.topLevelOf(other));
    }

    X11TestClient x;
    testsupport::TempInstallDir m_dir;
    QString m_picture;
    std::unique_ptr<QDialogDesktopManager> m_host;
};

// The other window is mapped before the host exists. X puts a new window on top of its siblings,
// so the host must lower itself to pass the stacking check.
TEST_F(X11DesktopHost, OnABareServerTheHostIsTheDesktopBelowOtherWindows)
{
    const xcb_window_t other = x.createWindow(QRect(400, 300, 200, 150), kOther);
    x.map(other);
    QDialogDesktopManager &h = host();
    ASSERT_TRUE(h.isAttached());
    const xcb_window_t w = xcb_window_t(h.winId());
    EXPECT_EQ(x.mapState(w), XCB_MAP_STATE_VIEWABLE);
    EXPECT_EQ(x.atomNames(w, "_NET_WM_WINDOW_TYPE"), QList<QByteArray>{"_NET_WM_WINDOW_TYPE_DESKTOP"});
    // The type must match exactly, but the states are only checked for being present, so further
    // states do not fail the test.
    const QList<QByteArray> states = x.atomNames(w, "_NET_WM_STATE");
    for (const char *state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR"})
        EXPECT_TRUE(states.contains(state)) << state;
    EXPECT_TRUE(hostBelow(other));
    EXPECT_EQ(h.geometry(), QGuiApplication::primaryScreen()->geometry());
    // The other window covers x 400 to 599 and y 300 to 449, so (10,10) lies outside it and
    // (450,350) inside.
    EXPECT_TRUE(shows(QPoint(10, 10), kWallpaper));
    EXPECT_TRUE(shows(QPoint(450, 350), kOther));

    // Switched off: gone from the screen.
    h.setManagerEnabled(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (x.mapState(w)) == (XCB_MAP_STATE_UNMAPPED); }, 5000));
}

TEST_F(X11DesktopHost, PinnedTheCardsLieAboveOtherWindowsAndTheRestStaysUsable)
{
    // An ordinary program's window, which a window manager stacks.
    const xcb_window_t other = x.createManagedWindow(QRect(150, 120, 400, 300), kOther);
    ASSERT_TRUE(x.mapAndWait(other));
    QDialogDesktopManager &h = host();
    auto *card = new ColourCard;
    h.addCard(card);
    card->setGeometry(100, 100, 200, 150);
    card->show();
    // This id is used again after pinning and unpinning, so the test also requires the host to
    // keep the same native window throughout.
    const xcb_window_t w = xcb_window_t(h.winId());
    // The card covers x 100 to 299 and y 100 to 249, the other window x 150 to 549 and y 120 to
    // 419. So (120,110) is card only, (200,200) lies in both and shows which is on top, (450,350)
    // is other window only, and (700,500) is in neither.
    EXPECT_TRUE(shows(QPoint(120, 110), kCard));
    EXPECT_TRUE(shows(QPoint(200, 200), kOther)) << "below the other window while on the desktop";

    ASSERT_TRUE(h.setPinnedTop(true));
    EXPECT_EQ(x.atomNames(w, "_NET_WM_WINDOW_TYPE"), QList<QByteArray>{"_NET_WM_WINDOW_TYPE_NORMAL"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hostBelow(other); }, 5000));
    EXPECT_TRUE(shows(QPoint(200, 200), kCard)) << "the card lies above the other window";
    EXPECT_TRUE(shows(QPoint(450, 350), kOther)) << "outside the cards the other window shows";
    EXPECT_TRUE(shows(QPoint(700, 500), kWallpaper)) << "and the wallpaper stays on the desktop";
    // While pinned, the host has the normal type and a separate window carries the desktop type
    // and the wallpaper.
    const xcb_window_t wallpaper = xcb_window_t(h.wallpaperWindow()->winId());
    EXPECT_EQ(x.atomNames(wallpaper, "_NET_WM_WINDOW_TYPE"), QList<QByteArray>{"_NET_WM_WINDOW_TYPE_DESKTOP"});

    // The shape follows the card.
    card->move(600, 100);
    // The card now covers x 600 to 799. The old place must be cut out of the shape, or the host
    // would still cover the other window here.
    EXPECT_TRUE(shows(QPoint(200, 200), kOther));
    EXPECT_TRUE(shows(QPoint(650, 150), kCard));

    ASSERT_TRUE(h.setPinnedTop(false));
    EXPECT_EQ(x.atomNames(w, "_NET_WM_WINDOW_TYPE"), QList<QByteArray>{"_NET_WM_WINDOW_TYPE_DESKTOP"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostBelow(other); }, 5000));
    EXPECT_TRUE(shows(QPoint(650, 150), kCard));
    EXPECT_TRUE(shows(QPoint(10, 10), kWallpaper));
    // The colour at (10,10) would be the same from either window, so only the map state shows that
    // the host paints the wallpaper itself again.
    EXPECT_EQ(x.mapState(wallpaper), XCB_MAP_STATE_UNMAPPED);
}

// A window manager that lets go of the desktop window the host hid leaves it,
// unmapped, at the top of the stacking order (openbox does).
TEST_F(X11DesktopHost, OverAHiddenDesktopWindowPinningAndUnpinningKeepTheOtherWindowsInOrder)
{
    DesktopPlayer desktop("pcmanfm", "mapped");
    ASSERT_NE(desktop.window(), 0u);
    const xcb_window_t other = x.createManagedWindow(QRect(150, 120, 400, 300), kOther);
    ASSERT_TRUE(x.mapAndWait(other));
    QDialogDesktopManager &h = host();
    ASSERT_TRUE(h.isAttached());
    auto *card = new ColourCard;
    h.addCard(card);
    card->setGeometry(100, 100, 200, 150);
    card->show();
    // The raise below is meant for a window that is already hidden, so the test waits for the host
    // to unmap it first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.mapState(desktop.window()) == XCB_MAP_STATE_UNMAPPED; }, 5000));
    // Puts the unmapped window above everything. A host that used it as the mark for the bottom of
    // the stack would place itself or its wallpaper over the other window.
    x.raise(x.topLevelOf(desktop.window()));
    EXPECT_TRUE(shows(QPoint(120, 110), kCard));
    EXPECT_TRUE(shows(QPoint(200, 200), kOther));

    ASSERT_TRUE(h.setPinnedTop(true));
    EXPECT_TRUE(shows(QPoint(200, 200), kCard)) << "the card lies above the other window";
    EXPECT_TRUE(shows(QPoint(450, 350), kOther)) << "the wallpaper window stays below the other window";
    EXPECT_TRUE(shows(QPoint(700, 500), kWallpaper));

    ASSERT_TRUE(h.setPinnedTop(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hostBelow(other); }, 5000));
    EXPECT_TRUE(shows(QPoint(200, 200), kOther)) << "the host is back below the other window";
    EXPECT_TRUE(shows(QPoint(120, 110), kCard));
    EXPECT_TRUE(shows(QPoint(700, 500), kWallpaper));
}

TEST_F(X11DesktopHost, OverADesktopThatDrawsIconsAndWallpaperTogetherTheHostPaintsTheWallpaper)
{
    DesktopPlayer desktop("pcmanfm", "mapped");
    ASSERT_NE(desktop.window(), 0u);
    // The desktop publishes its wallpaper as the root background.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The pixmap is as large as the screen and its colour differs from the chosen picture's, so
    // the colour seen tells where the wallpaper came from.
    const xcb_pixmap_t background = x.createPixmap(screen, kRootBackground);
    x.setProperty(x.root(), "_XROOTPMAP_ID", XCB_ATOM_PIXMAP, 32, 1, &background);

    // The root pixmap is published before the host attaches, and no picture is chosen that could
    // take its place.
    QDialogDesktopManager &h = host(false);
    ASSERT_TRUE(h.isAttached());
    auto *card = new ColourCard;
    h.addCard(card);
    card->setGeometry(100, 100, 200, 150);
    card->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x.mapState(desktop.window()) == XCB_MAP_STATE_UNMAPPED; }, 5000))
        << "the icons (and the wallpaper) are hidden";
    // A child of an unmapped window is never viewable, so a host placed inside the desktop window
    // would vanish with it.
    EXPECT_NE(x.parentOf(xcb_window_t(h.winId())), desktop.window()) << "never inside the hidden window";
    EXPECT_TRUE(shows(QPoint(500, 400), kRootBackground)) << "the host paints the wallpaper";
    EXPECT_TRUE(shows(QPoint(150, 150), kCard)) << "the card stays visible";

    h.setManagerEnabled(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (x.mapState(desktop.window())) == (XCB_MAP_STATE_VIEWABLE); }, 5000));
    // Freed only after the host is switched off, as it may read the pixmap while it paints the
    // wallpaper.
    xcb_free_pixmap(x.connection(), background);
}

} // namespace
