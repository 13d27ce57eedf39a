/*
 * Exercises a card's two bars as free-standing widgets, with no card around them. Clicks, typed
 * text, state flags and skin ids go in, and the tests read back the emitted operation codes,
 * tooltips, icon names and colours. The click tests run as sequences on a single bar, so a step
 * starts from the state the step before it left behind. Signal spies are attached after the
 * starting state is set, so that they record just what the test itself sets off.
 */
#include "cards/skins/QSkinManager.h"
#include "cards/views/QCardBottomBar.h"
#include "cards/views/QCardTitleBar.h"
#include "tests/cards/CardsTestFixture.h"
#include "widgets/QLineEditKx.h"
#include "widgets/QPushButtonKx.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns the part of the svgIcon property after the last slash, so the checks don't depend on the
// icon's folder: "x/y/icon-menu.svg" gives "icon-menu.svg". Without a slash lastIndexOf returns
// -1, mid starts at 0 and the whole string comes back.
QString iconOf(const QPushButtonKx *b)
{
    const QString path = b->property("svgIcon").toString();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

using CardBarsTest = CardsTest;

TEST_F(CardBarsTest, TitleBarButtonsReportAndFlipTheirState)
{
    QCardTitleBar bar(QStringLiteral("桌面 · 应用"));
    bar.resize(300, 40);
    bar.setState(true, false);
    QSignalSpy ops(&bar, &QCardTitleBar::sigOperation);

    struct Step
    {
        QPushButtonKx *button;
        int op;
        const char *tip;
        const char *icon;
    };
    // The order matters: the bar starts expanded and unlocked, the first click on a toggle leaves
    // that state and the second returns to it. The tooltip names what the next click will do, so
    // after collapsing it reads "展开" (expand).
    const Step steps[] = {
        {bar.collapseButton(), 1, "展开", "icon-desk-collapse.svg"},
        {bar.collapseButton(), 1, "收起", "icon-desk-expand.svg"},
        {bar.lockButton(), 2, "解锁 · 可移动和改变大小", "icon-desk-lock.svg"},
        {bar.lockButton(), 2, "锁定 · 不可移动和改变大小", "icon-desk-lock-idle.svg"},
        {bar.menuButton(), 0, "更多", "icon-menu.svg"},
        {bar.skinButton(), 3, "个性化", "icon-skin.svg"},
    };
    for (const Step &s : steps) {
        // s is a reference into the array, so the pointer difference is the index of the step.
        SCOPED_TRACE(testing::Message() << "case " << &s - steps);
        s.button->click();
        ASSERT_FALSE(ops.isEmpty());
        // Taking the record out of the spy keeps it from answering for the next click.
        EXPECT_EQ(ops.takeLast().at(0).toInt(), s.op);
        EXPECT_EQ(s.button->toolTip(), QString::fromUtf8(s.tip));
        EXPECT_EQ(iconOf(s.button), QLatin1String(s.icon));
    }
    // Menu and skin change nothing on the bar.
    EXPECT_EQ(bar.collapseButton()->property("value").toInt(), 0);
    // Two clicks on each toggle bring both values back to 0.
    EXPECT_EQ(bar.lockButton()->property("value").toInt(), 0);

    // Setting the state directly must give the same tooltip and icon as reaching it by clicks.
    bar.setState(false, true);
    EXPECT_EQ(bar.collapseButton()->toolTip(), QStringLiteral("展开"));
    EXPECT_EQ(iconOf(bar.lockButton()), QStringLiteral("icon-desk-lock.svg"));
    EXPECT_EQ(bar.menuButton()->property("opt").toInt(), 0);
    EXPECT_EQ(bar.skinButton()->property("opt").toInt(), 3);
}

TEST_F(CardBarsTest, TitleBarDragAreaLeavesOutTheButtons)
{
    QCardTitleBar bar(QStringLiteral("桌面 · 文档"));
    bar.resize(300, 40);
    bar.show();
    // The geometries read below are settled only once the bar has been shown and its layout has
    // run.
    QApplication::processEvents();
    EXPECT_TRUE(bar.isDragArea(bar.titleLabel()->geometry().center()));
    for (QPushButtonKx *b : {bar.collapseButton(), bar.lockButton(), bar.menuButton(), bar.skinButton()})
        EXPECT_FALSE(bar.isDragArea(b->geometry().center()));
    // The bar is 40 high, so its rows end at y = 39; x = 150 is well inside the width, which
    // leaves y as the reason for the refusal.
    EXPECT_FALSE(bar.isDragArea(QPoint(150, 41)));
}

TEST_F(CardBarsTest, TitleBarTakesTheSkinPalette)
{
    QCardTitleBar bar(QStringLiteral("桌面 · 文档"));
    bar.applySkin(24);
    EXPECT_EQ(bar.skinId(), 24);
    EXPECT_EQ(bar.titleLabel()->styleSheet(), QStringLiteral("font-size:13px;color:#4a3428"));
    // The hover and pressed fills are the text colour with a low alpha: #4a3428 is 74, 52, 40.
    EXPECT_EQ(bar.menuButton()->backgroundColorHover(), QColor(74, 52, 40, 26));
    EXPECT_EQ(bar.menuButton()->backgroundColorPressed(), QColor(74, 52, 40, 46));
    EXPECT_EQ(bar.menuButton()->backgroundColorNormal().alpha(), 0);
    // A second skin on the same bar shows that the earlier colours are replaced.
    bar.applySkin(0);
    EXPECT_EQ(bar.titleLabel()->styleSheet(), QStringLiteral("font-size:13px;color:#ffffff"));
    EXPECT_EQ(bar.menuButton()->backgroundColorHover(), QColor(255, 255, 255, 41));
}

TEST_F(CardBarsTest, BottomBarViewSwitchAndFilter)
{
    QCardBottomBar bar;
    bar.resize(300, 40);
    bar.setListMode(false);
    QSignalSpy ops(&bar, &QCardBottomBar::sigOperation);
    QSignalSpy search(&bar, &QCardBottomBar::sigSearchChanged);

    bar.viewButton()->click();
    ASSERT_EQ(ops.count(), 1);
    EXPECT_EQ(ops.takeFirst().at(0).toInt(), 0);
    // The icon shows the view now in use, while the tooltip names the one the next click switches
    // to.
    EXPECT_EQ(bar.viewButton()->toolTip(), QStringLiteral("切换至图标视图"));
    EXPECT_EQ(iconOf(bar.viewButton()), QStringLiteral("icon-desk-file-list.svg"));
    bar.viewButton()->click();
    EXPECT_EQ(bar.viewButton()->toolTip(), QStringLiteral("切换至列表视图"));
    EXPECT_EQ(iconOf(bar.viewButton()), QStringLiteral("icon-desk-file-icon.svg"));

    bar.show();
    QTest::keyClicks(bar.searchEdit(), QStringLiteral("ab"));
    // The filter is reported once per key, with the whole text so far.
    ASSERT_EQ(search.count(), 2);
    EXPECT_EQ(search.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(search.at(1).at(0).toString(), QStringLiteral("ab"));
    // Emitting the field's signal stands in for a click on its icon. The bar answers by clearing
    // the text, which is itself reported as a third, empty filter.
    emit bar.searchEdit()->trailingIconClicked();
    EXPECT_TRUE(bar.searchEdit()->text().isEmpty());
    ASSERT_EQ(search.count(), 3);
    EXPECT_TRUE(search.at(2).at(0).toString().isEmpty());
    EXPECT_EQ(bar.searchEdit()->placeholderText(), QStringLiteral("输入名称查找…"));
}

TEST_F(CardBarsTest, BottomBarFieldColoursFollowTheSkin)
{
    QCardBottomBar bar;
    bar.applySkin(25);
    // The expected colours come from the palette, so this test pins which palette role feeds which
    // property and not the colour values.
    const CardPalette p = QSkinManager::cardPaletteForSkin(25);
    QLineEditKx *edit = bar.searchEdit();
    EXPECT_EQ(edit->backgroundColor(), p.color(CardPalette::EditBackground));
    EXPECT_EQ(edit->hoverBackgroundColor(), p.color(CardPalette::EditHoverBackground));
    EXPECT_EQ(edit->borderColor(), p.color(CardPalette::EditBorder));
    EXPECT_EQ(edit->focusBorderColor(), p.color(CardPalette::EditFocusBorder));
    EXPECT_EQ(edit->textColor(), p.color(CardPalette::Text));
    EXPECT_EQ(edit->placeholderTextColor(), p.color(CardPalette::TextSecondary));
    EXPECT_FALSE(edit->leadingIcon().isNull());
    EXPECT_FALSE(edit->trailingIcon().isNull());
    EXPECT_EQ(bar.viewButton()->backgroundColorHover(), p.color(CardPalette::HoverFill));
}
