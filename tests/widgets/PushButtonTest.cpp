/*
 * Pins the visible behaviour of two button widgets: every test builds its own buttons, drives them
 * through setters or a synthetic event, and reads the outcome back through getters. One button
 * carries its state from step to step, so the order of lines inside a test matters. Colours, sizes
 * and radii are compared with literal values, so a changed palette or metric in the widgets has to
 * be repeated here.
 */
#include "widgets/QPushButtonKx.h"
#include "widgets/QTotoSyncButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kIcon = QStringLiteral(":/Img/res/colorsvg/icon-folder.svg");

TEST(PushButtonKxTest, PropertiesNormaliseTheirValues)
{
    QPushButtonKx b(QStringLiteral("确定"), QPushButtonKx::StylePrimary);
    // A size that makes no sense selects a default instead of being stored: -3 reads back as 13,
    // and the font itself follows.
    b.setTextPixelSize(-3);
    EXPECT_EQ(b.textPixelSize(), 13);
    EXPECT_EQ(b.font().pixelSize(), 13);
    // A negative weight hands the choice to the style: 57 under StylePrimary, then 50 once the
    // style is StyleLink, without a second setFontWeight call.
    b.setFontWeight(-5);
    EXPECT_EQ(b.fontWeight(), 57);
    b.setButtonStyle(QPushButtonKx::StyleLink);
    EXPECT_EQ(b.fontWeight(), 50);
    b.setCornerRadius(-4);
    EXPECT_EQ(b.cornerRadius(), 0);

    EXPECT_EQ(b.textColor(), QColor(74, 108, 247));
    b.setTextColor(Qt::red);
    EXPECT_EQ(b.textColor(), QColor(Qt::red));
    // An invalid QColor removes the override, so the style's own colour returns.
    b.setTextColor(QColor());
    EXPECT_EQ(b.textColor(), QColor(74, 108, 247));
}

TEST(PushButtonKxTest, IconButtonsAskForTheChromeSize)
{
    QPushButtonKx b(QStringLiteral("很长很长的文字"), QPushButtonKx::StyleOutline);
    b.setSvgIcon(kIcon, QColor(), 0);
    EXPECT_EQ(b.iconKind(), QPushButtonKx::IconCustom);
    EXPECT_FALSE(b.icon().isNull());
    // With an icon set, the long label no longer widens the hint.
    EXPECT_EQ(b.sizeHint(), QSize(28, 28));

    std::unique_ptr<QPushButtonKx> close(QPushButtonKx::createTitleBarButton(QPushButtonKx::IconClose));
    EXPECT_EQ(close->buttonStyle(), QPushButtonKx::StyleTitleBarClose);
    EXPECT_EQ(close->size(), QSize(36, 28));
    EXPECT_EQ(close->cornerRadius(), 4);

    std::unique_ptr<QPushButtonKx> tile(QPushButtonKx::createIconTileButton(QIcon()));
    EXPECT_EQ(tile->size(), QSize(38, 38));
    EXPECT_EQ(tile->iconSize(), 16);
    EXPECT_EQ(tile->cornerRadius(), 10);
}

TEST(PushButtonKxTest, TitleBarStylesResetTheRadiusOthersKeepIt)
{
    QPushButtonKx b;
    b.setCornerRadius(11);
    b.setButtonStyle(QPushButtonKx::StyleOutlineSoft);
    EXPECT_EQ(b.cornerRadius(), 11);
    b.setSizePreset(QPushButtonKx::SizeChromeIcon);
    b.setButtonStyle(QPushButtonKx::StyleAuthBrandClose);
    // The 11 set above is gone: this style puts the radius at 8, while StyleOutlineSoft left it
    // alone.
    EXPECT_EQ(b.cornerRadius(), 8);
    // Without an icon a title-bar button is not fixed: its hit area is the widget.
    b.resize(60, 30);
    EXPECT_EQ(b.paintRect(), QRect(0, 0, 60, 30));
}

TEST(PushButtonKxTest, LoadingKeepsTextAndRestoresTheRememberedEnabledState)
{
    QPushButtonKx b(QStringLiteral("登录"), QPushButtonKx::StylePrimary);
    QSignalSpy spy(&b, &QPushButtonKx::loadingChanged);
    b.setLoadingText(QStringLiteral("登录中…"));
    b.setLoading(true);
    // The repeated call must do nothing: no second signal, and the already disabled state must not
    // be remembered as the one to restore.
    b.setLoading(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_EQ(b.text(), QStringLiteral("登录中…"));
    b.setEnabled(true); // a caller meddling in between
    // Text set during loading is dropped at the end, because the text from before loading comes
    // back.
    b.setText(QStringLiteral("别的"));
    b.setLoading(false);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(b.text(), QStringLiteral("登录"));

    QPushButtonKx quiet(QStringLiteral("保存"), QPushButtonKx::StyleOutline);
    quiet.setEnabled(false);
    // This button was disabled before loading, so ending the load must not enable it.
    quiet.setLoading(true);
    EXPECT_EQ(quiet.text(), QStringLiteral("保存")); // no loading text: unchanged
    quiet.setLoading(false);
    EXPECT_FALSE(quiet.isEnabled());
}

TEST(PushButtonKxTest, StateColours)
{
    QPushButtonKx primary(QStringLiteral("确定"), QPushButtonKx::StylePrimary);
    primary.setEnabled(false);
    EXPECT_EQ(primary.currentBackgroundColor(), QColor(74, 108, 247)); // keeps its fill

    QPushButtonKx danger(QStringLiteral("删除"), QPushButtonKx::StyleDangerOutline);
    danger.show();
    QTest::mouseMove(&danger, danger.rect().center());
    // The hover state is set by a hand-sent Enter event, so it does not depend on the platform
    // delivering one.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&danger, &enter);
    EXPECT_TRUE(danger.isHovered());
    EXPECT_EQ(danger.currentBackgroundColor(), QColor(231, 76, 60, 15));
    danger.setDown(true);
    EXPECT_EQ(danger.currentBackgroundColor(), QColor(231, 76, 60, 15));

    QPushButtonKx custom(QStringLiteral("x"), QPushButtonKx::StyleOutline);
    // The first colour is the resting fill. Disabled, this outline button turns transparent,
    // unlike the primary one above.
    custom.setBackgroundColors(Qt::red, Qt::green, Qt::blue);
    EXPECT_EQ(custom.currentBackgroundColor(), QColor(Qt::red));
    custom.setEnabled(false);
    EXPECT_EQ(custom.currentBackgroundColor(), QColor(Qt::transparent));
}

TEST(TotoSyncButtonTest, SyncingDisablesAndKeepsRotationOnRestart)
{
    QTotoSyncButton b;
    EXPECT_EQ(b.size(), QSize(28, 28));
    b.setSyncing(true);
    EXPECT_FALSE(b.isEnabled());
    // Runs one timer step by hand. The second setSyncing(true) must leave the resulting 340 alone
    // instead of starting the turn afresh.
    b.slotTimeout();
    EXPECT_EQ(b.rotation(), 340);
    b.setSyncing(true);
    EXPECT_EQ(b.rotation(), 340);
    b.setSyncing(false);
    EXPECT_TRUE(b.isEnabled());
    EXPECT_FALSE(b.isSyncing());
}

} // namespace
