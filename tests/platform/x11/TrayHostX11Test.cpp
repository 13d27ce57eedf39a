// The embedded tray on a real X server: the test plays a system tray by
// taking the selection "_NET_SYSTEM_TRAY_S0", then lets it go the two ways
// a panel does (handing it back, dying with its window).
#include "platform/tray.h"
#include "tests/support/x11/X11TestClient.h"

#include <QX11Info>

#include <gtest/gtest.h>

namespace {

TEST(X11TrayHost, TheOwnerOfTheTraySelectionIsAnEmbeddedTray)
{
    if (!QX11Info::isPlatformX11() || QX11Info::appScreen() != 0)
        GTEST_SKIP() << "needs screen 0 of an X11 display";
    testsupport::X11TestClient panel;
    ASSERT_TRUE(panel.isValid());
    const xcb_atom_t selection = panel.atom("_NET_SYSTEM_TRAY_S0");
    ASSERT_NE(selection, xcb_atom_t(XCB_ATOM_NONE));
    EXPECT_FALSE(platform::trayHostPresent(platform::TrayHost::XEmbed)) << "the test display runs no panel";

    const xcb_window_t tray = panel.createWindow(QRect(0, 0, 1, 1));
    xcb_set_selection_owner(panel.connection(), tray, selection, XCB_CURRENT_TIME);
    panel.sync();
    EXPECT_TRUE(platform::trayHostPresent(platform::TrayHost::XEmbed));

    xcb_set_selection_owner(panel.connection(), XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    panel.sync();
    EXPECT_FALSE(platform::trayHostPresent(platform::TrayHost::XEmbed));

    xcb_set_selection_owner(panel.connection(), tray, selection, XCB_CURRENT_TIME);
    panel.sync();
    ASSERT_TRUE(platform::trayHostPresent(platform::TrayHost::XEmbed));
    panel.destroy(tray);
    EXPECT_FALSE(platform::trayHostPresent(platform::TrayHost::XEmbed));

    // The test seam answers in place of the server until it is cleared.
    const platform::TrayHost none = platform::TrayHost::None;
    platform::setTrayHostOverride(&none);
    EXPECT_EQ(platform::trayHost(), platform::TrayHost::None);
    EXPECT_FALSE(platform::trayHostPresent(platform::TrayHost::XEmbed));
    platform::setTrayHostOverride(nullptr);
}

} // namespace
