// Where the wallpaper comes from: the user's picture, the environment's, the
// system folders, the program's own; its style and colour; and the monitor
// that reports a change once.
#include "desktop/WallpaperSource.h"
#include "desktop/QWallpaperMonitorThread.h"
#include "desktop/WallpaperSource_p.h"

#include "tests/desktop/FakeWallpaperSource.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using platform::DesktopWallpaper;
using platform::WallpaperLayout;

class WallpaperSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.scratchPath() + QStringLiteral("/backgrounds");
        QDir().mkpath(m_folder);
        setWallpaperFallbacksForTests({m_folder}, QString());
        setWallpaperChoice({});
    }
    void TearDown() override
    {
        setWallpaperChoice({});
        restoreWallpaperFallbacksForTests();
    }

    QString picture(const QString &name, const QColor &colour = Qt::red)
    {
        const QString path = m_dir.scratchPath() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    testsupport::TempInstallDir m_dir;
    testsupport::FakeWallpaperSource m_desktop;
    QString m_folder;
};

TEST_F(WallpaperSourceTest, ThePictureComesFromTheSettingsTheDesktopOrTheSystemFolders)
{
    // Nothing anywhere: no picture; the program's own stays behind it.
    EXPECT_EQ(wallpaperImagePath(), QString());

    // The system folder: the first JPEG or PNG by name.
    picture(QStringLiteral("backgrounds/b.png"));
    picture(QStringLiteral("backgrounds/a.jpg"));
    QFile(m_folder + QStringLiteral("/0-readme.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(wallpaperImagePath(), m_folder + QStringLiteral("/a.jpg"));

    // The desktop's picture beats the folder, unless it shows a colour only
    // or names a file that is not there.
    const QString desktop = picture(QStringLiteral("desktop.png"));
    m_desktop.set({QStringLiteral("gnome"), desktop, WallpaperLayout::Centre, QColor()});
    EXPECT_EQ(wallpaperImagePath(), desktop);
    m_desktop.set({QStringLiteral("gnome"), desktop, WallpaperLayout::ColourOnly, QColor()});
    EXPECT_EQ(wallpaperImagePath(), m_folder + QStringLiteral("/a.jpg"));
    m_desktop.set({QStringLiteral("gnome"), desktop + QStringLiteral(".gone"), WallpaperLayout::Fill, QColor()});
    EXPECT_EQ(wallpaperImagePath(), m_folder + QStringLiteral("/a.jpg"));
    m_desktop.set({QStringLiteral("gnome"), desktop, WallpaperLayout::Fill, QColor()});

    // The user's picture beats both, when it exists.
    const QString mine = picture(QStringLiteral("mine.png"));
    setWallpaperChoice({mine, QString(), QString()});
    EXPECT_TRUE(hasChosenWallpaper());
    EXPECT_EQ(wallpaperImagePath(), mine);
    setWallpaperChoice({mine + QStringLiteral(".gone"), QString(), QString()});
    EXPECT_FALSE(hasChosenWallpaper());
    EXPECT_EQ(wallpaperImagePath(), desktop);
}

TEST_F(WallpaperSourceTest, TheProgramsOwnPictureIsTheSecondCandidate)
{
    EXPECT_EQ(transcodedWallpaperPath(), QString());
    restoreWallpaperFallbacksForTests();
    const QString own = transcodedWallpaperPath();
    ASSERT_FALSE(own.isEmpty());
    QPixmap pixmap;
    EXPECT_TRUE(pixmap.load(own)) << "the default picture is compiled in";
}

TEST_F(WallpaperSourceTest, StyleAndColourComeFromTheSettingsElseTheDesktop)
{
    struct Case
    {
        DesktopWallpaper desktop;
        WallpaperChoice choice;
        int style;
        int tile;
        QColor colour;
    };
    const QColor dark(16, 32, 48);
    const Case cases[] = {
        // No environment: fill on black.
        {{}, {}, 10, 0, Qt::black},
        {{QStringLiteral("gnome"), QString(), WallpaperLayout::Tile, dark}, {}, 0, 1, dark},
        {{QStringLiteral("gnome"), QString(), WallpaperLayout::Centre, dark}, {}, 0, 0, dark},
        {{QStringLiteral("mate"), QString(), WallpaperLayout::Stretch, QColor()}, {}, 2, 0, Qt::black},
        {{QStringLiteral("xfce"), QString(), WallpaperLayout::Fit, dark}, {}, 6, 0, dark},
        {{QStringLiteral("pcmanfm"), QString(), WallpaperLayout::Span, dark}, {}, 22, 0, dark},
        {{QStringLiteral("pcmanfm"), QString(), WallpaperLayout::ColourOnly, dark}, {}, 10, 0, dark},
        // The settings' words and colours win; words they do not know leave
        // the choice to the desktop.
        {{QStringLiteral("gnome"), QString(), WallpaperLayout::Fit, dark},
         {QString(), QStringLiteral("tile"), QStringLiteral("#ff8000")},
         0,
         1,
         QColor(255, 128, 0)},
        {{QStringLiteral("gnome"), QString(), WallpaperLayout::Fit, dark},
         {QString(), QStringLiteral(" Center "), QStringLiteral("not a colour")},
         0,
         0,
         dark},
        {{QStringLiteral("gnome"), QString(), WallpaperLayout::Fit, dark},
         {QString(), QStringLiteral("sideways"), QString()},
         6,
         0,
         dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        m_desktop.set(c.desktop);
        setWallpaperChoice(c.choice);
        const WallpaperStyle style = currentWallpaperStyle();
        EXPECT_EQ(style.style, c.style) << c.choice.style.toStdString();
        EXPECT_EQ(style.tile, c.tile) << c.choice.style.toStdString();
        EXPECT_EQ(style.background, c.colour) << c.choice.colour.toStdString();
        EXPECT_EQ(desktopBackgroundColor(), c.colour);
    }
}

class WallpaperMonitorTest : public WallpaperSourceTest
{
protected:
    // Counts the monitor's reports while `ms` pass.
    static int reportsWithin(QSignalSpy &spy, int ms)
    {
        QTest::qWait(ms);
        return spy.count();
    }
    static void stop(QWallpaperMonitorThread &monitor)
    {
        monitor.requestInterruption();
        monitor.quit();
        ASSERT_TRUE(monitor.wait(5000));
    }
};

TEST_F(WallpaperMonitorTest, OneReportPerChangeAndNoneAtStart)
{
    const QString mine = picture(QStringLiteral("mine.png"));
    setWallpaperChoice({mine, QString(), QString()});
    QWallpaperMonitorThread monitor;
    QSignalSpy spy(&monitor, &QWallpaperMonitorThread::wallpaperChanged);
    QElapsedTimer clock;
    monitor.start();
    EXPECT_EQ(reportsWithin(spy, 2000), 0) << "starting the monitor reports nothing";

    // The file is written anew (another size): one report, 750 to 1500 ms later.
    QImage bigger(32, 32, QImage::Format_RGB32);
    bigger.fill(Qt::blue);
    ASSERT_TRUE(bigger.save(mine));
    clock.start();
    ASSERT_TRUE(spy.wait(3000));
    const qint64 after = clock.elapsed();
    EXPECT_GE(after, 650);
    EXPECT_LE(after, 2300);
    EXPECT_EQ(reportsWithin(spy, 2000), 1) << "a change is reported once";

    // The desktop's own picture changes (the user's choice is gone): once more.
    const QString desktop = picture(QStringLiteral("desktop.png"), Qt::green);
    setWallpaperChoice({});
    m_desktop.set({QStringLiteral("gnome"), desktop, WallpaperLayout::Fill, QColor()});
    EXPECT_EQ(reportsWithin(spy, 2500), 2);
    stop(monitor);
}

TEST_F(WallpaperMonitorTest, AWallpaperBeingWrittenIsReportedOnceItSettles)
{
    const QString mine = picture(QStringLiteral("show.png"));
    setWallpaperChoice({mine, QString(), QString()});
    constexpr int intervalMs = 300;
    QWallpaperMonitorThread monitor(nullptr, intervalMs);
    QSignalSpy spy(&monitor, &QWallpaperMonitorThread::wallpaperChanged);
    monitor.start();
    QTest::qWait(intervalMs * 2);
    // A slide show that writes a new picture every 60 ms, ten times. A
    // loaded machine can hold this thread up between two pictures; a pause
    // that long is a picture that settled, so the check of silence while it
    // keeps changing holds only when the pictures really came quickly.
    QElapsedTimer sinceLast;
    qint64 longestPause = 0;
    for (int i = 0; i < 10; ++i) {
        QImage image(10 + i, 10, QImage::Format_RGB32);
        image.fill(QColor(i * 20, 0, 0));
        if (i > 0)
            longestPause = qMax(longestPause, sinceLast.elapsed());
        ASSERT_TRUE(image.save(mine));
        sinceLast.start();
        QTest::qWait(60);
    }
    const int during = spy.count();
    const int settled = reportsWithin(spy, intervalMs * 4);
    if (longestPause < intervalMs / 2) {
        EXPECT_EQ(during, 0) << "nothing while it keeps changing";
        EXPECT_EQ(settled, 1);
    } else {
        // The last picture is reported once, whether or not a pause came first.
        EXPECT_GE(settled, 1);
        EXPECT_LE(settled, during + 1);
    }

    // After the stop request nothing more comes.
    monitor.requestInterruption();
    QImage last(64, 64, QImage::Format_RGB32);
    last.fill(Qt::white);
    ASSERT_TRUE(last.save(mine));
    EXPECT_EQ(reportsWithin(spy, intervalMs * 3), settled);
    monitor.quit();
    EXPECT_TRUE(monitor.wait(3000));
}

TEST_F(WallpaperMonitorTest, AStopRightAfterTheStartEndsTheThread)
{
    // The quit may come before the thread's event loop runs.
    for (int i = 0; i < 20; ++i) {
        QWallpaperMonitorThread monitor(nullptr, 50);
        monitor.start();
        monitor.requestInterruption();
        monitor.quit();
        ASSERT_TRUE(monitor.wait(3000)) << "round " << i;
    }
}

} // namespace
