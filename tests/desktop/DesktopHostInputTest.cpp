// What the host does as the bare desktop: dropped and pasted files, the
// keys a dialog would act on, Ctrl with the wheel, the right click, the
// bottom toast, and the eye-protection temperature it announces.
#include "tests/desktop/DesktopHostFixture.h"

#include "desktop/DesktopBackgroundMenu.h"
#include "platform/fileclipboard.h"
#include "platform/keystate_p.h"
#include "tests/support/ScratchMount.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

using testsupport::DesktopHostTest;
using testsupport::TestCard;

// Drives an attached desktop host with the events a user would cause and checks what follows in
// real files, settings, cards and menus. The helpers make source files beside the test's desktop
// folder, play a whole drag, list the visible menus, and right-click with the cursor moved along.
// File transfers, icon size changes and menus finish after the event has returned, so their
// results are polled with a time limit, and a result that must not appear is checked after a fixed
// wait. Cards are placed at known coordinates, and each test picks its points to hit a card or the
// bare desktop. The last test covers the naming of new folders and needs no host.
class DesktopHostInputTest : public DesktopHostTest
{
protected:
    // A file outside the desktop folder.
    QString sourceFile(const QString &name)
    {
        // The source folder and the desktop folder both lie under the scratch path, so a plain
        // drop between them stays on one file system and counts as a move. The content is the
        // file's own name, which tells it apart from a file of the same name already on the
        // desktop.
        const QString path = m_dir.scratchPath() + QStringLiteral("/src/") + name;
        EXPECT_TRUE(m_dir.writeFile(path, name.toUtf8()));
        return path;
    }
    QString onDesktop(const QString &name) const { return m_desktopFolder + QLatin1Char('/') + name; }

    // Plays a drag that ends at pos, in the target's coordinates. The enter event goes first and
    // has to be accepted, because a real drag that is refused on entry brings no drop. A failed
    // ASSERT returns from this helper only: the test is marked as failed, but the caller runs on.
    static void drop(QWidget *target, const QPoint &pos, const QStringList &paths, Qt::DropActions actions)
    {
        // Both events only point to this object; it may live on the stack because sendEvent
        // returns after the handler has run.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }

    static QList<FacileMenu *> openMenus()
    {
        QList<FacileMenu *> menus;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // A closed menu can stay among the top-level widgets until it is deleted, so only
            // visible ones count as open.
            if (auto *menu = qobject_cast<FacileMenu *>(w); menu && menu->isVisible())
                menus.append(menu);
        }
        return menus;
    }

    // Press and release may lie at different points, to start on a card and end off it. The cursor
    // is set before each event, so that code asking QCursor::pos() sees the same point as the
    // event carries.
    void rightClick(QWidget *host, const QPoint &press, const QPoint &release)
    {
        QCursor::setPos(host->mapToGlobal(press));
        QTest::mousePress(host, Qt::RightButton, Qt::NoModifier, press);
        QCursor::setPos(host->mapToGlobal(release));
        QTest::mouseRelease(host, Qt::RightButton, Qt::NoModifier, release);
    }
};

TEST_F(DesktopHostInputTest, DroppedFilesLandInTheDesktopFolderUnlessACardTakesThem)
{
    QDialogDesktopManager &host = attachedHost();
    // This card covers x 50 to 249 and y 50 to 199, so a drop at (100, 100) hits it. The to-do
    // card covers x 300 to 499, so (350, 100) hits that one, and (600, 400) lies outside both.
    auto *card = new TestCard(CardFilterFiles, true, QRect(50, 50, 200, 150));
    auto *todo = new TestCard(CardFilterTodo, true, QRect(300, 50, 200, 150));
    host.addCard(card);
    host.addCard(todo);
    card->show();
    todo->show();

    // On the bare desktop: moved into the desktop folder.
    const QString a = sourceFile(QStringLiteral("a.txt"));
    const QString b = sourceFile(QStringLiteral("b.txt"));
    drop(&host, QPoint(600, 400), {a, b}, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return bool(QFile::exists(onDesktop(QStringLiteral("a.txt")))
                        && QFile::exists(onDesktop(QStringLiteral("b.txt"))));
        },
        5000));
    // The original may go later than the copy arrives, so its removal gets a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!QFile::exists(a)); }, 5000));

    // A source that only lets them be copied keeps its files.
    const QString c = sourceFile(QStringLiteral("c.txt"));
    // The same point as before, but the drag offers no move, so the original has to stay.
    drop(&host, QPoint(600, 400), {c}, Qt::CopyAction);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(QFile::exists(onDesktop(QStringLiteral("c.txt")))); }, 5000));
    EXPECT_TRUE(QFile::exists(c));

    // Over a card that takes them: the card's.
    const QString d = sourceFile(QStringLiteral("d.txt"));
    drop(&host, QPoint(100, 100), {d}, Qt::MoveAction);
    EXPECT_EQ(card->dropped, QStringList{d});
    // Nothing signals that a transfer did not happen, so the test gives a mistaken one 100 ms to
    // show itself before it looks at the source.
    QTest::qWait(100);
    EXPECT_TRUE(QFile::exists(d)) << "the card took it";

    // Over a card that refuses, and over the to-do card: the desktop folder.
    card->acceptsDrops = false;
    // A refusing card still records the path before it returns false, so its list cannot show the
    // refusal; the file's arrival on the desktop does.
    const QString e = sourceFile(QStringLiteral("e.txt"));
    drop(&host, QPoint(100, 100), {e}, Qt::MoveAction);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(QFile::exists(onDesktop(QStringLiteral("e.txt")))); }, 5000));
    const QString f = sourceFile(QStringLiteral("f.txt"));
    drop(&host, QPoint(350, 100), {f}, Qt::MoveAction);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(QFile::exists(onDesktop(QStringLiteral("f.txt")))); }, 5000));
    // A card records even what it refuses, so an empty list means that the to-do card was not
    // asked at all.
    EXPECT_TRUE(todo->dropped.isEmpty());
}

TEST_F(DesktopHostInputTest, BareDesktopDropsFollowTheCopyOrMoveRuleAndKeepTakenNames)
{
    QDialogDesktopManager &host = attachedHost();
    // Puts both key overrides back to -1 on any way out of the test, also when a failed ASSERT
    // returns early. The overrides belong to no object of the test, so a held Ctrl or Shift would
    // otherwise carry over into later tests.
    struct KeysReleasedAfterwards
    {
        ~KeysReleasedAfterwards()
        {
            platform::setControlKeyDownOverride(-1);
            platform::setShiftKeyDownOverride(-1);
        }
    } keys;
    // Mounting can fail on the machine that runs the tests. The folder name is then empty, and the
    // loop skips the two foreign cases while the others still run.
    testsupport::ScratchMount other(1 << 20);
    const QString foreignFolder = other.isMounted() ? other.path() : QString();
    auto foreignFile = [&](const QString &name) {
        const QString path = foreignFolder + QLatin1Char('/') + name;
        EXPECT_TRUE(m_dir.writeFile(path, name.toUtf8()));
        return path;
    };
    struct Case
    {
        const char *what;
        bool foreign; // the source lies on another file system
        int ctrl, shift;
        Qt::DropActions actions;
        bool moved; // the original is gone afterwards
    };
    // The rows cross the place of the source, the held key and the actions offered. In the third
    // row Shift asks for a move, but the drag offers only a copy, and the offer wins. The last two
    // rows differ in Shift alone, which turns the copy across file systems into a move.
    const Case cases[] = {
        {"same file system moves", false, 0, 0, Qt::CopyAction | Qt::MoveAction, true},
        {"Ctrl copies", false, 1, 0, Qt::CopyAction | Qt::MoveAction, false},
        {"a source that allows no move keeps its file", false, 0, 1, Qt::CopyAction, false},
        {"another file system copies", true, 0, 0, Qt::CopyAction | Qt::MoveAction, false},
        {"Shift moves across file systems", true, 0, 1, Qt::CopyAction | Qt::MoveAction, true},
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.foreign && foreignFolder.isEmpty())
            continue; // no second file system here: other.skipReason()
        // Set before the enter event, so that both events of the drag meet the same keys.
        platform::setControlKeyDownOverride(c.ctrl);
        platform::setShiftKeyDownOverride(c.shift);
        // Each case that runs gets a fresh name, rule1.txt, rule2.txt and so on, so a file left by
        // an earlier case cannot satisfy the wait below.
        const QString name = QStringLiteral("rule%1.txt").arg(++serial);
        const QString source = c.foreign ? foreignFile(name) : sourceFile(name);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(source)});
        // The events are built here and not by drop(), because the action left in the drop event
        // is read afterwards.
        QDragEnterEvent enter(QPoint(600, 400), c.actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&host, &enter);
        QDropEvent dropped(QPoint(600, 400), c.actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&host, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        // This holds for the moving rows too. No drag source takes part here, so where the
        // original disappears below, the receiving side has removed it.
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction) << "the source must not delete what arrived here";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(onDesktop(name)); }, 5000));
        if (c.moved)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(source); }, 5000));
        else
            EXPECT_TRUE(QFile::exists(source));
    }

    // A name the desktop has already: the dropped file takes the next free one.
    platform::setControlKeyDownOverride(0);
    // The last case to run leaves Shift held, whether or not the foreign ones were skipped, and
    // the drop below is meant to be one without keys.
    platform::setShiftKeyDownOverride(0);
    ASSERT_TRUE(m_dir.writeFile(onDesktop(QStringLiteral("taken.txt")), "mine"));
    const QString taken = sourceFile(QStringLiteral("taken.txt"));
    drop(&host, QPoint(600, 400), {taken}, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(onDesktop(QStringLiteral("taken (2).txt"))); }, 5000));
    // The old file holds "mine" and the dropped one its own name, so the content shows that the
    // old file was not overwritten.
    QFile mine(onDesktop(QStringLiteral("taken.txt")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
}

TEST_F(DesktopHostInputTest, CtrlVPastesCopiesAndEscapeNeverClosesTheHost)
{
    QDialogDesktopManager &host = attachedHost();
    const QString a = sourceFile(QStringLiteral("pasted.txt"));
    // Made on the heap because the clipboard takes ownership of the data.
    auto *data = new QMimeData;
    // Only the first address names a file that exists. The missing file and the web address must
    // not keep it from being pasted.
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(a + QStringLiteral(".gone")),
                   QUrl(QStringLiteral("https://example.org/x"))});
    QApplication::clipboard()->setMimeData(data);

    QTest::keyClick(&host, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bool(QFile::exists(onDesktop(QStringLiteral("pasted.txt")))); }, 5000));
    EXPECT_TRUE(QFile::exists(a)) << "pasting copies";

    // What a file manager cut moves.
    const QString cut = sourceFile(QStringLiteral("cut.txt"));
    // The Move mode marks the files as cut, and that mark alone makes the same key press move them
    // instead of copying.
    QApplication::clipboard()->setMimeData(
        platform::createFileMimeData({cut}, platform::FileTransferMode::Move, false));
    QTest::keyClick(&host, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(QFile::exists(onDesktop(QStringLiteral("cut.txt")))); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(cut); }, 5000)) << "a cut moves";

    // A QDialog closes on Escape and presses its default button on Return or on the keypad's
    // Enter, which carries the keypad modifier. The host has to stay visible and attached through
    // all three.
    QTest::keyClick(&host, Qt::Key_Escape);
    QTest::keyClick(&host, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(&host, Qt::Key_Return);
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.isAttached());
}

TEST_F(DesktopHostInputTest, SeveralWheelNotchesChangeTheIconSizeByOneStep)
{
    QDialogDesktopManager &host = attachedHost();
    QSettingManager *settings = QSettingManager::instance();
    settings->setDeskIconSize(4);
    // An angle delta of 120 is one notch of a common wheel; a positive one turns away from the
    // user and enlarges the icons.
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(500, 300), QPointF(host.mapToGlobal(QPoint(500, 300))), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host, &event);
    };
    // The three notches arrive within the delay and count as one step, so the size goes from 4 to
    // 5 and not to 7.
    for (int i = 0; i < 3; ++i)
        wheel(120, Qt::ControlModifier);
    EXPECT_EQ(settings->deskIconSize(), 4) << "applied 100 ms later";
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->deskIconSize() == 5; }, 10000));
    // Shift works as Ctrl does, and a notch the other way takes the size from 5 back to 4.
    wheel(-120, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (settings->deskIconSize()) == (4); }, 5000));
    wheel(120, Qt::NoModifier);
    // Longer than the 100 ms delay, so a change wrongly queued would have been applied by now.
    QTest::qWait(250);
    EXPECT_EQ(settings->deskIconSize(), 4) << "without Ctrl or Shift the wheel does nothing";

    // Starts at the largest size, where one more notch has to leave the setting as it is.
    settings->setDeskIconSize(9);
    wheel(120, Qt::ControlModifier);
    QTest::qWait(250);
    EXPECT_EQ(settings->deskIconSize(), 9) << "no size beyond the largest";
}

TEST_F(DesktopHostInputTest, OnlyARightClickOnTheBareDesktopShowsTheDesktopMenu)
{
    // Partition cards made by the attach could cover the points clicked below, so they are removed
    // and the test's own card is the only one.
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    auto *card = new TestCard(CardFilterFiles, true, QRect(50, 50, 200, 150));
    host.addCard(card);
    card->show();
    QSignalSpy clicked(&host, &QDialogDesktopManager::sigDesktopClicked);

    // Starting on a card and ending on the bare desktop: no menu.
    rightClick(&host, QPoint(100, 100), QPoint(500, 400));
    EXPECT_TRUE(openMenus().isEmpty());

    // The desktop folder's background menu runs its own loop: it is seen
    // and closed from inside that loop.
    int menusSeen = 0;
    // The right click does not return while the menu's loop runs, so the timer has to be started
    // before it. Its ticks are delivered inside that loop, where they count the menu and close it;
    // without them the test would hang.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const QList<FacileMenu *> menus = openMenus();
        // Keeps the largest number seen at one time, so two menus open together would fail the
        // check for exactly one.
        menusSeen = qMax(menusSeen, int(menus.size()));
        for (FacileMenu *menu : menus)
            menu->close();
    });
    closer.start();
    rightClick(&host, QPoint(500, 400), QPoint(505, 402));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menusSeen == 1; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(openMenus().isEmpty()); }, 5000));
    closer.stop();
    // The spy has listened since before the first right click, so a count of one also shows that
    // the press on the card announced nothing.
    EXPECT_EQ(clicked.count(), 1) << "the press on the bare desktop clears the cards' selection";

    // The card under the pointer is found; the to-do card is told apart.
    QCursor::setPos(host.mapToGlobal(QPoint(100, 100)));
    EXPECT_EQ(host.cardAtGlobalPos(host.mapToGlobal(QPoint(100, 100))), card);
    // Starts as the opposite of the expected answer, so the check fails if the call leaves it
    // untouched.
    bool notTodo = false;
    EXPECT_TRUE(host.isPointInCard(host.mapToGlobal(QPoint(100, 100)), &notTodo));
    EXPECT_TRUE(notTodo);
    // Changing the type of the same card flips the answer, so it comes from the card's current
    // setting and not from its place.
    card->setType(CardFilterTodo);
    EXPECT_TRUE(host.isPointInCard(host.mapToGlobal(QPoint(100, 100)), &notTodo));
    EXPECT_FALSE(notTodo);
    QCursor::setPos(host.mapToGlobal(QPoint(600, 500)));
    // Off the cards the result is false, yet the flag is still written: it reads true, as no to-do
    // card is there.
    EXPECT_FALSE(host.isPointInCard(host.mapToGlobal(QPoint(600, 500)), &notTodo));
    EXPECT_TRUE(notTodo);
}

// The transparent shadow margin of a card passes presses to the panel of a
// card beneath it, whether or not the upper card can be resized; the press
// comes from the window system through the host's window, as a real click
// does. (Over the bare desktop the margin of a resizable card is its resize
// grip: the card tests drag it.)
TEST_F(DesktopHostInputTest, ClicksThroughACardsMarginReachTheCardBeneath)
{
    // The upper card starts at x 280 and its panel at 288. All four points lie over the button as
    // well, so only the upper card decides whether the click reaches it.
    const struct
    {
        const char *name;
        int x;      // host coordinates: the upper card's margin runs from 280 to 287
        bool fixed; // the upper card is locked (not resizable)
        bool reachesBelow;
    } cases[] = {
        {"outer half of a resizable card's margin", 282, false, true},
        {"inner half of a resizable card's margin", 286, false, true},
        {"inner half of a locked card's margin", 286, true, true},
        {"the panel of the upper card", 292, false, false},
    };
    QDialogDesktopManager &host = attachedHostWithoutPartitions();
    auto *below = new TestCard(CardFilterFiles, true, QRect(100, 100, 200, 150));
    host.addCard(below);
    below->show();
    auto *button = new QPushButton(QStringLiteral("下方按钮"), below);
    // In height it covers host y 120 to 179, so clicks at y 150 meet both the button and the upper
    // card.
    button->setGeometry(160, 20, 38, 60); // host x 260 to 297
    button->show();
    auto *above = new TestCard(CardFilterFiles, true, QRect(280, 60, 200, 150));
    host.addCard(above);
    above->show();
    above->raise();
    // The clicks go through the host's native window, which has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicked(button, &QPushButton::clicked);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        above->deskSettings().setFixed(c.fixed);
        clicked.clear();
        // Sent to the window and not to a widget, so that Qt itself looks for the widget under the
        // point; a click sent straight to the button would bypass the margin under test.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, 150));
        EXPECT_EQ(clicked.count(), c.reachesBelow ? 1 : 0);
        EXPECT_FALSE(button->isDown()) << "the release reached the button too";
    }
}

TEST_F(DesktopHostInputTest, TheBottomToastSitsCentredAboveTheWorkAreasBottom)
{
    QDialogDesktopManager::showBottomToast(QStringLiteral("已开启随壁纸智能换肤"));
    QTooltipsEx *toast = QTooltipsEx::instance(2);
    ASSERT_TRUE(toast->isVisible());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect g = toast->geometry();
    // Centres are whole pixels, so an odd difference in width can put them one apart.
    EXPECT_LE(qAbs(g.center().x() - work.center().x()), 1);
    // With a work area ending at row 1039 and a toast 40 high, the top is 1039 - 48 - 40 = 951.
    // The toast then ends at row 990, which leaves 48 free rows above the last one.
    EXPECT_EQ(g.top(), work.bottom() - 48 - g.height());
    EXPECT_EQ(toast->hideTimer()->interval(), 2600);
}

TEST_F(DesktopHostInputTest, AnnouncesTheEyeProtectionTemperatureWithAnOffsetThePageOffers)
{
    // A hand-edited settings file with an offset beyond the page's range.
    QSettingManager::resetInstanceForTests();
    // The settings object was dropped just above, so the next call of instance() makes a new one
    // that reads this file.
    ASSERT_TRUE(m_dir.writeFile(QStringLiteral("config/settings.ini"),
                                "[Desktop]\nEnable=true\nEyeGuard=true\nEyeColorMode=0\nEyeColorValue=4500\n"));
    // The host announces the value while it is being constructed, so the spy has to be there
    // first.
    QSignalSpy announced(QSettingManager::instance(), &QSettingManager::sigDesktopEyeGuardValueChanged);
    makeHost();
    ASSERT_EQ(announced.count(), 1);
    // The 4500 in the file must not go out as it stands; the announced temperature is 3600.
    EXPECT_EQ(announced.first().first().toInt(), 3600);

    // Off while the organiser is off.
    m_host.reset();
    QSettingManager::instance()->setDesktopManagerEnabled(false);
    // Cleared after the switch, so that only what the new host announces is counted.
    announced.clear();
    makeHost();
    EXPECT_EQ(announced.count(), 0);
}

} // namespace

namespace {

// The function only proposes a name and creates nothing, so the test makes each entry itself
// before asking again. The plain name comes first, and the numbers start at 2.
TEST(DesktopBackgroundMenu, ANewFolderTakesTheFirstFreeName)
{
    testsupport::TempInstallDir dir;
    const QString folder = dir.scratchPath();
    EXPECT_EQ(newFolderName(folder), QStringLiteral("新建文件夹"));
    QDir(folder).mkdir(QStringLiteral("新建文件夹"));
    EXPECT_EQ(newFolderName(folder), QStringLiteral("新建文件夹 (2)"));
    // Opening for writing creates an empty file, which is closed again at the end of the
    // statement.
    QFile(folder + QStringLiteral("/新建文件夹 (2)")).open(QIODevice::WriteOnly);
    EXPECT_EQ(newFolderName(folder), QStringLiteral("新建文件夹 (3)")) << "a file of that name counts too";
}

} // namespace
