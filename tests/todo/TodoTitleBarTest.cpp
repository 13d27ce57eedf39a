// The to-do card's title bar: operations, the collapse and lock states with
// their icons and tips, the spinning sync button and the skin colours.

#include "cards/skins/QSkinManager.h"
#include "todo/views/QTodoTitleBar.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QTotoSyncButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives just the file name of the button's icon: the "svgIcon" property is cut after its last
// slash, so the expectations do not depend on the folder. A button without the property yields an
// empty string, which fails the comparison instead of crashing.
QString icon(QPushButtonKx *b)
{
    return b->property("svgIcon").toString().section(QLatin1Char('/'), -1);
}

// A skin whose palette is not the white default.
int darkTextSkin()
{
    for (int id : QSkinManager::skinIds()) {
        if (QSkinManager::cardPaletteForSkin(id).color(CardPalette::Text) != QColor(Qt::white))
            return id;
    }
    // Reached when each skin has white text. The skin test asserts an id of at least 0, so it
    // stops there instead of comparing against the default colour.
    return -1;
}

} // namespace

TEST(TodoTitleBar, ButtonsCarryTheirOperations)
{
    QTodoTitleBar bar(QStringLiteral("我的待办"));
    EXPECT_EQ(bar.height(), 40);
    EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("我的待办"));
    QSignalSpy ops(&bar, &QTodoTitleBar::sigOperation);
    // Each row pairs a button with the number it must carry in "opt" and send with sigOperation,
    // and with its tip on a freshly built bar, before any setState().
    struct Case
    {
        QPushButtonKx *button;
        int opt;
        const char *tip;
    } cases[] = {
        {bar.moreButton(), 0, "更多"},
        {bar.collapseButton(), 1, "收起"},
        {bar.lockButton(), 2, "锁定 · 不可移动和改变大小"},
        {bar.syncButton(), 3, "同步到云端"},
        {bar.skinButton(), 4, "个性化"},
    };
    for (const Case &c : cases) {
        // The pointer difference is the row's index in the table, so a failure names its case.
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        EXPECT_EQ(c.button->property("opt").toInt(), c.opt);
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.tip));
        c.button->click();
        // A fatal check, because takeLast() on an empty list is not allowed. Taking the report out
        // also empties the spy, so the next button cannot pass on the report of this one.
        ASSERT_FALSE(ops.isEmpty());
        EXPECT_EQ(ops.takeLast().at(0).toInt(), c.opt);
    }
    EXPECT_EQ(icon(bar.moreButton()), QStringLiteral("icon-menu.svg"));
    EXPECT_EQ(icon(bar.skinButton()), QStringLiteral("icon-skin.svg"));
}

TEST(TodoTitleBar, CollapseReportsBeforeItFlips)
{
    QTodoTitleBar bar(QStringLiteral("我的待办"));
    bar.setState(true, false);
    QString tipDuringSignal;
    // The lambda runs inside click(), while the signal is being emitted, and so catches the tip a
    // receiver would see at that moment. From an expanded bar that is still "收起"; "展开" shows up
    // after the emission. A receiver that reads the button during the signal gets the old state.
    QObject::connect(&bar, &QTodoTitleBar::sigOperation, &bar,
                     [&] { tipDuringSignal = bar.collapseButton()->toolTip(); });
    bar.collapseButton()->click();
    EXPECT_EQ(tipDuringSignal, QStringLiteral("收起"));
    EXPECT_EQ(bar.collapseButton()->toolTip(), QStringLiteral("展开"));
    // For this button "value" 1 means collapsed, the reverse of the expanded flag given to
    // setState().
    EXPECT_EQ(bar.collapseButton()->property("value").toInt(), 1);
    EXPECT_EQ(icon(bar.collapseButton()), QStringLiteral("icon-desk-collapse.svg"));
    bar.collapseButton()->click();
    EXPECT_EQ(bar.collapseButton()->toolTip(), QStringLiteral("收起"));
    EXPECT_EQ(icon(bar.collapseButton()), QStringLiteral("icon-desk-expand.svg"));

    bar.lockButton()->click();
    EXPECT_EQ(bar.lockButton()->property("value").toInt(), 1);
    EXPECT_EQ(bar.lockButton()->toolTip(), QStringLiteral("解锁 · 可移动和改变大小"));
    EXPECT_EQ(icon(bar.lockButton()), QStringLiteral("icon-desk-lock.svg"));
    // Other buttons change nothing of the two states.
    bar.moreButton()->click();
    EXPECT_EQ(bar.lockButton()->property("value").toInt(), 1);
}

TEST(TodoTitleBar, SetStateTable)
{
    QTodoTitleBar bar(QStringLiteral("我的待办"));
    // The inputs are the two flags of setState(), the rest is what the buttons must show. "value"
    // is 1 for collapsed and 1 for locked, so expanded=true, fixed=true gives 0 and 1. All rows
    // run on the same bar: the second flips both states of the first, and the third brings back
    // the expanded look while the lock stays idle.
    struct Case
    {
        bool expanded;
        bool fixed;
        int collapseValue;
        const char *collapseIcon;
        const char *collapseTip;
        int lockValue;
        const char *lockIcon;
    } cases[] = {
        {true, true, 0, "icon-desk-expand.svg", "收起", 1, "icon-desk-lock.svg"},
        {false, false, 1, "icon-desk-collapse.svg", "展开", 0, "icon-desk-lock-idle.svg"},
        {true, false, 0, "icon-desk-expand.svg", "收起", 0, "icon-desk-lock-idle.svg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "expanded " << c.expanded << ", fixed " << c.fixed);
        bar.setState(c.expanded, c.fixed);
        EXPECT_EQ(bar.collapseButton()->property("value").toInt(), c.collapseValue);
        EXPECT_EQ(icon(bar.collapseButton()), QLatin1String(c.collapseIcon));
        EXPECT_EQ(bar.collapseButton()->toolTip(), QString::fromUtf8(c.collapseTip));
        EXPECT_EQ(bar.lockButton()->property("value").toInt(), c.lockValue);
        EXPECT_EQ(icon(bar.lockButton()), QLatin1String(c.lockIcon));
    }
}

TEST(TodoTitleBar, SyncSpinsOnceAndCannotBePressed)
{
    QTodoTitleBar bar(QStringLiteral("我的待办"));
    QTotoSyncButton *sync = bar.syncButton();
    EXPECT_EQ(sync->size(), QSize(28, 28));
    bar.setSyncing(true);
    EXPECT_TRUE(sync->isSyncing());
    EXPECT_FALSE(sync->isEnabled());
    QTest::qWait(70);
    // Read after 70 ms of spinning and used as the reference for the second start. An angle put
    // back to 360 would be larger than this value, which is why "not larger" is enough to show
    // that the turn went on.
    const int turned = sync->rotation();
    EXPECT_LT(turned, 360);
    bar.setSyncing(true);
    EXPECT_LE(sync->rotation(), turned) << "a second start does not reset the angle";
    QSignalSpy ops(&bar, &QTodoTitleBar::sigOperation);
    // click() does nothing on a disabled button, so no operation may arrive while a sync is
    // running.
    sync->click();
    EXPECT_EQ(ops.count(), 0);
    bar.setSyncing(false);
    EXPECT_FALSE(sync->isSyncing());
    EXPECT_TRUE(sync->isEnabled());
}

TEST(TodoTitleBar, SkinColoursTheTitleAndButtons)
{
    const int skin = darkTextSkin();
    ASSERT_GE(skin, 0);
    QTodoTitleBar bar(QStringLiteral("我的待办"));
    bar.applySkin(skin);
    const CardPalette palette = QSkinManager::cardPaletteForSkin(skin);
    EXPECT_EQ(bar.skinId(), skin);
    // The style sheet is compared as one whole string, so a changed order or an added property
    // fails here too. name() writes the colour as #rrggbb without its alpha.
    EXPECT_EQ(bar.titleLabel()->styleSheet(),
              QStringLiteral("font-size:13px;color:%1").arg(palette.color(CardPalette::Text).name()));
    for (QPushButtonKx *b : bar.buttons()) {
        EXPECT_EQ(b->backgroundColorHover(), palette.color(CardPalette::HoverFill));
        EXPECT_EQ(b->backgroundColorPressed(), palette.color(CardPalette::PressedFill));
    }
    // A state change keeps the skin.
    bar.setState(false, true);
    EXPECT_EQ(bar.skinId(), skin);
}
