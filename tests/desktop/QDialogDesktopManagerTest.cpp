// The desktop host's life on a recorded desktop layer: attaching with the
// organiser switch, the cards it shows, switching off and on, pinning above
// other windows, re-layout on screen changes and the quit.
#include "tests/desktop/DesktopHostFixture.h"

#include "desktop/CardCleanMode.h"
#include "desktop/DesktopHost.h"
#include "desktop/QDesktopWallpaperWindow.h"
#include "desktop/QWallpaperMonitorThread.h"

#include "core/QSettingManager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using testsupport::DesktopHostTest;
using testsupport::TestCard;

TEST_F(DesktopHostTest, AttachesOnlyWhileTheOrganiserIsOn)
{
    QSettingManager::instance()->setDesktopManagerEnabled(false);
    QDialogDesktopManager &host = makeHost();
    // With the switch off the host must not touch the layer at all, which is why the whole log is
    // expected to be empty and not just free of one entry.
    host.attachToDesktop();
    EXPECT_FALSE(host.isAttached());
    EXPECT_FALSE(host.isVisible());
    EXPECT_TRUE(m_layer.log.isEmpty()) << m_layer.log.join(QLatin1Char(';')).toStdString();

    QSettingManager::instance()->setDesktopManagerEnabled(true);
    host.setManagerEnabled(true);
    ASSERT_TRUE(host.isAttached());
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(host.geometry(), QGuiApplication::primaryScreen()->geometry());
    // Its own desktop-layer window (icons and wallpaper are one window
    // here), the desktop's window hidden once the host has painted its
    // first frame over it, the wallpaper monitor running.
    EXPECT_TRUE(logged(QStringLiteral("desktop layer %1").arg(host.winId())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged(QStringLiteral("hide %1").arg(kDesktop)); }, 5000));
    EXPECT_FALSE(m_layer.isMapped(kDesktop));
    ASSERT_NE(host.wallpaperMonitor(), nullptr);
    EXPECT_TRUE(host.wallpaperMonitor()->isRunning());
}

TEST_F(DesktopHostTest, ALayerThatRefusesTheHostIsRetriedEverySecond)
{
    m_layer.makeLayerWorks = false;
    QDialogDesktopManager &host = makeHost();
    host.attachToDesktop();
    EXPECT_FALSE(host.isAttached());
    EXPECT_FALSE(host.isVisible());
    // The pause is shorter than the one-second retry, so the layer works again before the next
    // attempt. The test does not call attachToDesktop() a second time; the 2500 ms limit leaves
    // room for the host's own timer to fire twice.
    QTest::qWait(400);
    m_layer.makeLayerWorks = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(host.isAttached()); }, 2500));
    EXPECT_TRUE(host.isVisible());
}

TEST_F(DesktopHostTest, SwitchingOffAndOnKeepsTheCardsAndShowsThemByKind)
{
    QSettingManager::instance()->setTodoEnabled(false);
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    // The second argument says whether the card has items. Custom and apps are both without, files
    // and to-do both with, so each pair separates the rule for the kind from the rule for the
    // content.
    auto *custom = new TestCard(CardFilterCustom, false, QRect(10, 10, 100, 80));
    auto *emptyApps = new TestCard(CardFilterApps, false, QRect(120, 10, 100, 80));
    auto *files = new TestCard(CardFilterFiles, true, QRect(230, 10, 100, 80));
    auto *todo = new TestCard(CardFilterTodo, true, QRect(340, 10, 100, 80));
    for (TestCard *card : {custom, emptyApps, files, todo}) {
        host.addCard(card);
        card->show();
    }
    ASSERT_EQ(host.cards().size(), 4);
    EXPECT_EQ(custom->parentWidget(), &host) << "cards are children of the host";

    host.setManagerEnabled(false);
    EXPECT_FALSE(host.isAttached());
    EXPECT_FALSE(host.isVisible());
    for (TestCard *card : {custom, emptyApps, files, todo})
        EXPECT_FALSE(card->isVisibleTo(&host));
    EXPECT_TRUE(m_layer.isMapped(kDesktop)) << "the desktop's own window is shown again";
    EXPECT_EQ(host.wallpaperMonitor(), nullptr);
    // The end of the thread and the removal of its object are checked apart: the object stays a
    // child of the host until it is deleted, and the polling below keeps the event loop running
    // for that.
    host.waitWorkerThreads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.findChildren<QWallpaperMonitorThread *>().isEmpty(); }, 5000))
        << "the monitor ended and went";

    host.setManagerEnabled(true);
    ASSERT_TRUE(host.isAttached());
    EXPECT_EQ(host.cards().size(), 4) << "the same cards, no new ones";
    EXPECT_TRUE(custom->isVisible()) << "custom cards always show";
    EXPECT_FALSE(emptyApps->isVisible()) << "a built-in card without items stays hidden";
    EXPECT_TRUE(files->isVisible());
    EXPECT_FALSE(todo->isVisible()) << "the to-do card follows its setting";
    // Writing the setting is enough to show the card; the host is not switched again in between.
    QSettingManager::instance()->setTodoEnabled(true);
    EXPECT_TRUE(todo->isVisible());
    EXPECT_GE(files->layoutRefreshes, 1);
}

TEST_F(DesktopHostTest, PinningLiftsTheHostShapedToItsCardsAndKeepsTheWallpaperBelow)
{
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    auto *card = new TestCard(CardFilterFiles, true, QRect(100, 80, 200, 150));
    host.addCard(card);
    card->show();

    ASSERT_TRUE(host.setPinnedTop(true));
    EXPECT_TRUE(host.isPinnedTop());
    EXPECT_TRUE(logged(QStringLiteral("raised layer %1").arg(host.winId())));
    QDesktopWallpaperWindow *wallpaper = host.wallpaperWindow();
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_TRUE(wallpaper->isVisible());
    EXPECT_TRUE(logged(QStringLiteral("desktop layer %1").arg(wallpaper->winId())));
    EXPECT_EQ(wallpaper->geometry(), host.geometry());
    // The mask is in the host's own coordinates, the same ones the card's geometry uses as its
    // child, so the two rectangles can be compared directly.
    EXPECT_EQ(host.mask(), QRegion(QRect(100, 80, 200, 150)));
    EXPECT_GE(card->dragResets, 1);

    // The shape follows the cards.
    card->move(300, 200);
    // An exact comparison also proves that the old place at (100, 80) was given up and not merely
    // joined by the new one.
    EXPECT_EQ(host.mask(), QRegion(QRect(300, 200, 200, 150)));
    card->hide();
    EXPECT_FALSE(host.mask().intersects(host.rect())) << "nothing of the host is left to cover other windows";
    card->show();
    EXPECT_TRUE(host.setPinnedTop(true)) << "already pinned";

    // Attaching has already logged a desktop layer entry for this host, so the log is emptied to
    // make sure the entry found below comes from unpinning.
    m_layer.log.clear();
    ASSERT_TRUE(host.setPinnedTop(false));
    EXPECT_FALSE(host.isPinnedTop());
    EXPECT_TRUE(logged(QStringLiteral("desktop layer %1").arg(host.winId())));
    // For a QWidget an empty mask means no shape at all, so the host covers its whole rectangle
    // again.
    EXPECT_TRUE(host.mask().isEmpty());
    EXPECT_FALSE(wallpaper->isVisible());
    EXPECT_TRUE(host.isVisible());
}

// Clean mode on before pinning comes back after unpinning, unless the user
// switched the double-click setting or the organiser off meanwhile.
TEST_F(DesktopHostTest, CleanModeFromBeforePinningIsForgottenWhenItsSwitchGoesOff)
{
    // Each case enters clean mode, pins, runs its step while pinned and then unpins. The flag
    // tells whether clean mode is expected back afterwards.
    const struct
    {
        const char *name;
        std::function<void(QDialogDesktopManager &)> whilePinned;
        bool parkedAfterUnpin;
    } cases[] = {
        {"nothing changed", [](QDialogDesktopManager &) {}, true},
        {"double click setting off and on",
         [](QDialogDesktopManager &) {
             // The setting ends with the value it started with, so comparing values at unpin time
             // would notice nothing. The passage through off is what has to drop the remembered
             // state.
             QSettingManager::instance()->setDoubleClickHidePartitions(false);
             QSettingManager::instance()->setDoubleClickHidePartitions(true);
         },
         false},
        {"organiser off and on",
         [](QDialogDesktopManager &host) {
             host.setManagerEnabled(false);
             host.setManagerEnabled(true);
             // Pinned once more after the switch, so that the loop's unpin meets a pinned host as
             // in the other cases.
             ASSERT_TRUE(host.setPinnedTop(true));
         },
         false},
    };
    QSettingManager::instance()->setDoubleClickHidePartitions(true);
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    auto *card = new TestCard(CardFilterFiles, true, QRect(100, 80, 200, 150));
    host.addCard(card);
    card->show();
    CardCleanMode *clean = host.cleanMode();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one host and one card, so movement left over from the step before has to
        // finish before clean mode is entered again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clean->anyCardAnimating(); }, 5000));
        clean->enter();
        ASSERT_TRUE(clean->isOn());
        ASSERT_TRUE(host.setPinnedTop(true));
        EXPECT_FALSE(clean->isOn()) << "pinning brings the cards back";
        c.whilePinned(host);
        ASSERT_TRUE(host.setPinnedTop(false));
        if (c.parkedAfterUnpin) {
            // Coming back is polled for, since it need not be complete when setPinnedTop()
            // returns.
            EXPECT_TRUE(QTest::qWaitFor([&] { return clean->isOn(); }, 5000)) << "unpinning parks them again";
        } else {
            // Nothing is left to re-enter it later either.
            EXPECT_FALSE(clean->isRememberedBeforePin());
            EXPECT_FALSE(clean->isOn()) << "the cards stay where they are";
        }
        // Puts the cards back whichever way the case ended, so the next one starts with clean mode
        // off.
        clean->leave(true);
        ASSERT_FALSE(clean->isOn());
    }
}

TEST_F(DesktopHostTest, PinningIsRefusedWhereTheHostCannotBeLifted)
{
    QDialogDesktopManager &host = makeHost();
    EXPECT_FALSE(host.setPinnedTop(true)) << "not attached";
    // Unpinning a host that is not pinned counts as success, because the requested state already
    // holds; it needs no attachment.
    EXPECT_TRUE(host.setPinnedTop(false));
    host.attachToDesktop();
    ASSERT_TRUE(host.isAttached());

    host.hide();
    EXPECT_FALSE(host.setPinnedTop(true)) << "hidden";
    // Shown again so that the next refusal can be put down to the layer and not to the hidden
    // host.
    host.show();

    // The layer refuses: the host stays where it was, the wallpaper window goes.
    m_layer.makeLayerWorks = false;
    EXPECT_FALSE(host.setPinnedTop(true));
    EXPECT_FALSE(host.isPinnedTop());
    // The wallpaper window object still exists after the failed attempt and is merely hidden, so
    // the accessor can be used here.
    EXPECT_FALSE(host.wallpaperWindow()->isVisible());
    // The layer works again before the last check, which leaves the organiser switch as the reason
    // for that refusal.
    m_layer.makeLayerWorks = true;

    QSettingManager::instance()->setDesktopManagerEnabled(false);
    EXPECT_FALSE(host.setPinnedTop(true)) << "organiser off";
}

TEST_F(DesktopHostTest, InsideTheDesktopsViewTheHostIsAChildAndIsNotPinned)
{
    // A desktop whose icon view is a window of its own inside the view: the
    // host becomes a child of the view and the view keeps the wallpaper.
    m_layer.windows[kDesktop].iconView = 11;
    m_layer.windows[kDesktop].holdsWallpaper = false;
    // Window 11 is the icon view named above and must hang below the desktop's window. The whole
    // layout is in place before the host is made, because the host chooses between child and own
    // window when it attaches.
    m_layer.add(11).parent = kDesktop;
    m_layer.windows[kDesktop].rect = QGuiApplication::primaryScreen()->geometry();
    QDialogDesktopManager &host = attachedHost();
    EXPECT_EQ(m_layer.parentOf(host.winId()), kDesktop);
    EXPECT_FALSE(m_layer.isMapped(11)) << "the icons are hidden";
    EXPECT_TRUE(m_layer.isMapped(kDesktop)) << "the view with the wallpaper stays";
    EXPECT_FALSE(host.setPinnedTop(true));
}

TEST_F(DesktopHostTest, ScreenChangesKeepTheCardsInsideTheWorkArea)
{
    QDialogDesktopManager &host = attachedHost();
    // The position lies far outside an ordinary screen, so the re-layout is forced to move the
    // card.
    auto *card = new TestCard(CardFilterFiles, true, QRect(5000, 4000, 200, 150));
    host.addCard(card);
    card->show();
    host.relayoutForScreens();
    EXPECT_EQ(card->geometrySets, 0) << "the re-layout waits for the screens to settle";
    EXPECT_TRUE(QTest::qWaitFor([&] { return (card->geometrySets) == (1); }, 2000));
    EXPECT_TRUE(card->lastSave) << "a re-layout stores the new position";
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside, left + width - 1. With a work area ending at
    // column 1919, a card 200 wide starts at 1919 - 199 = 1720 and covers 1720 to 1919. The height
    // of 150 gives bottom - 149 in the same way.
    EXPECT_EQ(card->geometry(), QRect(work.right() - 199, work.bottom() - 149, 200, 150));
}

TEST_F(DesktopHostTest, TheQuitClosesAndDeletesEveryCard)
{
    QDialogDesktopManager &host = attachedHost();
    auto *card = new TestCard(CardFilterCustom, false, QRect(10, 10, 100, 80));
    QPointer<QWidget> guard(card);
    host.addCard(card);
    bool released = false;
    QObject::connect(card, &QObject::destroyed, [&] { released = true; });
    // Quitting while pinned makes closeManager() undo the pin as well as the attachment.
    ASSERT_TRUE(host.setPinnedTop(true));
    host.closeManager();
    // The card is still read here, so it has to outlive closeManager(); its deletion is waited for
    // further down, through both the guard and the destroyed signal.
    EXPECT_TRUE(card->released);
    EXPECT_FALSE(host.isPinnedTop());
    EXPECT_FALSE(host.isAttached());
    EXPECT_FALSE(host.isVisible());
    EXPECT_TRUE(host.cards().isEmpty());
    EXPECT_TRUE(m_layer.isMapped(kDesktop));
    host.waitWorkerThreads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(guard.isNull()); }, 5000));
    EXPECT_TRUE(released);
}

TEST_F(DesktopHostTest, TheProgramsHostAsksTheToDoCardForItsDialog)
{
    // With no provider set, DesktopHost::instance() leads to the program's own manager, which the
    // spy on that manager's signal confirms.
    DesktopHost::setProvider(nullptr);
    QSignalSpy spy(QDialogDesktopManager::instance(), &QDialogDesktopManager::sigShowTodoDialog);
    DesktopHost::instance()->showTodoDialog(2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

} // namespace
