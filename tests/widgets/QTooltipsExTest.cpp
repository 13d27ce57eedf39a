/*
 * Checks how tips and toasts are measured, placed, timed and hidden. The static calls work on
 * windows shared by the whole process: kinds 0, 1 and 7 use one, the toast (kind 2) has its own. A
 * window left visible would therefore carry over into later tests, so the tests that show one hold
 * a HideAll guard. Expected positions are computed from the primary screen's geometry and the
 * tip's own size.
 */
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Hides both shared windows when the test scope ends, also when a failed ASSERT returns early.
struct HideAll
{
    ~HideAll()
    {
        QTooltipsEx::instance(0)->hide();
        QTooltipsEx::instance(2)->hide();
    }
};

} // namespace

TEST(QTooltipsEx, SharedWindowsPerKind)
{
    EXPECT_EQ(QTooltipsEx::instance(0), QTooltipsEx::instance(1));
    // A kind without a window of its own falls back to the tip window.
    EXPECT_EQ(QTooltipsEx::instance(0), QTooltipsEx::instance(7));
    EXPECT_NE(QTooltipsEx::instance(0), QTooltipsEx::instance(2));
    EXPECT_TRUE(QTooltipsEx::instance(2)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(QTooltipsEx::instance(2)->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(QTooltipsEx::instance(0)->windowFlags() & Qt::ToolTip);
}

// The dim box (kind 1) is black at 60 % under its white text.
TEST(QTooltipsEx, TheDimBoxIsTranslucentBlack)
{
    HideAll hide;
    QTooltipsEx::showText(QStringLiteral("x"), screenRect().center(), QMargins(), 0, 1);
    QTooltipsEx *tip = QTooltipsEx::instance(1);
    ASSERT_TRUE(tip->isVisible());
    const QImage image = tip->grab().toImage();
    // Sampled close to the bottom right corner to read the background instead of the letter. 60 %
    // of 255 is 153, which is 0x99.
    const QColor corner = image.pixelColor(image.width() - 4, image.height() - 4);
    EXPECT_NEAR(corner.alpha(), 0x99, 2);
    EXPECT_LE(corner.red(), 2);
}

TEST(QTooltipsEx, MeasuresPlainAndWrappedText)
{
    const QFontMetrics fm(QApplication::font());
    const QMargins light = QTooltipsEx::instance(0)->textMargins();

    const QSize empty = QTooltipsEx::measureText(0, QString());
    // Empty text is measured as one average character plus 2 pixels, so the tip never shrinks to
    // its margins.
    EXPECT_EQ(empty.width(), light.left() + light.right() + fm.averageCharWidth() + 2);
    EXPECT_EQ(empty.height(), light.top() + light.bottom() + fm.height());

    const QString longText = QString(200, QLatin1Char('w'));
    // Precondition for the wrap check: with a very narrow font the text would fit on one line and
    // the next checks would mean nothing.
    ASSERT_GT(fm.horizontalAdvance(longText), 498);
    const QSize wrapped = QTooltipsEx::measureText(0, longText);
    EXPECT_EQ(wrapped.width(), light.left() + light.right() + 500);
    EXPECT_GT(wrapped.height(), light.top() + light.bottom() + fm.height());

    // The dark toast adds its shadow band; custom margins replace the kind's.
    const QSize toast = QTooltipsEx::measureText(2, QStringLiteral("已保存"));
    const QSize custom = QTooltipsEx::measureText(2, QStringLiteral("已保存"), QMargins(1, 1, 1, 1));
    // The text part cancels out, which leaves the margins: 36 - 2 = 34 across and 22 - 2 = 20
    // down.
    EXPECT_EQ(toast.width() - custom.width(), 18 + 18 - 2);
    EXPECT_EQ(toast.height() - custom.height(), 11 + 11 - 2);
}

TEST(QTooltipsEx, PlacementAtTheScreenEdges)
{
    HideAll cleanup;
    const QRect screen = screenRect();
    QTooltipsEx *tip = QTooltipsEx::instance(0);

    // Near the right edge: the tip's left edge goes to right edge - width.
    QTooltipsEx::showText(QStringLiteral("提示"), QPoint(screen.right() - 10, 100));
    // QRect::right() is x + width - 1: on a screen 1920 wide it is 1919, so a tip 50 wide lands at
    // 1869.
    EXPECT_EQ(tip->x(), screen.right() - tip->width());
    EXPECT_EQ(tip->y(), 106);

    // In the open: offset (-6, +6) from the requested point.
    QTooltipsEx::showText(QStringLiteral("提示"), QPoint(200, 100));
    EXPECT_EQ(tip->pos(), QPoint(194, 106));

    // Left of the screen: plain text is moved onto it, styled text is not.
    QTooltipsEx::showText(QStringLiteral("提示"), QPoint(screen.left() - 50, screen.top() - 40));
    EXPECT_EQ(tip->pos(), screen.topLeft());
    QTooltipsEx::showStyledText(QStringLiteral("提示"), QPoint(screen.left() - 50, screen.top() - 40));
    // Only the usual offset is applied: -50 - 6 = -56 and -40 + 6 = -34.
    EXPECT_EQ(tip->pos(), QPoint(screen.left() - 56, screen.top() - 34));
    EXPECT_TRUE(tip->label()->isVisible());

    // The toast goes exactly where asked.
    QTooltipsEx::showText(QStringLiteral("已复制"), QPoint(-30, -30), QMargins(), 3000, 2);
    EXPECT_EQ(QTooltipsEx::instance(2)->pos(), QPoint(-30, -30));
}

TEST(QTooltipsEx, TipsAndToastsExpireOnTime)
{
    HideAll cleanup;
    QTooltipsEx *tip = QTooltipsEx::instance(0);
    QTooltipsEx *toast = QTooltipsEx::instance(2);

    QTooltipsEx::showText(QStringLiteral("提示"), QPoint(100, 100), QMargins(), 300, 0);
    // Shown while the tip is still up: the two windows run separate timers, and neither replaces
    // the other.
    QTooltipsEx::showText(QStringLiteral("已保存"), QPoint(100, 200), QMargins(18, 11, 18, 11), 300, 2);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->size(), QTooltipsEx::measureText(2, QStringLiteral("已保存"), QMargins(18, 11, 18, 11)));
    // Returns as soon as the tip is gone; the 10 seconds are only a ceiling for slow machines, not
    // the expected time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!tip->isVisible()); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!toast->isVisible()); }, 10000));
}

TEST(QTooltipsEx, HideTextLeavesToastsAndUnlimitedTipsStay)
{
    HideAll cleanup;
    QTooltipsEx *tip = QTooltipsEx::instance(0);
    QTooltipsEx *toast = QTooltipsEx::instance(2);

    // A minute is long enough that the toast cannot expire by itself before hideText() is checked.
    QTooltipsEx::showText(QStringLiteral("已保存"), QPoint(100, 200), QMargins(), 60000, 2);
    QTooltipsEx::showStyledText(QStringLiteral("<b>拖到此处</b>"), QPoint(100, 100), QMargins(), -1, 0);
    EXPECT_FALSE(tip->hideTimer()->isActive()) << "a tip without duration must stay";
    EXPECT_TRUE(toast->hideTimer()->isActive());

    QTooltipsEx::hideText();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(toast->isVisible()) << "hideText() must not touch the toast";
}
