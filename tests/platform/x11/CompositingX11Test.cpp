// The compositing question on a real X server: the test plays a compositing
// manager by taking the selection "_NET_WM_CM_S<screen>" of the display's
// screen, then lets it go the two ways a manager does (handing the
// selection back, dying with its window).
#include "platform/compositing.h"
#include "platform/compositing_p.h"
#include "tests/support/x11/X11TestClient.h"

#include <QX11Info>

#include <gtest/gtest.h>

namespace {

TEST(X11Compositing, TheOwnerOfTheScreensSelectionIsTheCompositingManager)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    testsupport::X11TestClient manager;
    ASSERT_TRUE(manager.isValid());
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(QX11Info::appScreen());
    const xcb_atom_t selection = manager.atom(name.constData());
    ASSERT_NE(selection, xcb_atom_t(XCB_ATOM_NONE));

    EXPECT_FALSE(platform::compositingActive()) << "the test display runs no compositing manager";

    const xcb_window_t owner = manager.createWindow(QRect(0, 0, 1, 1));
    xcb_set_selection_owner(manager.connection(), owner, selection, XCB_CURRENT_TIME);
    manager.sync();
    EXPECT_TRUE(platform::compositingActive());

    xcb_set_selection_owner(manager.connection(), XCB_WINDOW_NONE, selection, XCB_CURRENT_TIME);
    manager.sync();
    EXPECT_FALSE(platform::compositingActive());

    xcb_set_selection_owner(manager.connection(), owner, selection, XCB_CURRENT_TIME);
    manager.sync();
    ASSERT_TRUE(platform::compositingActive());
    manager.destroy(owner);
    EXPECT_FALSE(platform::compositingActive());

    // The test seam answers in place of the server until it is cleared.
    platform::setCompositingActiveOverride(1);
    EXPECT_TRUE(platform::compositingActive());
    platform::setCompositingActiveOverride(-1);
    EXPECT_FALSE(platform::compositingActive());
}

} // namespace
