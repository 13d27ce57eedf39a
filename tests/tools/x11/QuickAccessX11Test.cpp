// The quick-access panel on a real X server: the Alt+X hot key brings it up
// bottom-centre; a pinned panel survives losing activation to another
// window, an unpinned one hides; tiles are reordered by a drag of the real
// pointer (XTest); folders and programs dragged in from another window over
// the drag-and-drop protocol become tiles. With NORVO_SCREENSHOT_DIR set the
// screen is written there at each step.

#include "cards/QDragItem.h"
#include "tests/support/Screenshots.h"
#include "tests/support/x11/X11TestClient.h"
#include "tests/tools/QuickAccessTestUtil.h"

#include "core/QShortcutManager.h"
#include "platform/compositing.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QX11Info>

using quickaccess::QQuickItem;
using testsupport::X11TestClient;

namespace {

// Input is faked at the X server through `x`, so it reaches the panel by the same route as a
// device's, and results are read from widgets and from pixels of the screen.
class QuickAccessX11 : public testsupport::QuickAccessFixture
{
protected:
    void SetUp() override
    {
        // The skip comes before the base set-up and the check of `x`, so a run on another platform
        // is reported as skipped and not as failed.
        if (!QX11Info::isPlatformX11())
            GTEST_SKIP() << "needs an X11 display";
        QuickAccessFixture::SetUp();
        ASSERT_TRUE(x.isValid());
    }

    QImage screen(const char *name)
    {
        // Pending paints are handled first, or the picture could show the state before the last
        // change. Window 0 stands for the whole screen.
        QCoreApplication::processEvents();
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        testsupport::saveScreenshot(image, name);
        return image;
    }
    // The real pointer, as the user moves it.
    void pointerTo(const QPoint &global)
    {
        // Detail 0 makes the coordinates absolute on the root window. The short wait afterwards
        // lets Qt read the motion before the next step.
        xcb_test_fake_input(x.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), int16_t(global.x()),
                            int16_t(global.y()), 0);
        x.sync();
        QTest::qWait(30);
    }
    void button(bool down)
    {
        // A button event carries no position of its own: it happens where the pointer is, so
        // pointerTo has to come first.
        xcb_test_fake_input(x.connection(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            x.root(), 0, 0, 0);
        x.sync();
        // Qt has the button's new state once it has read the event.
        EXPECT_TRUE(QTest::qWaitFor(
            [down] { return bool(QGuiApplication::mouseButtons() & Qt::LeftButton) == down; }, 10000));
    }
    // Moves in steps, as a hand would.
    void glideTo(const QPoint &from, const QPoint &to, int steps = 8)
    {
        // Counting from 1 leaves out `from`, where the pointer already is, and the last step lands
        // exactly on `to`. Over 80 pixels, 8 steps give moves of 10. Several motions are needed
        // because a drag starts only after some distance with the button held.
        for (int i = 1; i <= steps; ++i)
            pointerTo(from + (to - from) * i / steps);
    }
    static QPoint globalCentre(QWidget *w) { return w->mapToGlobal(w->rect().center()); }

    X11TestClient x;
};

} // namespace

TEST_F(QuickAccessX11, AltXBringsThePanelUpBottomCentre)
{
    QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("Documents")), 1);
    QShortcutManager *shortcuts = QShortcutManager::instance();
    // The shortcut manager outlives this test; the connection ends with `context`.
    QObject context;
    QObject::connect(shortcuts, &QShortcutManager::sigShortcutFrequentPanel, &context,
                     [] { QDialogQuickAccess::instance()->showPanel(); });
    shortcuts->registerShortcuts();

    x.type({XK_Alt_L}, XK_x);
    QDialogQuickAccess *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&panel] {
            // Null until the hot key's handler has made the panel. Asking instance() here could
            // create it and hide a key that never arrived.
            panel = QDialogQuickAccess::existingInstance();
            return panel && panel->isVisible();
        },
        5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::bottom() is the last row inside the area, hence the + 1. With an area of 1920x1040 at
    // 0,0 this gives x = 690 and y = 1039 - 21 - 416 + 1 = 603; the panel ends at row 1018 and 21
    // rows stay free below it.
    const QRect expected(area.left() + (area.width() - 540) / 2, area.bottom() - 21 - 416 + 1, 540, 416);
    // A window manager places the frame after the window is exposed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->frameGeometry() == expected; }, 10000));
    // Checked again because a failure here prints both rectangles, while the wait reports only
    // false.
    EXPECT_EQ(panel->frameGeometry(), expected);
    const QImage shot = screen("quickaccess-x11-hotkey.png");
    EXPECT_EQ(shot.pixelColor(panel->x() + 270, panel->y() + 200), QColor(Qt::white))
        << "the panel is on the screen";
    // The manager is shared by the whole process, so the key is cleared for the tests that follow.
    shortcuts->setShortcut(QShortcutManager::FrequentPanel, QKeySequence(), false);
}

TEST_F(QuickAccessX11, WithoutACompositorThePanelIsCutToItsRoundedPanel)
{
    // With blending, the shadow would tint the margin and the comparisons with the desktop colour
    // would not hold.
    if (platform::compositingActive())
        GTEST_SKIP() << "a compositing manager blends the window";
    QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("Documents")), 1);
    QDialogQuickAccess *panel = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTest::qWait(100);
    const QImage shot = screen("quickaccess-x11-cut.png");
    const QColor desktop = shot.pixelColor(2, 2); // the bare root window
    const QPoint at = panel->pos();
    // The resize edges and the shadow around the panel (16 pixels) show the
    // desktop, not a white square frame; so do the corners outside its
    // rounding; the panel itself shows.
    EXPECT_EQ(shot.pixelColor(at + QPoint(4, panel->height() / 2)), desktop);
    EXPECT_EQ(shot.pixelColor(at + QPoint(12, panel->height() / 2)), desktop);
    EXPECT_EQ(shot.pixelColor(at + QPoint(panel->width() / 2, 12)), desktop);
    EXPECT_EQ(shot.pixelColor(at + QPoint(16, 16)), desktop) << "outside the rounded corner";
    // Column 18 is two pixels inside the 16-pixel margin, and at half height the rounding plays no
    // part.
    EXPECT_NE(shot.pixelColor(at + QPoint(18, panel->height() / 2)), desktop);
    EXPECT_EQ(shot.pixelColor(at + QPoint(panel->width() / 2, 200)), QColor(Qt::white));
}

TEST_F(QuickAccessX11, APinnedPanelSurvivesLosingActivation)
{
    QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("Documents")), 1);
    QDialogQuickAccess *panel = showPanel();
    // The panel must be active first, or it would have no activation to lose.
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isActiveWindow(); }, 5000));
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.setGeometry(40, 40, 300, 200);

    panel->pinButton()->click();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return other.isActiveWindow(); }, 5000));
    // Leaves time for a late hide; without it the check could pass before the panel had reacted.
    QTest::qWait(100);
    EXPECT_TRUE(panel->isVisible()) << "pinned";
    screen("quickaccess-x11-pinned.png");

    // Makes the panel active again while still pinned. The next click unpins it, so the second
    // loss of activation must hide it.
    panel->showPanel();
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isActiveWindow(); }, 5000));
    panel->pinButton()->click();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isHidden(); }, 5000)) << "unpinned, it hides";
}

TEST_F(QuickAccessX11, TilesAreReorderedByARealDrag)
{
    for (int i = 0; i < 6; ++i)
        QFrequentManager::instance()->addPathItem(QString(), makeProgram(QStringLiteral("bin/app%1").arg(i)), 0);
    QFrequentManager::instance()->addPathItem(QString(), makeFolder(QStringLiteral("Documents")), 1);
    QDialogQuickAccess *panel = showPanel();
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isActiveWindow(); }, 5000));
    QList<QQuickItem *> apps = panel->sectionTiles(FrequentSectionApps);
    ASSERT_EQ(apps.size(), 6);

    // The second tile onto the left part of the second row's first one.
    const QPoint from = globalCentre(apps.at(1));
    // Near the tile's left edge, so the drop goes before app5 and not after it.
    const QPoint to = apps.at(5)->mapToGlobal(QPoint(14, 39));
    pointerTo(from);
    button(true);
    glideTo(from, to);
    EXPECT_TRUE(panel->dragPreview()->isVisible());
    // One gap is marked from both sides: 1 on the tile to its right, 2 on the tile to its left.
    EXPECT_EQ(apps.at(5)->dropSide(), 1);
    EXPECT_EQ(apps.at(4)->dropSide(), 2);
    EXPECT_FALSE(panel->sectionTiles(FrequentSectionFolders).first()->isEnabled());
    const QImage shot = screen("quickaccess-x11-dragging.png");
    const QPoint previewAt = panel->dragPreview()->pos() + QPoint(18, 18);
    EXPECT_EQ(previewAt, to) << "the preview's icon is centred on the pointer";
    Q_UNUSED(shot);
    button(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->dragPreview()->isVisible(); }, 10000));
    // app1 leaves index 1, which moves app5 from index 5 to 4, and is put in there, just before
    // app5. The tiles are fetched anew instead of trusting the pointers taken before the drop.
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("app0"), QStringLiteral("app2"), QStringLiteral("app3"),
                           QStringLiteral("app4"), QStringLiteral("app1"), QStringLiteral("app5")}));
    EXPECT_TRUE(processes.starts.isEmpty()) << "the drag opened nothing";
    screen("quickaccess-x11-dropped.png");

    // After a restart the order is the same.
    QDialogQuickAccess::resetInstanceForTests();
    // The panel goes first, then the manager's data is dropped and loaded again, so the order can
    // only come from what was saved.
    QFrequentManager::instance()->resetForTests();
    QFrequentManager::instance()->load();
    EXPECT_EQ(captions(showPanel()->sectionTiles(FrequentSectionApps)),
              (QStringList{QStringLiteral("app0"), QStringLiteral("app2"), QStringLiteral("app3"),
                           QStringLiteral("app4"), QStringLiteral("app1"), QStringLiteral("app5")}));
}

TEST_F(QuickAccessX11, FilesDraggedInFromAnotherWindowBecomeTiles)
{
    const QStringList paths{makeFolder(QStringLiteral("Music")), makeProgram(QStringLiteral("bin/player")),
                            makeFile(QStringLiteral("readme.txt"))};
    QDialogQuickAccess *panel = showPanel();
    // Pinned, because showing the source window may take the activation and would otherwise hide
    // the drop target.
    panel->pinButton()->click();

    // A file manager's window: a drag of three files starts from it.
    QWidget source;
    source.setWindowTitle(QStringLiteral("file manager"));
    source.setGeometry(20, 20, 200, 150);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    const QPoint start = globalCentre(&source);
    const QPoint target = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2));
    pointerTo(start);
    // The button is already down when the drag begins, since its release is what ends the drag as
    // a drop.
    button(true);

    bool finished = false;
    // exec() blocks until the drop, so the moves are scheduled before it and run inside its loop:
    // glide after 100 ms, release 100 ms later, then exec() returns and `finished` is set.
    QTimer::singleShot(0, &source, [&] {
        auto *mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        auto *drag = new QDrag(&source);
        // The drag takes ownership of the mime data.
        drag->setMimeData(mime);
        // The pointer travels while the drag runs its own loop.
        QTimer::singleShot(100, &source, [&] {
            glideTo(start, target, 12);
            // The pause lets the panel answer the last move before the release; a drop on a target
            // that has not yet accepted would be lost.
            QTimer::singleShot(100, &source, [&] {
                screen("quickaccess-x11-dragging-files.png");
                button(false);
            });
        });
        drag->exec(Qt::CopyAction);
        finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 10000));
    // Three files came in but only two become tiles: readme.txt is neither a folder nor a program,
    // and the message box below counts it as the one failure.
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->tiles().size() == 2; }, 5000));
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionFolders)), QStringList{QStringLiteral("Music")});
    EXPECT_EQ(captions(panel->sectionTiles(FrequentSectionApps)), QStringList{QStringLiteral("player")});
    ASSERT_TRUE(QTest::qWaitFor([this] { return boxes.texts.size() == 1; }, 5000));
    EXPECT_EQ(boxes.texts.first(), QStringLiteral("1 个文件添加失败！"));
    screen("quickaccess-x11-files-dropped.png");
}
