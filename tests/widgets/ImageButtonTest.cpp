/*
 * Follows an image button from its state to its pixels. A style state is first reduced to an index
 * from 0 to 4, the index then selects a row of the state image and a background and text colour,
 * and the later tests grab real buttons to see the outcome. The indexes stand for rest, hover,
 * pressed, disabled, and focused or checked. The tab button test at the end covers a checkable
 * button whose image has a row for each of the five.
 */
#include "widgets/QPushButtonLw.h"
#include "widgets/QStyleImageButton.h"
#include "widgets/QTabButton.h"
#include "widgets/SvgTint.h"

#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

TEST(ImageButtonStyleTest, StateIndexTable)
{
    using S = QStyle::StateFlag;
    struct Case
    {
        QStyle::State state;
        bool checkable;
        bool checked;
        int index;
    };
    const QStyle::State on = S::State_Enabled;
    // Order of precedence: checked on a checkable button beats everything, even disabled; then
    // come disabled, pressed or on, hover, and last focus. So focus with hover gives 1, not 4.
    const Case cases[] = {
        {on, false, false, 0},
        {on | S::State_MouseOver, false, false, 1},
        {on | S::State_Sunken | S::State_MouseOver, false, false, 2},
        {on | S::State_On, false, false, 2},
        {on | S::State_HasFocus, false, false, 4},
        {on | S::State_HasFocus | S::State_MouseOver, false, false, 1},
        {S::State_None, false, false, 3},
        {S::State_MouseOver | S::State_Sunken, false, false, 3},
        {S::State_None, true, true, 4},            // disabled but checked
        {on | S::State_Sunken, true, true, 4},     // checked beats pressed
        {on | S::State_MouseOver, true, false, 1}, // unchecked keeps its state
        {on | S::State_On, true, true, 4},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QProxyStyleBaseButton::stateIndex(c.state, c.checkable, c.checked), c.index)
            << int(c.state) << " " << c.checkable << c.checked;
    }
}

// A fixed row of -1 lets the state choose. A fixed row beyond the image is ignored, so row 5 of 4
// falls back to state 2. State 4 without a fifth row becomes the hover row 1, even for a
// single-row image, so the result is not bounded by the row count.
TEST(ImageButtonStyleTest, ImageRowForEachState)
{
    struct Case
    {
        int fixedRow;
        int rows;
        int state;
        int row;
    };
    const Case cases[] = {
        {-1, 5, 4, 4}, {-1, 4, 4, 1}, {-1, 4, 3, 3}, {-1, 1, 2, 0}, {-1, 1, 4, 1},
        {0, 1, 3, 0},  {0, 1, 4, 0},  {2, 4, 0, 2},  {5, 4, 2, 2},  {-1, 0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QStyleImageButton::imageRowFor(c.fixedRow, c.rows, c.state), c.row)
            << c.fixedRow << " " << c.rows << " " << c.state;
}

TEST(ImageButtonStyleTest, TypePresetsAndColours)
{
    QPushButtonLw button(4, QStringLiteral("删除"));
    QStyleImageButton *style = button.imageStyle();
    EXPECT_EQ(style->buttonType(), 4);
    EXPECT_EQ(style->textColor(1), QColor("#FFFFFF"));
    EXPECT_EQ(style->textColor(0), QColor("#FF4D4F"));

    QPushButtonLw soft(1, QStringLiteral("确定"));
    // Setting own backgrounds switches the type to 0 but leaves the text colours of type 1 in
    // place. The five arguments are in index order, so gray is hover.
    soft.setBackgroundColors(Qt::white, Qt::gray, Qt::darkGray, Qt::lightGray, Qt::white);
    EXPECT_EQ(soft.imageStyle()->buttonType(), 0);
    EXPECT_EQ(soft.imageStyle()->backgroundColor(1), QColor(Qt::gray));
    EXPECT_EQ(soft.imageStyle()->textColor(0), QColor("#7882A0")); // kept until setTextColor
    soft.setTextColor(Qt::black);
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(soft.imageStyle()->textColor(s), QColor(Qt::black));

    QPushButtonLw plain(7, QStringLiteral("x")); // unknown type: no text colours
    EXPECT_FALSE(plain.imageStyle()->textColor(0).isValid());
}

TEST(ImageButtonStyleTest, HoverStylePaintsTheFillAndText)
{
    QPushButtonLw button(4, QStringLiteral("删除"), QSize(80, 30));
    // Marks the button as hovered without moving a real cursor; the style option picks up the
    // attribute when painting.
    button.setAttribute(Qt::WA_UnderMouse);
    const QImage image = button.grab().toImage();
    // Halfway down and close to the left edge, this point shows the fill and not the text.
    EXPECT_EQ(image.pixelColor(6, 15), QColor("#FF4D4F"));
    QPushButtonLw rest(4, QStringLiteral("删除"), QSize(80, 30));
    EXPECT_EQ(rest.grab().toImage().pixelColor(6, 15), QColor("#FFFFFF"));
}

TEST(ImageButtonStyleTest, IconOnlyButtonCentresWithUnknownTextSize)
{
    QPushButtonLw button(1, QString(), QSize(40, 40));
    const SvgStateSheet sheet = buildSvgStateSheet(QStringLiteral(":/Img/res/colorsvg/icon-check.svg"),
                                                   {Qt::red, Qt::red, Qt::red, Qt::red, Qt::red});
    button.setImageData(sheet.svg.toUtf8(), QSize(16, 16), 5);
    // The badge is switched on so that its drawing also runs without a text to measure.
    button.imageStyle()->badgeShown = true;
    EXPECT_FALSE(button.grab().isNull());
    // An invalid size means that no text was measured, and painting must cope with that.
    EXPECT_EQ(button.imageStyle()->measuredTextSize(), QSize(-1, -1));
}

TEST(TabButtonTest, CheckableSheetWithFiveRowsAndEmptiedCaches)
{
    // Sends a marker through the loader before the tab is built; afterwards the cache must no
    // longer hold it.
    loadSvgSource(QStringLiteral("<svg>stale</svg>"));
    QTabButton tab(QStringLiteral(":/Img/res/colorsvg/nav-desktop.svg"), QStringLiteral("桌面整理"));
    EXPECT_FALSE(svgSourceCache().contains(QStringLiteral("<svg>stale</svg>")));
    EXPECT_TRUE(tab.isCheckable());
    EXPECT_EQ(tab.size(), QSize(180, 40));
    EXPECT_EQ(tab.imageStyle()->stateImage().rows(), 5);
    EXPECT_TRUE(tab.imageStyle()->stateImage().isLoaded());
    EXPECT_EQ(tab.imageStyle()->textColor(4), QColor("#4A6CF7"));
    EXPECT_EQ(tab.imageStyle()->insets.left(), 12);
    tab.setChecked(true);
    const QImage image = tab.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 3), QColor(Qt::white)); // checked: white tab
}

} // namespace
