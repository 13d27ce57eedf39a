/*
 * Checks how the shared widgets behave under the search program's options and that the defaults
 * return afterwards. The options are global state: the fixture installs the search set before each
 * test and restores the defaults after it, and some tests switch sets midway to compare both. The
 * frameless window tests send mouse, key and move events to a decorated window and compare its
 * geometry and signals with fixed numbers. Those numbers include a shadow margin of 8 pixels per
 * side, so a window is 16 larger than its content each way.
 */
#include "widgets/QImageHelper.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRoundWidget.h"
#include "widgets/SvgTint.h"
#include "widgets/WidgetOptions.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/frameless/QShadowBorder.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tests/widgets/FramelessTestUtil.h"

namespace {

// Must keep the order in which the helper numbers its strips, since the values go straight to
// strip(i). Unscoped, so they convert to int.
enum StripIndex { L, R, T, B, TL, TR, BL, BR };

// A window decorated by the helper of whichever program's options are set.
struct FramelessWindow
{
    QWidget widget;
    QFramelessWindowHelper *helper = nullptr;

    explicit FramelessWindow(int cornerRadius = 8)
    {
        helper = new QFramelessWindowHelper(&widget, cornerRadius);
        // Starts above the minimum of 656 x 536, which leaves room to shrink in the drag cases.
        widget.setGeometry(100, 100, 700, 560);
        widget.show();
    }
    // The body runs before the members are destroyed, so the helper goes while its widget still
    // exists.
    ~FramelessWindow() { delete helper; }
    QShadowBorder *strip(int i) const { return helper->strip(i); }
};

// Returns a point, in the strip's own coordinates, at which a press starts a resize. With an outer
// radius of 16 the bottom right corner is grabbed at (14, 14); sides are grabbed 4 pixels in, away
// from their ends. The drag cases use only L, R, B and BR.
QPoint edgeGrabPoint(QShadowBorder *strip)
{
    const int far = strip->outerRadius() - 2;
    switch (strip->edges()) {
    case QShadowBorder::BottomRight: return QPoint(far, far);
    case QShadowBorder::Left:
    case QShadowBorder::Right: return QPoint(4, 60);
    default: return QPoint(40, 4);
    }
}

class SearchProgramOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { setWidgetOptions(searchProgramWidgetOptions()); }
    // Also needed by tests that change the options themselves; otherwise their last set would stay
    // for whatever runs next in the process.
    void TearDown() override { setWidgetOptions(WidgetOptions()); }
};

TEST_F(SearchProgramOptionsTest, TheSearchProgramsVariantsFollowItsOptions)
{
    QPushButtonKx button(QStringLiteral("搜索"), QPushButtonKx::StylePrimary);
    EXPECT_EQ(button.textPixelSize(), 12);

    QImageHelper helper;
    ASSERT_TRUE(helper.load(QStringLiteral(":/Img/res/logo.svg"), 4, 2));
    EXPECT_EQ(helper.rows(), 1);
    EXPECT_EQ(helper.frameWidth(), 48);

    QLineEditKx edit;
    EXPECT_EQ(edit.height(), 38);
    edit.setFieldHeight(48);
    EXPECT_EQ(edit.height(), 48);
    // The height set by setFieldHeight() wins over a plain resize, so the 30 has no effect.
    edit.resize(200, 30);
    EXPECT_EQ(edit.height(), 48);
    EXPECT_EQ(edit.font().pixelSize(), 12);
    EXPECT_EQ(edit.contextMenuPolicy(), Qt::DefaultContextMenu);

    EXPECT_GT(svgSourceCache().maxCost(), 1 << 20); // no eviction

    FacileMenu menu;
    FacileMenuItem *row = menu.addTextAction(QStringLiteral("打开"));
    EXPECT_EQ(row->font().pixelSize(), 12);
    EXPECT_EQ(row->getHoverColor(), QColor(245, 247, 251));
}

TEST_F(SearchProgramOptionsTest, ShadowStripsKeepRadiusEightAndResizeTheWindowDirectly)
{
    // Asks for radius 4 on purpose: under these options the strips keep 8 whatever the constructor
    // gets. The setters below are ignored in the same way.
    FramelessWindow w(4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w.strip(i)->cornerRadius(), 8) << i;
    w.helper->setShadowRadius(2);
    w.helper->setShadowEnabled(false);
    int hookCalls = 0;
    // Captures the counter by reference; it must still be 0 after all drags, which proves the hook
    // is never consulted.
    w.helper->setResizeGeometryHook([&](const QRect &r, Qt::Edges) {
        ++hookCalls;
        return r;
    });
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w.strip(i)->outerRadius(), 16) << i;
        EXPECT_TRUE(w.strip(i)->isShadowEnabled()) << i;
        EXPECT_FALSE(w.strip(i)->hasGeometryHook()) << i;
    }
    EXPECT_EQ(w.strip(TL)->geometry(), QRect(0, 0, 16, 16));

    w.widget.setMaximumSize(800, 600);
    w.helper->setResizable(true);
    QSignalSpy ended(w.helper, &QFramelessWindowHelper::sigResizeDragEnded);
    QSignalSpy resized(w.helper, &QFramelessWindowHelper::sigResized);
    w.helper->notifyDelayMs = 120; // not used: the size is reported at once
    struct Case
    {
        int strip;
        QPoint delta;
        QRect expected;
    };
    // The rows share one window, so each starts from the result before it. R: 700 + 30 = 730. L:
    // 730 - 100 = 630 is under the minimum, so the width stops at 656 and x becomes 830 - 656 =
    // 174. B: 660 is cut to 600. BR: the width is already at its minimum, and the height becomes
    // 600 - 7 = 593.
    const Case cases[] = {
        {R, {30, 0}, QRect(100, 100, 730, 560)},
        {L, {100, 0}, QRect(174, 100, 656, 560)}, // stops at 656, the right edge stays
        {B, {0, 100}, QRect(174, 100, 656, 600)}, // stops at the maximum
        {BR, {-5, -7}, QRect(174, 100, 656, 593)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.strip);
        QShadowBorder *strip = w.strip(c.strip);
        QSignalSpy sizes(strip, &QShadowBorder::sigSizeChanged);
        // Taken before the press and kept in global coordinates, because the strip itself moves
        // while the window is resized.
        const QPoint start = strip->mapToGlobal(edgeGrabPoint(strip));
        framelesstest::press(strip, edgeGrabPoint(strip));
        // Two moves: every move resizes from the delta since the last one.
        framelesstest::moveGlobal(strip, start + c.delta / 2);
        framelesstest::moveGlobal(strip, start + c.delta);
        EXPECT_FALSE(strip->isPollActive());
        framelesstest::releaseGlobal(strip, start + c.delta);
        EXPECT_EQ(w.widget.geometry(), c.expected) << "strip " << c.strip;
        // One signal per drag, although the pointer moved twice.
        EXPECT_EQ(sizes.count(), 1) << "strip " << c.strip;
        ASSERT_FALSE(resized.isEmpty());
        // The reported size is the content without the shadow: a window of 730 x 560 reports 714 x
        // 544.
        EXPECT_EQ(resized.last().at(0).toSize(), c.expected.size() - QSize(16, 16));
    }
    EXPECT_EQ(resized.count(), 4);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_EQ(ended.count(), 0);
}

TEST_F(SearchProgramOptionsTest, WindowHelperReportsEveryMoveAndNeverClamps)
{
    FramelessWindow w;
    // This and the settings below would delay, clamp or filter moves under other options; here
    // none of them may take effect.
    w.helper->notifyDelayMs = 120;
    w.helper->clampToWorkArea = true;
    w.helper->dragBounds = QRect(0, 0, 900, 700);
    bool filtered = false;
    w.helper->setTitleDragHooks(nullptr, [&](const QPoint &p) {
        filtered = true;
        return p;
    });
    QSignalSpy positions(w.helper, &QFramelessWindowHelper::sigPosChanged);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint outside(work.left() - 60, work.top() - 90);
    // Each point differs from the current position, since moving a widget to where it already is
    // sends no move event.
    for (const QPoint &p : {QPoint(110, 100), QPoint(120, 100), outside}) {
        w.widget.move(p);
        ASSERT_FALSE(positions.isEmpty());
        EXPECT_EQ(positions.last().at(0).toPoint(), p) << "reported at once";
        EXPECT_EQ(w.widget.pos(), p) << "never clamped";
    }

    // A title drag where the window system offers none: the helper moves the
    // window, past the drag bounds, with no filter and no clamping.
    w.widget.move(100, 100);
    QSignalSpy dragEnded(w.helper, &QFramelessWindowHelper::sigTitleDragEnded);
    framelesstest::drag(&w.widget, QPoint(300, 20), QPoint(-400, -300));
    // 100 - 400 = -300 and 100 - 300 = -200, far outside dragBounds, which begin at 0.
    EXPECT_EQ(w.widget.pos(), QPoint(-300, -200));
    EXPECT_FALSE(filtered);
    EXPECT_EQ(dragEnded.count(), 0);
    EXPECT_FALSE(w.helper->isDragging());
    // A grab left behind would send the mouse input of later tests to this window.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(SearchProgramOptionsTest, EscReachesTheWindowAndAltSpaceReachesNoWidget)
{
    struct Case
    {
        bool search;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reaches;
    };
    const Case cases[] = {
        {true, Qt::Key_Space, Qt::AltModifier, false},
        {true, Qt::Key_Space, Qt::NoModifier, true},
        {true, Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier, false},
        {true, Qt::Key_Escape, Qt::NoModifier, true},
        {false, Qt::Key_Space, Qt::AltModifier, true},
        {false, Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        // Set before the window and helper are built, so both live entirely under this row's
        // options.
        setWidgetOptions(c.search ? searchProgramWidgetOptions() : WidgetOptions());
        struct KeyWidget : QWidget
        {
            int keys = 0;
            // Counts the presses that get through and does not call the base class, so a press has
            // no other effect.
            void keyPressEvent(QKeyEvent *) override { ++keys; }
        };
        KeyWidget window;
        auto *helper = new QFramelessWindowHelper(&window);
        auto *button = new QPushButton(QStringLiteral("搜索"), &window);
        window.show();
        QSignalSpy clicks(button, &QPushButton::clicked);
        // Space goes to a focused button, Esc to the window.
        QWidget *target = c.key == Qt::Key_Space ? static_cast<QWidget *>(button) : &window;
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
        QApplication::sendEvent(target, &release);
        // A button clicks on Space only after press and release, so both events are sent; for Esc
        // the press alone is counted.
        const bool reached = c.key == Qt::Key_Space ? clicks.count() == 1 : window.keys == 1;
        EXPECT_EQ(reached, c.reaches) << "search " << c.search << " key " << c.key << " modifiers "
                                      << int(c.modifiers);
        delete helper;
    }
}

TEST_F(SearchProgramOptionsTest, SearchWindowSizesAndPlainTitleBar)
{
    FramelessWindow w;
    EXPECT_EQ(w.widget.minimumSize(), QSize(656, 536));
    w.helper->setMinimumContentSize(100, 100); // the minimum is fixed
    EXPECT_EQ(w.widget.minimumSize(), QSize(656, 536));
    // Takes the content size: 700 + 16 = 716 and 560 + 16 = 576.
    w.helper->resizeWindow(700, 560);
    EXPECT_EQ(w.widget.size(), QSize(716, 576));
    // Pins both dimensions: the height to 480 + 16 = 496, the width to the minimum of 656.
    w.helper->setFixedWindowHeight(480);
    EXPECT_EQ(w.widget.minimumSize(), QSize(656, 496));
    EXPECT_EQ(w.widget.maximumSize(), QSize(656, 496));
    w.helper->centerOnScreen();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred by the whole window, shadow included, on the full screen and not on the work area.
    EXPECT_EQ(w.widget.pos(),
              QPoint(screen.x() + (screen.width() - 656) / 2, screen.y() + (screen.height() - 496) / 2));

    struct Case
    {
        bool search;
        QString titleStyle;
        int lines;
    };
    const Case cases[] = {
        {true, QStringLiteral("color:#5C6178"), 0},
        {false, QStringLiteral("color:#1A1E2E;font-size:13px;font-weight:600"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search ? "search program options" : "default options");
        setWidgetOptions(c.search ? searchProgramWidgetOptions() : WidgetOptions());
        QWidget window;
        QFramelessWindowHelper helper(&window);
        QFramelessWindowHelper::TitleBarOptions options;
        // Asked for in both rows, but only the default options turn it into a font weight.
        options.boldTitle = true;
        options.title = QStringLiteral("文件搜索");
        QWidget *bar = helper.createTitleBar(options);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(helper.titleLabel->styleSheet(), c.titleStyle) << c.search;
        // Counts the separator lines, recognised as labels at most 1 pixel high; each comparison
        // adds 0 or 1.
        int lines = 0;
        for (QLabel *label : bar->findChildren<QLabel *>())
            lines += label->maximumHeight() == 1;
        EXPECT_EQ(lines, c.lines) << c.search;
    }
}

TEST_F(SearchProgramOptionsTest, MainProgramDefaultsComeBack)
{
    // Undoes SetUp() early, which shows that a switch at run time also brings the cache limit back
    // down.
    setWidgetOptions(WidgetOptions());
    EXPECT_EQ(svgSourceCache().maxCost(), 1024);
    QPushButtonKx button(QStringLiteral("搜索"), QPushButtonKx::StylePrimary);
    EXPECT_EQ(button.textPixelSize(), 13);
}

} // namespace
