/*
 * Drives a helper that replaces a window's native frame: title dragging, clamping to the work
 * area, edge strips, title bar buttons and position reports. Mouse input is synthetic, and results
 * are read from the window's geometry and from signal spies. A drag runs from a press in the title
 * zone, over moves beyond the start-drag distance, to a release or a lost grab that ends it.
 * Options such as clampToWorkArea are public fields, set after construction and before the action
 * they affect.
 */
#include "widgets/frameless/QFramelessWindowHelper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/widgets/FramelessTestUtil.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"

using namespace framelesstest;

namespace {

struct Window
{
    QWidget widget;
    QFramelessWindowHelper *helper = nullptr;

    Window()
    {
        // Installed before show(), because changing the window flags of a visible widget hides it.
        helper = new QFramelessWindowHelper(&widget, 8);
        widget.setGeometry(100, 100, 300, 200);
        widget.show();
    }
    // The destructor body runs before the members are destroyed, so the helper goes while its
    // widget still exists.
    ~Window() { delete helper; }
};

// The screen without the space that task bars and docks reserve, which is what clamping is
// measured against.
QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(QFramelessWindowHelper, MakesTheWindowFramelessAndTranslucent)
{
    Window w;
    EXPECT_TRUE(w.widget.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.widget.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_TRUE(w.widget.testAttribute(Qt::WA_TranslucentBackground));
    // Before any option is set, none of the eight strips offers resizing.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(w.helper->strip(i)->isResizable()) << i;
    w.helper->setFixedContentSize(400, 198);
    // The window is 16 larger than its content both ways, twice the 8 given to the constructor.
    EXPECT_EQ(w.widget.size(), QSize(416, 214));
    EXPECT_EQ(w.helper->contentSize(), QSize(400, 198));
    w.helper->detach();
    // After detach() the helper lives on without a window and answers with an invalid size.
    EXPECT_EQ(w.helper->contentSize(), QSize(-1, -1));
}

TEST(QFramelessWindowHelper, TitleZoneArmsADragOnlyUpToTitleHeight)
{
    struct Case
    {
        int y;
        bool maximized;
        bool armed;
    };
    // The zone includes its last row: y = 40 still arms a drag and 41 does not. A maximized window
    // arms none, even inside the zone.
    const Case cases[] = {
        {40, false, true},
        {41, false, false},
        {0, false, true},
        {10, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        Window w;
        if (c.maximized)
            w.widget.showMaximized();
        press(&w.widget, QPoint(150, c.y));
        EXPECT_EQ(w.helper->isTitlePressed(), c.armed) << "y " << c.y;
        releaseGlobal(&w.widget, w.widget.mapToGlobal(QPoint(150, c.y)));
        EXPECT_FALSE(w.helper->isTitlePressed());
    }
}

TEST(QFramelessWindowHelper, TitleDragMovesTheWindowAndKeepsItInTheWorkArea)
{
    const QRect work = workArea();
    struct Case
    {
        bool clamp;
        QPoint delta;
        QPoint expected;
    };
    // Windows start at (100, 100), so a delta of (30, 20) ends at (130, 120). For the far corner
    // the + 1 is needed because QRect::right() is left + width - 1: the window's last column then
    // lies on the last column of the work area.
    const Case cases[] = {
        {false, {30, 20}, {130, 120}},
        {false, {2, 1}, {100, 100}}, // below the start-drag distance
        {true, {-500, -500}, work.topLeft()},
        {true, {5000, 5000}, {work.right() - 300 + 1, work.bottom() - 200 + 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        Window w;
        w.helper->clampToWorkArea = c.clamp;
        QSignalSpy positions(w.helper, &QFramelessWindowHelper::sigPosChanged);
        drag(&w.widget, QPoint(150, 20), c.delta);
        EXPECT_EQ(w.widget.pos(), c.expected) << c.delta.x() << "," << c.delta.y();
        EXPECT_FALSE(w.helper->isDragging());
        // The mouse grab must be given back with the release, or it would take the input meant for
        // other widgets.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // A drag that is too short moves nothing, so no position report is demanded for it.
        if (c.expected != QPoint(100, 100)) {
            ASSERT_FALSE(positions.isEmpty());
            EXPECT_EQ(positions.last().at(0).toPoint(), c.expected);
        }
    }
}

TEST(QFramelessWindowHelper, MovesAreClampedToTheWorkAreaAndChildrenToTheirParent)
{
    const QRect work = workArea();
    Window w;
    w.widget.move(-50, -80);
    EXPECT_EQ(w.widget.pos(), QPoint(-50, -80)); // clamping is off by default
    w.helper->clampToWorkArea = true;
    // The target differs from the current position, since moving a widget to where it already is
    // sends no move event to correct.
    w.widget.move(-60, -90);
    EXPECT_EQ(w.widget.pos(), work.topLeft());
    w.widget.move(work.right(), 10);
    // Too far right, the window is aligned by its right edge.
    EXPECT_EQ(w.widget.geometry().right(), work.right());

    QWidget parent;
    parent.resize(500, 400);
    QWidget child(&parent);
    QFramelessWindowHelper helper(&child, 8);
    // The helper makes the widget a window; a child window is the case of a
    // window embedded in another one, as a widget without the Window flag.
    child.setWindowFlags(Qt::Widget);
    child.setGeometry(0, 0, 100, 80);
    helper.clampToWorkArea = true;
    // Measured against the 500 x 400 parent, x becomes 500 - 100 = 400 and y rises from -20 to 0.
    // The rectangle is changed in place, and the return value tells that it was.
    QRect r(450, -20, 100, 80);
    EXPECT_TRUE(helper.clampRect(r));
    EXPECT_EQ(r, QRect(400, 0, 100, 80));
    QRect big(-10, 30, 600, 80); // wider than the parent: keeps its left edge inside
    EXPECT_TRUE(helper.clampRect(big));
    EXPECT_EQ(big.topLeft(), QPoint(0, 30));
}

TEST(QFramelessWindowHelper, PositionFilterDragEndsOnceAndNotifiesAtOnce)
{
    Window w;
    w.helper->notifyDelayMs = 120;
    // The first hook decides whether a press may arm a drag, here only right of x = 20. The second
    // turns a proposed position into the one used, here cut down to multiples of 10.
    w.helper->setTitleDragHooks([](const QPoint &p) { return p.x() > 20; },
                                [](const QPoint &p) { return QPoint(p.x() / 10 * 10, p.y() / 10 * 10); });
    QSignalSpy ended(w.helper, &QFramelessWindowHelper::sigTitleDragEnded);
    QSignalSpy positions(w.helper, &QFramelessWindowHelper::sigPosChanged);

    press(&w.widget, QPoint(10, 10)); // refused by the press filter
    EXPECT_FALSE(w.helper->isTitlePressed());
    releaseGlobal(&w.widget, w.widget.mapToGlobal(QPoint(10, 10)));

    drag(&w.widget, QPoint(150, 20), QPoint(37, 14));
    // Unfiltered, the drag would end at (137, 114); the position hook makes that (130, 110).
    EXPECT_EQ(w.widget.pos(), QPoint(130, 110));
    EXPECT_EQ(ended.count(), 1);
    // The release flushed the debounced position: no wait needed.
    ASSERT_EQ(positions.count(), 1);
    EXPECT_EQ(positions.at(0).at(0).toPoint(), QPoint(130, 110));

    // A drag that loses its grab ends as well, once.
    const QPoint start = w.widget.mapToGlobal(QPoint(150, 20));
    press(&w.widget, QPoint(150, 20));
    // 40 pixels exceed the start-drag distance, so the drag is under way before the grab is lost.
    moveGlobal(&w.widget, start + QPoint(40, 0));
    EXPECT_TRUE(w.helper->isTitleDragging());
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(&w.widget, &ungrab);
    EXPECT_FALSE(w.helper->isDragging());
    EXPECT_EQ(ended.count(), 2);
    // The event above only imitates a lost grab and leaves Qt's own grab as it was, so it is
    // released here.
    w.widget.releaseMouse();
}

TEST(QFramelessWindowHelper, DebouncedPositionArrivesOnceAfterTheLastMove)
{
    Window w;
    w.helper->notifyDelayMs = 120;
    QSignalSpy positions(w.helper, &QFramelessWindowHelper::sigPosChanged);
    w.widget.move(110, 100);
    w.widget.move(120, 100);
    w.widget.move(130, 100);
    // The three moves fall within one delay, so nothing has been reported yet.
    EXPECT_EQ(positions.count(), 0);
    // The 5000 ms are only an upper limit; the wait ends with the first signal, which must carry
    // the last position.
    ASSERT_TRUE(positions.wait(5000));
    EXPECT_EQ(positions.count(), 1);
    EXPECT_EQ(positions.at(0).at(0).toPoint(), QPoint(130, 100));
}

TEST(QFramelessWindowHelper, MaximisingHidesTheStripsAndEscIsSwallowed)
{
    Window w;
    QSignalSpy maximized(w.helper, &QFramelessWindowHelper::sigShowMaximized);
    w.widget.showMaximized();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(w.helper->strip(i)->isVisible()) << i;
    w.widget.showNormal();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(w.helper->strip(i)->isVisible()) << i;
    // One report for each change of state: true for maximising, false for going back.
    ASSERT_EQ(maximized.count(), 2);
    EXPECT_TRUE(maximized.at(0).at(0).toBool());
    EXPECT_FALSE(maximized.at(1).at(0).toBool());

    // Double-click toggles only when asked to; the state change reports again.
    framelesstest::sendMouse(&w.widget, QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton,
                             Qt::LeftButton);
    EXPECT_FALSE(w.widget.isMaximized());
    w.helper->doubleClickMaximize = true;
    framelesstest::sendMouse(&w.widget, QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton,
                             Qt::LeftButton);
    EXPECT_TRUE(w.widget.isMaximized());
    // A single toggle by double-click adds two reports to the two above.
    EXPECT_EQ(maximized.count(), 4);
}

TEST(QFramelessWindowHelper, EscNeverReachesTheWindow)
{
    // Records the keys that reach the window's own handler, so a swallowed key leaves no entry.
    // The letter is sent too, to show that other keys still pass.
    struct KeyWidget : QWidget
    {
        QList<int> keys;
        void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
    } window;
    QFramelessWindowHelper helper(&window, 8);
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_A)}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }
    EXPECT_EQ(window.keys, QList<int>{Qt::Key_A});
}

TEST(QFramelessWindowHelper, IsFreedWithItsWindow)
{
    auto *window = new QWidget;
    QPointer<QFramelessWindowHelper> helper = new QFramelessWindowHelper(window, 8);
    window->show();
    delete window;
    // The helper outlives its window for a moment: it has dropped its pointer and waits for
    // deferred deletion. No event loop runs here, so the DeferredDelete events are sent by hand
    // below.
    ASSERT_FALSE(helper.isNull());
    EXPECT_EQ(helper->window(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(helper.isNull());
}

TEST(QFramelessWindowHelper, TitleBarButtonsOnlyReportTheirClicks)
{
    Window w;
    QFramelessWindowHelper::TitleBarOptions options;
    // Markup in a title must appear literally, which is why the label's text format is checked
    // below.
    options.title = QStringLiteral("<b>a.txt</b>");
    options.height = 36;
    options.buttons = QFramelessWindowHelper::MenuButton | QFramelessWindowHelper::MinButton
                      | QFramelessWindowHelper::MaxButton | QFramelessWindowHelper::CloseButton
                      | QFramelessWindowHelper::ChromeCloseButton;
    options.background = QColor(QStringLiteral("#FAFBFC"));
    QWidget *bar = w.helper->createTitleBar(options);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 36);
    // The zone in which a press arms a drag has to match the bar, so its height is taken over.
    EXPECT_EQ(w.helper->titleHeight, 36);
    EXPECT_EQ(w.helper->titleLabel->textFormat(), Qt::PlainText);

    QSignalSpy clicks(w.helper, &QFramelessWindowHelper::sigTitlebarBtnClicked);
    struct Case
    {
        QPushButton *button;
        int btn;
        QString tip;
    };
    // The button pointers are read here, so the table has to be built after createTitleBar.
    const Case cases[] = {
        {w.helper->menuButton, 0x08, QStringLiteral("菜单")},
        {w.helper->minimizeButton, 0x04, QStringLiteral("最小化")},
        {w.helper->maximizeButton, 0x02, QStringLiteral("最大化")},
        {w.helper->closeButton, 0x01, QStringLiteral("关闭")}, // the chrome close is left out
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.button, nullptr) << c.btn;
        EXPECT_EQ(c.button->property("btn").toInt(), c.btn);
        EXPECT_EQ(c.button->toolTip(), c.tip);
        c.button->click();
        EXPECT_EQ(clicks.last().at(0).toInt(), c.btn);
    }
    EXPECT_EQ(clicks.count(), 4);
    // The clicks have only emitted their ids. Maximising or closing is left to whoever receives
    // the signal.
    EXPECT_FALSE(w.widget.isMaximized());
    EXPECT_TRUE(w.widget.isVisible());
    // The owner toggles; the button then offers the way back.
    EXPECT_EQ(w.helper->maximizeButton->toolTip(), QStringLiteral("还原"));
    w.widget.showMaximized();
    auto *max = qobject_cast<QPushButtonKx *>(w.helper->maximizeButton.data());
    ASSERT_NE(max, nullptr);
    // The icon follows the real window state, in both directions.
    EXPECT_EQ(max->iconKind(), QPushButtonKx::IconRestore);
    w.widget.showNormal();
    EXPECT_EQ(max->iconKind(), QPushButtonKx::IconMaximize);
}

namespace {

// Adds up the regions of its paint events, since one repaint can arrive in pieces and only their
// union shows how much was covered.
class PaintCounter : public QWidget
{
public:
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painted += event->region();
    }
};

} // namespace

TEST(QFramelessWindowHelper, HidingRepaintsTheProgramsWindowsBelowInFull)
{
    PaintCounter below;
    below.setGeometry(0, 0, 500, 400);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    QWidget window;
    QFramelessWindowHelper helper(&window);
    // Centering would override the geometry set next, and the window has to lie over the one
    // below.
    helper.centerOnFirstShow = false;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets paints left over from showing the windows finish, so that the counters reset below see
    // only what hiding causes.
    QCoreApplication::processEvents();
    below.paints = 0;
    below.painted = QRegion();

    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return below.paints > 0; }, 5000));
    // The whole 500 x 400 widget must be painted, not just the 200 x 150 area that was uncovered.
    EXPECT_EQ(below.painted.boundingRect(), below.rect());
}
