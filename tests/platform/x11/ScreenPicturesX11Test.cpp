// The root window's background picture and the displays' gamma ramps on
// the test's own X server.
#include "platform/gammaramp.h"
#include "platform/rootbackground.h"
#include "tests/support/x11/X11TestClient.h"

#include <QX11Info>

#include <xcb/randr.h>

#include <gtest/gtest.h>

using testsupport::X11TestClient;

namespace {

// Gives each test its own X client, which plays the tool that sets the wallpaper and also reads
// the gamma ramps back independently of the code under test.
class X11ScreenPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        ASSERT_TRUE(x.isValid());
    }
    void TearDown() override
    {
        // The properties sit on the root window, which outlives the test. Left behind, they would
        // break the check that nothing is published at the start.
        for (const char *name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            xcb_delete_property(x.connection(), x.root(), x.atom(name));
        x.sync();
    }
    // The property holds one 32-bit pixmap id, not the picture, so the pixmap has to stay alive
    // for as long as it should be readable.
    void publish(const char *name, xcb_pixmap_t pixmap)
    {
        x.setProperty(x.root(), name, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    }

    X11TestClient x;
};

TEST_F(X11ScreenPictures, TheRootBackgroundIsThePublishedPixmap)
{
    EXPECT_TRUE(platform::rootBackgroundImage().isNull()) << "nothing published";

    // Size and colour differ between the two pixmaps, so each check shows which one was read. The
    // colour 0x2040A0 is expected back as 0xFF2040A0, that is, fully opaque.
    const xcb_pixmap_t older = x.createPixmap(QSize(64, 48), 0x2040A0);
    publish("ESETROOT_PMAP_ID", older);
    QImage image = platform::rootBackgroundImage();
    ASSERT_EQ(image.size(), QSize(64, 48));
    EXPECT_EQ(image.pixel(10, 10), 0xFF2040A0u);

    // _XROOTPMAP_ID comes first.
    const xcb_pixmap_t current = x.createPixmap(QSize(80, 60), 0xC03010);
    publish("_XROOTPMAP_ID", current);
    image = platform::rootBackgroundImage();
    ASSERT_EQ(image.size(), QSize(80, 60));
    // The last pixel of an 80 x 60 image, so the picture must be filled right to its corner.
    EXPECT_EQ(image.pixel(79, 59), 0xFFC03010u);

    // A pixmap the tool freed is not read; the other one is.
    xcb_free_pixmap(x.connection(), current);
    // The free must have reached the server before the image is read again. The property still
    // names the freed pixmap, so the reader has to cope with a stale id.
    x.sync();
    EXPECT_EQ(platform::rootBackgroundImage().size(), QSize(64, 48));
    xcb_free_pixmap(x.connection(), older);
    x.sync();
    EXPECT_TRUE(platform::rootBackgroundImage().isNull());
}

// The CRTCs of the server with a gamma ramp, and their ramps.
QVector<QPair<xcb_randr_crtc_t, platform::GammaRamp>> crtcRamps(xcb_connection_t *c, xcb_window_t root)
{
    QVector<QPair<xcb_randr_crtc_t, platform::GammaRamp>> list;
    const auto res = platform::x11::reply(xcb_randr_get_screen_resources_current_reply, c,
                                          xcb_randr_get_screen_resources_current(c, root));
    // A failed request gives an empty list, which the gamma test treats like a server without
    // ramps.
    if (!res)
        return list;
    const xcb_randr_crtc_t *crtcs = xcb_randr_get_screen_resources_current_crtcs(res.get());
    for (int i = 0; i < xcb_randr_get_screen_resources_current_crtcs_length(res.get()); ++i) {
        const auto g =
            platform::x11::reply(xcb_randr_get_crtc_gamma_reply, c, xcb_randr_get_crtc_gamma(c, crtcs[i]));
        // CRTCs with fewer than two entries per channel are left out, so they are neither compared
        // nor restored.
        if (!g || g->size < 2)
            continue;
        platform::GammaRamp ramp;
        const int n = g->size;
        // The channel pointers point into the reply, which goes away at the end of this pass, so
        // the entries are copied. The size counts entries per channel, not bytes.
        ramp.red =
            QVector<quint16>(xcb_randr_get_crtc_gamma_red(g.get()), xcb_randr_get_crtc_gamma_red(g.get()) + n);
        ramp.green =
            QVector<quint16>(xcb_randr_get_crtc_gamma_green(g.get()), xcb_randr_get_crtc_gamma_green(g.get()) + n);
        ramp.blue =
            QVector<quint16>(xcb_randr_get_crtc_gamma_blue(g.get()), xcb_randr_get_crtc_gamma_blue(g.get()) + n);
        list.append({crtcs[i], ramp});
    }
    return list;
}

TEST_F(X11ScreenPictures, GammaRampsReachEveryDisplayResampledToItsSize)
{
    // The ramps of a real display are the user's: only the test suite's own
    // virtual server is changed.
    if (qgetenv("DISPLAY").isEmpty() || qgetenv("DISPLAY") != qgetenv("NORVO_XVFB_DISPLAY"))
        GTEST_SKIP() << "changes gamma ramps only on the test suite's own X server";
    // Read before the change, because it serves both to tell whether the server has ramps at all
    // and to restore them at the end.
    const auto before = crtcRamps(x.connection(), x.root());
    QString error;
    platform::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        // The three slopes differ so that swapped channels would show. The largest value is 255 *
        // 256 = 65280, which still fits in 16 bits.
        ramp.red.append(quint16(i * 256));
        ramp.green.append(quint16(i * 200));
        ramp.blue.append(quint16(i * 100));
    }
    const bool applied = platform::gammaRamps().apply(ramp, &error);
    if (before.isEmpty()) {
        // A server without CRTC ramps says so and changes nothing.
        EXPECT_FALSE(applied);
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(applied) << error.toStdString();
    const auto after = crtcRamps(x.connection(), x.root());
    ASSERT_EQ(after.size(), before.size());
    // Each CRTC may have its own ramp size, so the 256 entries are resampled to that size before
    // comparing. The expected value comes from the program's own resampling, so this checks
    // delivery, not the interpolation.
    for (const auto &crtc : after)
        EXPECT_EQ(crtc.second, platform::resampleGammaRamp(ramp, crtc.second.red.size())) << crtc.first;
    // Back as it was.
    for (const auto &crtc : before)
        xcb_randr_set_crtc_gamma(x.connection(), crtc.first, uint16_t(crtc.second.red.size()),
                                 crtc.second.red.constData(), crtc.second.green.constData(),
                                 crtc.second.blue.constData());
    // Makes sure the buffered restore requests get to the server before the fixture's client goes
    // away.
    x.sync();
}

} // namespace
