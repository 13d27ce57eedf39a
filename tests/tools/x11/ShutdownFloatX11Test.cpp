// The floating countdown on a real X server: it slides into the right edge
// of the screen, out again while the pointer is over it, and back when the
// pointer leaves. With NORVO_SCREENSHOT_DIR set the screen is written there
// at each step.

#include "core/SystemUtils.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/ShutdownTestUtil.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/QPushButtonKx.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QX11Info>

#include "platform/compositing.h"

namespace {

QImage screenImage(const char *name)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    testsupport::saveScreenshot(image, name);
    return image;
}

// Whether the panel covers the point: it differs from the bare root window.
bool panelShowsAt(const QImage &screen, int x, int y)
{
    return screen.pixelColor(x, y) != screen.pixelColor(5, 5);
}

class ShutdownFloatX11 : public testsupport::ShutdownFixture
{};

} // namespace

TEST_F(ShutdownFloatX11, SlidesAtTheRightEdgeOfTheScreen)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    const QRect screen = screenGeometry(false);
    const QRect area = screenGeometry(true);
    QCursor::setPos(screen.center());
    ASSERT_EQ(
        QAutoShutdownManager::instance()->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false),
        0);
    panel->showFloat();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(testsupport::waitForSlides(panel));

    // Slid in: only its 44 left columns (8 of them shadow) are on the screen.
    EXPECT_TRUE(panel->isFolded());
    EXPECT_EQ(panel->x(), area.right() - 43);
    const int middle = panel->y() + panel->height() / 2;
    QImage shot = screenImage("shutdown-float-x11-folded.png");
    EXPECT_TRUE(panelShowsAt(shot, screen.right() - 4, middle)) << "the icon box shows";
    EXPECT_FALSE(panelShowsAt(shot, screen.right() - 60, middle));

    // The pointer comes: it slides out, flush with the edge.
    QCursor::setPos(screen.right() - 10, middle);
    ASSERT_TRUE(QTest::qWaitFor([panel]() { return !panel->isFolded(); }, 5000));
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    EXPECT_FALSE(panel->isFolded());
    EXPECT_EQ(panel->geometry().right(), screen.right());
    shot = screenImage("shutdown-float-x11-open.png");
    EXPECT_EQ(shot.pixelColor(screen.right() - 200, middle), QColor(Qt::white));

    // The pointer leaves: back into the edge.
    QCursor::setPos(screen.center());
    ASSERT_TRUE(QTest::qWaitFor([panel]() { return panel->isFolded(); }, 5000));
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    EXPECT_TRUE(panel->isFolded());
    EXPECT_EQ(panel->x(), screen.right() - 43);
    shot = screenImage("shutdown-float-x11-back.png");
    EXPECT_FALSE(panelShowsAt(shot, screen.right() - 200, middle));
    panel->hide();
}

TEST_F(ShutdownFloatX11, ThePanelComesFromTheDialogsCorner)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    QCursor::setPos(5, 5);
    auto *dialog = new QDialogToolShutdown;
    dialog->move(400, 300);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::qWait(100);
    screenImage("shutdown-dialog-x11.png");

    dialog->startButton()->click();
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    EXPECT_EQ(panel->pos(), panel->cornerPosition());
    EXPECT_FALSE(panel->isFolded());
    const QImage shot = screenImage("shutdown-dialog-running-x11.png");
    EXPECT_EQ(shot.pixelColor(panel->x() + 200, panel->y() + 38), QColor(Qt::white));
    dialog->close();
    panel->hide();
}

TEST_F(ShutdownFloatX11, WithoutACompositorThePanelShowsNoSquareAroundItsBody)
{
    if (!QX11Info::isPlatformX11())
        GTEST_SKIP() << "needs an X11 display";
    if (platform::compositingActive())
        GTEST_SKIP() << "a compositing manager blends the window";
    QCursor::setPos(5, 5);
    QDialogShutdownFloat *panel = QDialogShutdownFloat::instance();
    ASSERT_EQ(
        QAutoShutdownManager::instance()->startTask(TaskShutdown, TimeDaily, QStringLiteral("06:00:00"), false),
        0);
    panel->showFloatFrom(QPoint(600, 400));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(testsupport::waitForSlides(panel));
    const QImage shot = screenImage("shutdown-float-x11-cut.png");
    const QColor desktop = shot.pixelColor(5, 5);
    const QPoint at = panel->pos();
    const int middle = panel->height() / 2;
    // The shadow margin shows the desktop; right inside it begins the body
    // (its coloured accent on the left), no white square around it.
    EXPECT_EQ(shot.pixelColor(at + QPoint(4, middle)), desktop);
    EXPECT_EQ(shot.pixelColor(at + QPoint(9, 9)), desktop) << "outside the rounded corner";
    const QColor accent = shot.pixelColor(at + QPoint(12, middle));
    EXPECT_NE(accent, desktop);
    EXPECT_NE(accent, QColor(Qt::white));
    panel->hide();
}
