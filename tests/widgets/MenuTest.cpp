/*
 * Drives buttons and popup menus with synthetic mouse, keyboard and hover input, then checks the
 * state, signals and screen geometry that result. Button fades are stepped by calling the timer
 * slot directly, while delayed clicks and menu closing are awaited in real time. A menu gets its
 * rows first and is then opened with exec, which returns while the menu is still showing, so the
 * test can go on to act on it. Opened menus are held in a QPointer because a triggered menu
 * destroys itself; where nothing was triggered, the test deletes it. Expected positions are worked
 * out from the primary screen, so a screen must be present.
 */
#include "widgets/InteractiveButtonBase.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(InteractiveButtonTest, ContentModesFollowTheSetters)
{
    // The mode follows which setters were called and in what order, and the alignment changes with
    // it: text alone is centred, while an icon with text is aligned left. Setting a pixmap drops
    // the icon but keeps the text, hence PixmapText at the end of this block.
    InteractiveButtonBase b;
    const QIcon icon(QStringLiteral(":/Img/res/logo.svg"));
    b.setText(QStringLiteral("打开"));
    EXPECT_EQ(b.contentMode(), InteractiveButtonBase::Text);
    EXPECT_EQ(b.align(), Qt::AlignCenter);
    b.setIcon(icon);
    EXPECT_EQ(b.contentMode(), InteractiveButtonBase::IconText);
    EXPECT_EQ(b.align(), Qt::AlignLeft | Qt::AlignVCenter);
    // The icon is sized from the font, one text line high, so it has to be compared with the
    // button's own font and not with a fixed number.
    EXPECT_EQ(b.iconSize(), QFontMetrics(b.font()).lineSpacing());
    b.setPixmap(QPixmap(8, 8));
    EXPECT_EQ(b.contentMode(), InteractiveButtonBase::PixmapText);
    EXPECT_TRUE(b.icon().isNull());

    // A null icon still switches the mode: what counts is the call to setIcon, not whether there
    // is something to draw.
    InteractiveButtonBase nullIcon;
    nullIcon.setText(QStringLiteral("x"));
    nullIcon.setIcon(QIcon());
    EXPECT_EQ(nullIcon.contentMode(), InteractiveButtonBase::IconText);

    // Setting an empty text after an icon falls back to Icon rather than IconText, so no room is
    // kept for a missing label.
    InteractiveButtonBase iconOnly;
    iconOnly.setIcon(icon);
    iconOnly.setText(QString());
    EXPECT_EQ(iconOnly.contentMode(), InteractiveButtonBase::Icon);

    // The property can be written but reads back empty, so it can't be used to find out which icon
    // is set.
    b.setProperty("icon_path", QStringLiteral(":/Img/res/logo.svg"));
    EXPECT_EQ(b.property("icon_path").toString(), QString());
}

TEST(InteractiveButtonTest, IntegerSquareRootKeepsTheSign)
{
    struct Case
    {
        int n;
        int r;
    };
    // The root is cut down to a whole number and the sign is put back afterwards. 8 gives 2
    // because 3 * 3 is already 9, 2499 gives 49 because 50 * 50 is 2500, and -10 gives -3 from the
    // root of 10.
    for (const Case &c :
         {Case{0, 0}, Case{1, 1}, Case{8, 2}, Case{9, 3}, Case{2500, 50}, Case{2499, 49}, Case{-10, -3}})
        EXPECT_EQ(InteractiveButtonBase::isqrt(c.n), c.r) << c.n;
}

TEST(InteractiveButtonTest, DisableTwiceAndSimulatedClicks)
{
    QWidget parent;
    auto *b = new InteractiveButtonBase(&parent);
    b->resize(60, 30);
    b->setDisabled(true);
    // Disabling isn't counted: after two calls with true, a single call with false must make the
    // button receive the mouse again.
    b->setDisabled(true);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(b->testAttribute(Qt::WA_TransparentForMouseEvents));
    b->setDisabled(false);
    EXPECT_FALSE(b->testAttribute(Qt::WA_TransparentForMouseEvents));

    QSignalSpy clicks(b, &QPushButton::clicked);
    // simulateClick takes the state to reach and clicks just when the button isn't in it yet. The
    // state is set to true first, so asking for true emits nothing and asking for false emits one
    // click.
    b->setState(true);
    b->simulateClick(true, false); // already in that state
    EXPECT_EQ(clicks.count(), 0);
    b->simulateClick(false, false);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(b->isHovering());
}

TEST(InteractiveButtonTest, RightClickMeasuresItsOwnTravel)
{
    InteractiveButtonBase b;
    b.resize(80, 30);
    QSignalSpy right(&b, &InteractiveButtonBase::rightClicked);
    // The left drag leaves a press at 5,5 and a release at 70,25 behind. The right click that
    // follows must be measured from its own press at 40,15; measured from the old left press it
    // would look like a drag and be dropped.
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(70, 25)); // a left drag
    QTest::mouseClick(&b, Qt::RightButton, Qt::NoModifier, QPoint(40, 15));
    EXPECT_EQ(right.count(), 1);
    // The same path with the right button moves 65 pixels across and 20 down between press and
    // release, which is too far for a click, so the count stays at 1.
    QTest::mousePress(&b, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(&b, Qt::RightButton, Qt::NoModifier, QPoint(70, 25));
    EXPECT_EQ(right.count(), 1); // dragged: no click
}

TEST(InteractiveButtonTest, DoubleClickModeDelaysSingleClicks)
{
    InteractiveButtonBase b;
    b.resize(60, 30);
    b.setDoubleClickMode(true);
    QSignalSpy clicks(&b, &QPushButton::clicked);
    QSignalSpy doubles(&b, &InteractiveButtonBase::doubleClicked);
    const QPoint p(30, 15);
    // Two clicks at the same point in quick succession must give one doubleClicked and no clicked.
    // In this mode a single click is held back until it's known that no second one follows.
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(clicks.count(), 0);

    // 600 ms outlasts the 500 ms delay, so a click still pending after the double click would have
    // shown up by now.
    QTest::qWait(600); // the double click stopped the delayed click
    EXPECT_EQ(clicks.count(), 0);
    // A lone click is silent right after the release and arrives once the delay has run out. The
    // wait allows far more than 500 ms so that a slow machine doesn't fail the test.
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(clicks.wait(5000)); // delivered 500 ms after the release
    EXPECT_EQ(doubles.count(), 1);
}

TEST(InteractiveButtonTest, HoverFadesInAndOutWithLaterSignals)
{
    InteractiveButtonBase b;
    b.resize(60, 30);
    QSignalSpy enterLater(&b, &InteractiveButtonBase::signalMouseEnterLater);
    QSignalSpy leaveLater(&b, &InteractiveButtonBase::signalMouseLeaveLater);
    // The steps are made by hand and no event loop runs in between, so the real timer can't add
    // steps of its own. Each step adds 5: 19 steps give 95 with no signal yet, and the 20th
    // reaches 100 and emits signalMouseEnterLater.
    b.simulateHover();
    for (int i = 0; i < 19; ++i)
        b.anchorTimeOut();
    EXPECT_EQ(b.hoverProgress(), 95);
    EXPECT_EQ(enterLater.count(), 0);
    b.anchorTimeOut();
    EXPECT_EQ(enterLater.count(), 1);
    // Starts the fade out. 25 steps are enough to get back to 0, and the leave signal must come
    // once, even if some steps are left over at the end.
    b.discardHoverPress(true);
    for (int i = 0; i < 25; ++i)
        b.anchorTimeOut();
    EXPECT_EQ(b.hoverProgress(), 0);
    EXPECT_EQ(leaveLater.count(), 1);
}

TEST(MenuTextTest, MnemonicsAndDisplayText)
{
    struct Case
    {
        const char *text;
        int key;
        const char *shown;
    };
    // A letter in brackets or a leading letter or digit after the ampersand gives a key, whatever
    // its case: "(&s)" gives Key_S. Key_Exit stands for no mnemonic, as with "&打开". The displayed
    // text loses the ampersand in the bracketed and digit forms, but "&Open file" and "&打开" keep
    // theirs.
    const Case cases[] = {
        {"打开(&O)", Qt::Key_O, "打开(O)"},   {"&Open file", Qt::Key_O, "&Open file"},
        {"&3 recent", Qt::Key_3, "3 recent"}, {"&打开", Qt::Key_Exit, "&打开"},
        {"无助记", Qt::Key_Exit, "无助记"},   {"Save (&s)", Qt::Key_S, "Save (s)"},
    };
    for (const Case &c : cases) {
        // The table holds narrow UTF-8 literals, so both columns are converted explicitly before
        // the comparison.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(FacileMenu::mnemonicKey(text), c.key) << c.text;
        EXPECT_EQ(FacileMenu::displayText(text), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST(MenuTest, SeparatorsRowsAndColumns)
{
    FacileMenu menu;
    // An empty menu has no row to separate, so the call is refused with null. The same call
    // succeeds further down, once rows exist.
    EXPECT_EQ(menu.addSeparator(), nullptr);
    // Makes the menu lay itself out as if the screen were 120 pixels high. It comes before the
    // rows because the limit is applied while they are added.
    menu.setScreenHeight(120);
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(menu.addTextAction(QStringLiteral("项目 %1").arg(i)), nullptr);
    // Six rows don't fit into 120 pixels, so the later ones go into further columns instead of
    // being refused.
    EXPECT_GT(menu.columnCount(), 1);
    EXPECT_NE(menu.addSeparator(), nullptr);
    EXPECT_EQ(menu.items().size(), 6); // separators are not rows

    // With wrapping off, a text row that no longer fits is refused and addTextAction returns null.
    // Callers in this mode must therefore check the result before using the row.
    FacileMenu strict;
    strict.wrapColumns = false;
    strict.setScreenHeight(120);
    int added = 0;
    // Adds 1 for each row that was accepted and 0 for each null.
    for (int i = 0; i < 6; ++i)
        added += strict.addTextAction(QStringLiteral("项目")) != nullptr;
    EXPECT_LT(added, 6);
    // A separator and a row from addItemAction are still accepted after text rows have been
    // refused, and the menu stays at one column.
    EXPECT_NE(strict.addSeparator(), nullptr);
    EXPECT_NE(strict.addItemAction(QStringLiteral("强制"), nullptr), nullptr);
    EXPECT_EQ(strict.columnCount(), 1);
    strict.adjustSize();
    EXPECT_LE(strict.height(), 120) << "the refused rows leave room for the closing row and the margins";
}

TEST(MenuTest, TriggerRunsTheCallbackThenClosesLater)
{
    QPointer<FacileMenu> menu = new FacileMenu;
    // The handlers below write to this list by reference, so it records the order in which they
    // ran. The callback must come before the signal.
    QStringList order;
    FacileMenuItem *row =
        menu->addTextAction(QStringLiteral("刷新(&R)"), [&] { order << QStringLiteral("callback"); });
    QObject::connect(menu, &FacileMenu::signalActionTriggered, [&](FacileMenuItem *a) {
        EXPECT_EQ(a, row);
        order << QStringLiteral("signal");
    });
    menu->exec(QPoint(100, 100));
    // Created before the key press, so that the destruction can't be missed.
    QSignalSpy destroyed(menu.data(), &QObject::destroyed);
    QTest::keyClick(menu, Qt::Key_R); // the mnemonic clicks the row
    EXPECT_EQ(order, QStringList({QStringLiteral("callback"), QStringLiteral("signal")}));
    EXPECT_TRUE(menu->isVisible()); // still showing the ripple
    // The menu closes and destroys itself some time after the trigger, which needs the event loop.
    // Code that keeps a plain pointer to a menu past this point would be left dangling.
    EXPECT_TRUE(destroyed.wait(5000));
    EXPECT_TRUE(menu.isNull());
}

TEST(MenuTest, KeyboardNavigationAndSubMenus)
{
    // Rows are numbered without the separator: 第一 is 0, the disabled row is 1 and the sub-menu's
    // row is 2. The indexes expected below rest on this.
    QPointer<FacileMenu> menu = new FacileMenu;
    menu->addTextAction(QStringLiteral("第一"));
    menu->addSeparator();
    FacileMenuItem *disabled = menu->addTextAction(QStringLiteral("禁用"));
    disabled->setDisabled(true);
    FacileMenu *sub = menu->addTextMenu(QStringLiteral("更多"));
    sub->addTextAction(QStringLiteral("子项一"));
    sub->addTextAction(QStringLiteral("子项二"));
    menu->exec(QPoint(50, 50));

    // Nothing is selected at first, so the first Down picks row 0 and also turns keyboard mode on.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_TRUE(menu->isKeyboardMode());
    QTest::keyClick(menu, Qt::Key_Down); // skips the disabled row
    EXPECT_EQ(menu->currentIndex(), 2);
    QTest::keyClick(menu, Qt::Key_Down); // wraps
    EXPECT_EQ(menu->currentIndex(), 0);
    // Up from row 0 wraps the other way, to the last row.
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->currentIndex(), 2);

    // Right opens the sub-menu of the current row and selects its first entry in keyboard mode, so
    // the arrow keys can carry on there without another step.
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->currentIndex(), 0);
    EXPECT_TRUE(sub->isKeyboardMode());
    EXPECT_EQ(menu->openSubMenu(), sub);
    // The key goes to the sub-menu, which now has the keyboard. Left closes the sub-menu again.
    QTest::keyClick(sub, Qt::Key_Left);
    EXPECT_FALSE(sub->isVisible());
    delete menu.data();
}

TEST(MenuTest, PlacementNearTheScreenEdgesKeepsTheMenuOnScreen)
{
    const QRect S = QGuiApplication::primaryScreen()->geometry();
    // After means the menu starts just past the point, Before that it ends just short of it, and
    // Pushed that it is shifted back from the screen edge.
    enum Side { After, Before, Pushed };
    struct Case
    {
        const char *name;
        QPoint pos;
        int fixedWidth; // 0: natural width
        Side horizontal;
        Side vertical;
    };
    const Case cases[] = {
        {"middle", S.center(), 0, After, After},
        {"near the right edge", {S.right() - 10, S.top() + 100}, 0, Before, After},
        {"near the bottom edge", {S.left() + 100, S.bottom() - 10}, 0, After, Before},
        {"bottom-right corner", {S.right(), S.bottom()}, 0, Before, Before},
        // Wider than the room left of the point: pushed back, not flipped.
        {"wide menu near the right edge", {S.right() - 200, S.top() + 100}, S.width() * 5 / 8, Pushed, After},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<FacileMenu> menu = new FacileMenu;
        // The width is fixed before exec, because the placement depends on how wide the menu is
        // when it opens.
        if (c.fixedWidth > 0)
            menu->setFixedWidth(c.fixedWidth);
        for (int i = 0; i < 3; ++i)
            menu->addTextAction(QStringLiteral("项目 %1").arg(i));
        menu->exec(c.pos);
        const QRect g = menu->geometry();
        EXPECT_TRUE(S.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        switch (c.horizontal) {
        // QRect::right is the last column inside the rectangle, not the one after it. With the
        // point at x 500, a menu after it starts at 501 and a menu before it ends at 498.
        case After: EXPECT_EQ(g.left(), c.pos.x() + 1); break;
        case Before: EXPECT_EQ(g.right(), c.pos.x() - 2); break; // one pixel apart, as below
        // On a screen whose last column is 1919, a pushed menu has its last column at 1917,
        // wherever the point was.
        case Pushed: EXPECT_EQ(g.right(), S.right() - 2); break;
        }
        switch (c.vertical) {
        case After: EXPECT_EQ(g.top(), c.pos.y() + 1); break;
        case Before: EXPECT_EQ(g.bottom(), c.pos.y() - 2); break;
        case Pushed: EXPECT_EQ(g.bottom(), S.bottom() - 2); break;
        }
        delete menu.data();
    }
}

TEST(MenuTest, WithoutAPointTheMenuOpensBesideTheCursor)
{
    const QRect S = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        QPoint cursor;
        // Tell on which axis the menu is expected to flip to the other side of the cursor.
        bool left, above;
    };
    const Case cases[] = {
        {{200, 150}, false, false}, {{S.right() - 5, 150}, true, false}, {{200, S.bottom() - 5}, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // Calling exec without a point uses the real cursor, so it has to be moved first. If the
        // platform doesn't let the test move it, the assertion stops here, since the positions
        // below would mean nothing.
        QCursor::setPos(c.cursor);
        ASSERT_EQ(QCursor::pos(), c.cursor);
        QPointer<FacileMenu> menu = new FacileMenu;
        menu->addTextAction(QStringLiteral("刷新"));
        menu->exec();
        const QRect g = menu->geometry();
        EXPECT_TRUE(S.contains(g));
        // With the cursor at x 200 the menu starts at 206. Flipped, its last column lies 3 pixels
        // beyond the cursor, so 1914 gives 1917. The vertical axis uses the same offsets.
        EXPECT_EQ(c.left ? g.right() : g.left(), c.left ? c.cursor.x() + 3 : c.cursor.x() + 6) << c.cursor.x();
        EXPECT_EQ(c.above ? g.bottom() : g.top(), c.above ? c.cursor.y() + 3 : c.cursor.y() + 6) << c.cursor.y();
        delete menu.data();
    }
}

TEST(MenuTest, KeyboardSubMenuOpensBesideItsRow)
{
    const QRect S = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char *name;
        QPoint pos;
        bool left, above;
    };
    const Case cases[] = {
        {"room right and below", {S.left() + 50, S.top() + 50}, false, false},
        {"near the right edge", {S.right() - 10, S.top() + 50}, true, false},
        {"near the bottom edge", {S.left() + 50, S.bottom() - 10}, false, true},
        {"bottom-right corner", {S.right() - 10, S.bottom() - 10}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<FacileMenu> menu = new FacileMenu;
        menu->addTextAction(QStringLiteral("第一"));
        FacileMenu *sub = menu->addTextMenu(QStringLiteral("更多"));
        // Eight entries make the sub-menu much taller than the room left near the bottom edge,
        // which forces it upwards in those cases.
        for (int i = 0; i < 8; ++i)
            sub->addTextAction(QStringLiteral("子项 %1").arg(i));
        // addTextMenu returns the sub-menu, not the row that opens it, so the row is fetched from
        // the end of the list.
        FacileMenuItem *row = menu->items().last();
        menu->exec(c.pos);
        // With nothing selected yet, Up starts from the end and lands on the sub-menu's row.
        QTest::keyClick(menu, Qt::Key_Up); // the last row
        QTest::keyClick(menu, Qt::Key_Right);
        ASSERT_TRUE(sub->isVisible());

        // The sub-menu's geometry is in screen coordinates, so the row is mapped to them too. A
        // row from x 51 with a width of 200 ends at 250, and a sub-menu to its right starts at
        // 252, leaving one column free. On the left, the sub-menu's last column falls on the row's
        // first one.
        const QRect r(row->mapToGlobal(QPoint(0, 0)), row->size());
        const QRect g = sub->geometry();
        EXPECT_TRUE(S.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        // Beside the row: after its right edge, or ending on its left edge.
        if (c.left)
            EXPECT_EQ(g.right(), r.left());
        else
            EXPECT_EQ(g.left(), r.right() + 2);
        // Level with the row's top, or ending on it.
        if (c.above)
            EXPECT_EQ(g.bottom(), r.top());
        else
            EXPECT_EQ(g.top(), r.top() + 1);
        delete menu.data();
    }
}

TEST(MenuTest, HoveringASubMenuRowOpensItAndAnotherRowClosesIt)
{
    QPointer<FacileMenu> menu = new FacileMenu;
    FacileMenuItem *plain = menu->addTextAction(QStringLiteral("普通"));
    FacileMenu *sub = menu->addTextMenu(QStringLiteral("更多"));
    sub->addTextAction(QStringLiteral("子项"));
    FacileMenuItem *owner = menu->items().last();
    menu->exec(QPoint(50, 50));
    owner->simulateHover(); // the sub-menu opens once the hover tint is complete
    // Opening waits for the hover animation, so the event loop has to run until it is done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 5000));
    EXPECT_EQ(menu->openSubMenu(), sub);
    // Closing doesn't wait: hovering another row hides the sub-menu within the call and clears
    // openSubMenu.
    plain->simulateHover();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(menu->openSubMenu(), nullptr);
    delete menu.data();
}

// A window that keeps the areas it painted.
class PaintRecorder : public QWidget
{
public:
    QRegion painted;

protected:
    // Regions are united, so an area painted in several events counts as a whole. The test empties
    // the region when a new measurement begins.
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

// A sub-menu that goes leaves no line of itself on the window below: that
// window paints the area again, one pixel wider on every side.
TEST(MenuTest, AHiddenSubMenuHasTheWindowBelowPaintWhereItWas)
{
    PaintRecorder below;
    below.setGeometry(100, 100, 600, 500);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    QPointer<FacileMenu> menu = new FacileMenu;
    FacileMenu *sub = menu->addTextMenu(QStringLiteral("新建(W)"));
    sub->addTextAction(QStringLiteral("文件夹(F)"));
    sub->addTextAction(QStringLiteral("文本文档"));
    menu->exec(QPoint(200, 200));
    menu->expandSubMenu(menu->items().last());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, 5000));
    // Taken while the sub-menu is showing, to know afterwards which area it covered.
    const QRect where = sub->geometry();
    // Lets paints that are already queued happen before the record is emptied; otherwise they
    // could be mistaken for the repaint caused by hiding.
    QCoreApplication::processEvents();
    below.painted = QRegion();

    sub->hide();
    // Converts the area to the window's own coordinates, grows it by one pixel on each side and
    // clips it to the window, which can't paint beyond its edges.
    const QRect expected =
        QRect(below.mapFromGlobal(where.topLeft()), where.size()).adjusted(-1, -1, 1, 1) & below.rect();
    // An empty area would count as fully painted at once and the check below would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    // Subtracting what was painted from what was expected leaves nothing once the whole area is
    // covered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (QRegion(expected) - below.painted).isEmpty(); }, 2000))
        << "painted " << below.painted.boundingRect().x() << "," << below.painted.boundingRect().y() << " "
        << below.painted.boundingRect().width() << "x" << below.painted.boundingRect().height();
    delete menu.data();
}

TEST(MenuTest, EmptySubMenuAsksToBeFilled)
{
    FacileMenu menu;
    FacileMenu *sub = menu.addTextMenu(QStringLiteral("文件夹"));
    FacileMenuItem *row = menu.items().last();
    QSignalSpy prepare(sub, &FacileMenu::signalShowPrepare);
    // An empty sub-menu emits signalShowPrepare so that a listener can fill it. Nobody does so
    // here, so it stays hidden. Once it has an entry, expanding shows it without asking again.
    menu.expandSubMenu(row);
    EXPECT_EQ(prepare.count(), 1);
    EXPECT_FALSE(sub->isVisible());
    sub->addTextAction(QStringLiteral("内容"));
    menu.expandSubMenu(row);
    EXPECT_EQ(prepare.count(), 1);
    EXPECT_TRUE(sub->isVisible());
    sub->hide();
}

TEST(MenuTest, CheckableRowsAndDangerStyle)
{
    FacileMenu menu;
    FacileMenuItem *row = menu.addTextAction(QStringLiteral("置顶"));
    row->setCheckable(true);
    row->setState(true);
    FacileMenuItem *quit = menu.addTextAction(QStringLiteral("退出"));
    quit->setDangerStyle();
    EXPECT_EQ(quit->getTextColor(), QColor(231, 76, 60));
    EXPECT_TRUE(quit->hasCustomTextColor());
    // Grabbing the row runs its painting code in the checked state.
    EXPECT_FALSE(row->grab().isNull());
}

} // namespace
