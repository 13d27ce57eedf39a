// The desktop picture: from the desktop's windows, from the root window's
// background, from the wallpaper file in its style, and the background
// colour with its retries when nothing gives one.
#include "tests/desktop/DesktopHostFixture.h"

#include "desktop/CardCleanMode.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

using platform::DesktopWallpaper;
using platform::WallpaperLayout;
using testsupport::DesktopHostTest;

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QSize screenSize()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

TEST_F(DesktopHostTest, TheRootBackgroundIsThePictureWhereTheIconsHideTheWallpaper)
{
    m_rootBackground = filled(screenSize(), QColor(0, 128, 255));
    QDialogDesktopManager &host = makeHost();
    QSignalSpy changed(&host, &QDialogDesktopManager::sigWallapperChanged);
    const quint64 generation = host.captureGeneration();
    host.attachToDesktop();
    ASSERT_TRUE(host.captureOk());
    EXPECT_EQ(host.desktopPixmap().size(), screenSize());
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(0, 128, 255));
    EXPECT_GT(host.captureGeneration(), generation);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(host.captureRetryDelay(), -1);
    // No window of the desktop was read: they hide the wallpaper with the icons.
    EXPECT_FALSE(host.isCapturing());
}

TEST(DesktopCapture, ACaptureOfAllScreensIsCutToThePrimaryOne)
{
    // Two screens side by side, the primary one on the right; the capture
    // shows yellow on the left screen, magenta on the right one.
    QPixmap whole(400, 150);
    whole.fill(Qt::yellow);
    {
        QPainter painter(&whole);
        painter.fillRect(200, 0, 200, 150, Qt::magenta);
    }
    const QRect virtualScreen(-200, 0, 400, 150);
    const QRect primary(0, 0, 200, 150);
    const QPixmap cut = QDialogDesktopManager::cropToMonitor(whole, virtualScreen, primary);
    ASSERT_EQ(cut.size(), QSize(200, 150));
    EXPECT_EQ(cut.toImage().pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(cut.toImage().pixelColor(199, 149), QColor(Qt::magenta));

    // A capture in twice as many pixels (a scaled screen) is cut at the same place.
    const QPixmap twice = QDialogDesktopManager::cropToMonitor(whole.scaled(800, 300), virtualScreen, primary);
    EXPECT_EQ(twice.size(), QSize(400, 300));
    EXPECT_EQ(twice.toImage().pixelColor(10, 150), QColor(Qt::magenta));

    // Already the monitor's size (within the tolerance), or a size that is
    // neither: left as it is.
    EXPECT_EQ(QDialogDesktopManager::cropToMonitor(whole.copy(0, 0, 203, 150), virtualScreen, primary).size(),
              QSize(203, 150));
    EXPECT_EQ(QDialogDesktopManager::cropToMonitor(whole.copy(0, 0, 210, 150), virtualScreen, primary).size(),
              QSize(210, 150));
    EXPECT_TRUE(QDialogDesktopManager::cropToMonitor(QPixmap(), virtualScreen, primary).isNull());
}

TEST_F(DesktopHostTest, ABlackOrMissingBackgroundFallsBackToTheWallpaperFile)
{
    m_rootBackground = filled(screenSize(), Qt::black);
    // The desktop environment's picture, centred on its colour.
    const QString path = m_dir.scratchPath() + QStringLiteral("/desktop.png");
    ASSERT_TRUE(filled(QSize(20, 10), Qt::green).save(path));
    m_desktopSettings.set(
        DesktopWallpaper{QStringLiteral("pcmanfm"), path, WallpaperLayout::Centre, QColor(60, 0, 0)});
    QDialogDesktopManager &host = attachedHost();
    ASSERT_TRUE(host.captureOk());
    const QImage picture = host.desktopPixmap().toImage();
    EXPECT_EQ(picture.size(), screenSize());
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::green));
    EXPECT_EQ(picture.pixelColor(2, 2), QColor(60, 0, 0));
}

TEST_F(DesktopHostTest, TheUsersChosenPictureBeatsTheRootBackground)
{
    m_rootBackground = filled(screenSize(), Qt::blue);
    QDialogDesktopManager &host = makeHost();
    choosePicture(Qt::red);
    host.attachToDesktop();
    ASSERT_TRUE(host.captureOk());
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::red));
}

TEST_F(DesktopHostTest, WhereTheDesktopShowsItsWallpaperItsWindowsAreCaptured)
{
    // The icons are a window of their own inside the desktop's view.
    m_layer.windows[kDesktop].iconView = 11;
    m_layer.windows[kDesktop].holdsWallpaper = false;
    m_layer.windows[kDesktop].rect = QRect(QPoint(0, 0), screenSize());
    m_layer.add(11).parent = kDesktop;
    m_rootBackground = filled(screenSize(), Qt::blue);
    {
        QDialogDesktopManager &host = attachedHost();
        ASSERT_TRUE(host.captureOk());
        EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::red)) << "the recorded layer paints windows red";
        EXPECT_TRUE(host.isVisible()) << "shown again after the capture";
        EXPECT_FALSE(m_layer.isMapped(11));
    }
    m_host.reset();
    m_layer.windows[kDesktop].parent = 0;
    // Nothing readable: the wallpaper file.
    m_layer.grabWindowWorks = false;
    m_layer.grabScreenWorks = false;
    QDialogDesktopManager &host = makeHost();
    choosePicture(Qt::green);
    host.attachToDesktop();
    ASSERT_TRUE(host.captureOk());
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::green));
}

TEST_F(DesktopHostTest, WithNothingToShowTheColourFillsInAndTheCaptureIsRetried)
{
    m_desktopSettings.set(
        DesktopWallpaper{QStringLiteral("gnome"), QString(), WallpaperLayout::Fill, QColor(0, 90, 0)});
    QDialogDesktopManager &host = attachedHost();
    EXPECT_FALSE(host.captureOk());
    ASSERT_FALSE(host.desktopPixmap().isNull()) << "the desktop colour fills the picture";
    EXPECT_EQ(host.desktopPixmap().size(), host.size());
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(0, 90, 0));
    EXPECT_EQ(host.captureRetryDelay(), 1000);
    EXPECT_TRUE(host.isVisible());

    // The first retry fails too: the next waits 3000 ms.
    const quint64 generation = host.captureGeneration();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(host.captureGeneration() > generation); }, 2500));
    EXPECT_FALSE(host.captureOk());
    EXPECT_EQ(host.captureRetryDelay(), 3000);
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(0, 90, 0)) << "the previous picture stays";

    // Now a wallpaper exists: the next capture (the wallpaper monitor sees
    // the new picture, else the retry) finds it, and no retry follows.
    choosePicture(Qt::red);
    QSignalSpy changed(&host, &QDialogDesktopManager::sigWallapperChanged);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(host.captureOk()); }, 4500));
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::red));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(host.captureRetryDelay(), -1);
}

TEST_F(DesktopHostTest, ACaptureAskedForWhilePinnedRunsAfterUnpinning)
{
    QDialogDesktopManager &host = makeHost();
    choosePicture(Qt::red);
    host.attachToDesktop();
    ASSERT_TRUE(host.setPinnedTop(true));
    const quint64 generation = host.captureGeneration();
    host.captureDesktopBackground();
    EXPECT_EQ(host.captureGeneration(), generation) << "no capture while pinned";
    choosePicture(Qt::blue);
    ASSERT_TRUE(host.setPinnedTop(false));
    EXPECT_EQ(host.captureGeneration(), generation);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(host.captureGeneration() > generation); }, 5000));
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::blue));
}

TEST_F(DesktopHostTest, AWallpaperChangeIsCapturedAgain)
{
    QDialogDesktopManager &host = makeHost();
    const QString path = choosePicture(Qt::red);
    host.attachToDesktop();
    ASSERT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::red));
    QSignalSpy changed(&host, &QDialogDesktopManager::sigWallapperChanged);
    ASSERT_TRUE(filled(QSize(32, 32), Qt::blue).save(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return (changed.count()) == (1); }, 4000));
    EXPECT_EQ(centreOf(host.desktopPixmap()), QColor(Qt::blue));
    QTest::qWait(1600);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DesktopHostTest, PinningIsRefusedWhileACaptureRuns)
{
    QDialogDesktopManager &host = makeHost();
    choosePicture(Qt::red);
    host.attachToDesktop();
    ASSERT_FALSE(host.isPinnedTop());
    // Whatever the new picture sets off runs inside the capture.
    QList<bool> answers;
    const QMetaObject::Connection during =
        QObject::connect(&host, &QDialogDesktopManager::sigWallapperChanged, &host,
                         [&] { answers.append(host.setPinnedTop(true)); });
    choosePicture(Qt::blue);
    const quint64 generation = host.captureGeneration();
    host.captureDesktopBackground();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !answers.isEmpty() && host.captureGeneration() > generation; }, 5000));
    QObject::disconnect(during);
    EXPECT_EQ(answers, QList<bool>{false}) << "refused during the capture";
    EXPECT_FALSE(host.isPinnedTop());
    // Once it has ended, pinning works.
    EXPECT_TRUE(host.setPinnedTop(true));
    EXPECT_TRUE(host.setPinnedTop(false));
}

// Unpinned and pinned again while a capture runs: when the capture ends the
// host is pinned, and clean mode, which waited for the capture, stays off.
TEST(CardCleanModeTest, APinDuringTheWaitForACaptureKeepsCleanModeOff)
{
    bool pinned = false;
    bool capturing = false;
    CardCleanMode mode(CardCleanMode::Host{[] { return QList<QDialogSkinBase *>(); }, [] { return true; },
                                           [&pinned] { return pinned; }, [&capturing] { return capturing; }});
    mode.enter();
    ASSERT_TRUE(mode.isOn());
    const auto pin = [&] {
        mode.rememberBeforePin();
        mode.leave(true);
        pinned = true;
    };
    pin();
    EXPECT_FALSE(mode.isOn());

    capturing = true;
    pinned = false;
    mode.resumeAfterUnpin(); // waits for the capture
    EXPECT_FALSE(mode.isOn());
    pin();
    capturing = false;
    QTest::qWait(400); // the wait's own retries (every 100 ms) come and go
    EXPECT_FALSE(mode.isOn()) << "pinned when the capture ended";

    // Unpinned for good, clean mode comes back.
    pinned = false;
    mode.resumeAfterUnpin();
    EXPECT_TRUE(mode.isOn());
}

} // namespace
