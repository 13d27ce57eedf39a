// Translucent top-level windows with and without a compositing manager: the
// answer of the window system is injected both ways, and each kind of window
// is checked for its shape mask (the panel kept, the shadow margin and the
// corners outside the panel cut away) and for painting its panel opaque.
#include "widgets/TranslucentWindow.h"
#include "platform/compositing_p.h"
#include "tests/support/Screenshots.h"
#include "widgets/frameless/MessageDialog.h"
#include "widgets/frameless/QFramelessWindowHelper.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class TranslucentWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QTooltipsEx::instance(0)->hide();
        QTooltipsEx::instance(2)->hide();
        platform::setCompositingActiveOverride(-1);
    }
};

// One kind of window, shown, with the panel its painting draws opaque.
struct Shown
{
    QPointer<QWidget> window;
    QRect panel; // the panel's bounding rectangle
    int radius;  // its corner radius
    std::function<void()> close;
};

Shown showMenu()
{
    auto *menu = new FacileMenu;
    menu->addTextAction(QStringLiteral("打开"));
    menu->addTextAction(QStringLiteral("重命名"));
    menu->exec(QPoint(200, 200));
    return {menu, menu->rect().adjusted(12, 0, -12, -12), 8, [menu] { menu->closeAll(); }};
}

Shown showDialog()
{
    auto *dialog = new MessageDialog(nullptr, QStringLiteral("提示"), 0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return {dialog, dialog->rect().adjusted(8, 8, -8, -8), 8, [dialog] { dialog->close(); }};
}

Shown showTip()
{
    QTooltipsEx::showText(QStringLiteral("提示文字"), QPoint(300, 300), QMargins(), 0, 0);
    QWidget *tip = QTooltipsEx::instance(0);
    return {tip, tip->rect().adjusted(6, 6, -6, -6), 4, [tip] { tip->hide(); }};
}

Shown showToast()
{
    QTooltipsEx::showText(QStringLiteral("已复制"), QPoint(300, 300), QMargins(), 0, 2);
    QWidget *toast = QTooltipsEx::instance(2);
    return {toast, toast->rect().adjusted(14, 14, -14, -14), 10, [toast] { toast->hide(); }};
}

struct Kind
{
    const char *name;
    Shown (*show)();
};

const Kind kKinds[] = {
    {"menu", showMenu},
    {"message dialog", showDialog},
    {"tip", showTip},
    {"toast", showToast},
};

TEST_F(TranslucentWindowTest, WithACompositorNoWindowIsMasked)
{
    platform::setCompositingActiveOverride(1);
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Shown shown = kind.show();
        ASSERT_TRUE(shown.window);
        EXPECT_TRUE(shown.window->testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_TRUE(shown.window->mask().isEmpty());
        EXPECT_TRUE(TranslucentWindow::isComposited(shown.window));
        // The shadow margin stays see-through, painted by the window alone.
        const QImage image = testsupport::renderWidget(shown.window);
        EXPECT_LT(qAlpha(image.pixel(0, image.height() - 1)), 40);
        shown.close();
    }
}

TEST_F(TranslucentWindowTest, WithoutACompositorEachWindowIsCutToItsOpaquePanel)
{
    platform::setCompositingActiveOverride(0);
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const Shown shown = kind.show();
        ASSERT_TRUE(shown.window);
        EXPECT_FALSE(TranslucentWindow::isComposited(shown.window));
        const QRegion mask = shown.window->mask();
        ASSERT_FALSE(mask.isEmpty());
        const QRect p = shown.panel;
        EXPECT_EQ(mask.boundingRect(), p);
        // The margin and the corners outside the rounded panel are cut away.
        EXPECT_FALSE(mask.contains(QPoint(0, shown.window->height() - 1)));
        EXPECT_FALSE(mask.contains(p.topLeft()));
        EXPECT_FALSE(mask.contains(p.bottomRight()));
        // The panel's edges are kept, a radius in from the corners.
        for (const QPoint &edge :
             {QPoint(p.center().x(), p.top()), QPoint(p.left(), p.center().y()),
              QPoint(p.right(), p.bottom() - shown.radius), p.topLeft() + QPoint(shown.radius, shown.radius) / 2})
            EXPECT_TRUE(mask.contains(edge)) << edge.x() << "," << edge.y();

        // Inside the mask every pixel is opaque: nothing shows black. (A
        // masked widget renders the mask's bounding rectangle at the offset.)
        QImage image(shown.window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        shown.window->render(&image, mask.boundingRect().topLeft(), QRegion(),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
        int seeThrough = 0;
        for (const QRect &r : mask) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    seeThrough += qAlpha(image.pixel(x, y)) < 255;
        }
        EXPECT_EQ(seeThrough, 0);
        testsupport::saveScreenshot(image, (std::string("uncomposited-") + kind.name + ".png").c_str());
        shown.close();
    }
}

TEST_F(TranslucentWindowTest, AWindowFollowsTheAnswerEachTimeItIsShown)
{
    platform::setCompositingActiveOverride(0);
    Shown shown = showTip();
    ASSERT_FALSE(shown.window->mask().isEmpty());
    TranslucentWindow *shape = TranslucentWindow::of(shown.window);
    ASSERT_NE(shape, nullptr);
    QSignalSpy changed(shape, &TranslucentWindow::sigCompositedChanged);

    platform::setCompositingActiveOverride(1);
    shown = showTip();
    EXPECT_TRUE(shown.window->mask().isEmpty());
    platform::setCompositingActiveOverride(0);
    shown = showTip();
    EXPECT_FALSE(shown.window->mask().isEmpty());
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());

    // A toast of another size gets the mask of its own panel.
    QTooltipsEx::showText(QStringLiteral("一段长得多的提示文字，窗口因此更宽"), QPoint(300, 300), QMargins(), 0,
                          0);
    EXPECT_EQ(shown.window->mask().boundingRect(), shown.window->rect().adjusted(6, 6, -6, -6));
}

TEST_F(TranslucentWindowTest, AResizableFramelessWindowKeepsItsResizeMarginOpaque)
{
    platform::setCompositingActiveOverride(0);
    QWidget window;
    auto *helper = new QFramelessWindowHelper(&window);
    helper->setResizable(true);
    helper->resizeContent(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The strips in the margin stay reachable, painted over the panel's white.
    EXPECT_EQ(window.mask(), QRegion(window.rect()));
    const QImage image = testsupport::renderWidget(&window);
    EXPECT_EQ(qAlpha(image.pixel(2, 100)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);

    helper->setResizable(false);
    EXPECT_EQ(window.mask().boundingRect(), window.rect().adjusted(8, 8, -8, -8));
}

TEST_F(TranslucentWindowTest, AChildWidgetBlendsOverItsParentAndIsNeverMasked)
{
    platform::setCompositingActiveOverride(0);
    QWidget parent;
    parent.resize(200, 200);
    auto *child = new QWidget(&parent);
    child->setGeometry(10, 10, 100, 60);
    TranslucentWindow::attach(child, TranslucentWindow::roundedPanel(QMargins(8, 8, 8, 8), 8));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_TRUE(child->mask().isEmpty());
    EXPECT_TRUE(TranslucentWindow::isComposited(child));
    EXPECT_TRUE(TranslucentWindow::isComposited(&parent)); // nothing attached
}

} // namespace
