// The account card's states, texts, masking and clicks; the captcha box and
// the login title bar.
#include "account/QImageCodeWidget.h"
#include "account/QLoginTitleBar.h"
#include "account/QUserWidgetKx.h"
#include "widgets/QPushButtonKx.h"
#include "widgets/QRotateCtrlLw.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Only digits count: 11 or 13 of them keep the first three and last four, seven keep the first
// three and last two, and six come back unmasked without the surrounding blanks. Masking twice
// therefore loses more: 138****5678 has the digits 1385678 left and becomes 138****78.
TEST(QUserWidgetKx, MaskingRules)
{
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("13812345678"), QStringLiteral("138****5678")},
        {QStringLiteral("138****5678"), QStringLiteral("138****78")}, // 7 digits left
        {QStringLiteral("+86 138 1234 5678"), QStringLiteral("861****5678")},
        {QStringLiteral("1234567"), QStringLiteral("123****67")},
        {QStringLiteral(" 123456 "), QStringLiteral("123456")},
        {QString(), QString()},
    };
    // The input is added to a failure's message, and EXPECT lets the remaining cases run.
    for (const auto &c : cases)
        EXPECT_EQ(QUserWidgetKx::maskAccount(c.in), c.out) << qPrintable(c.in);
}

// Takes one card through guest, loading and logged in. The steps depend on their order, because
// the account, the picture and the signal counts carry over from one to the next.
TEST(QUserWidgetKx, StatesAndTexts)
{
    QUserWidgetKx card;
    card.resize(220, 105);
    QSignalSpy state(&card, &QUserWidgetKx::cardStateChanged);
    QSignalSpy kind(&card, &QUserWidgetKx::loadingKindChanged);
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("未登录"));
    // The card is never shown here, so isVisible would be false for its children whatever their
    // state; isHidden tells whether they were hidden themselves.
    EXPECT_FALSE(card.loginButton()->isHidden());
    EXPECT_TRUE(card.chevronLabel()->isHidden());

    card.setCardState(QUserWidgetKx::StateGuest); // the same state: nothing emitted
    EXPECT_EQ(state.count(), 0);

    // Automatic login with the stored number: "正在自动登录…" under the masked number.
    card.setAccountText(QStringLiteral("13812345678"));
    // Setting the kind is enough to enter the loading state, without a call to setCardState.
    card.setLoadingKind(QUserWidgetKx::LoadingAuto);
    EXPECT_EQ(card.cardState(), QUserWidgetKx::StateLoading);
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("138****5678"));
    EXPECT_EQ(card.secondLineLabel()->text(), QStringLiteral("正在自动登录…"));
    EXPECT_TRUE(card.isRingTurning());
    EXPECT_EQ(kind.count(), 1);
    EXPECT_EQ(state.count(), 1);

    // A sync while loading emits both signals again.
    card.setLoadingKind(QUserWidgetKx::LoadingSync);
    EXPECT_EQ(kind.count(), 2);
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(card.secondLineLabel()->text(), QStringLiteral("正在同步账号信息…"));
    // Without the cached identity the loading text moves up to the name line and a request to wait
    // takes the second line.
    card.setShowCachedIdentity(false);
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("正在同步账号信息…"));
    EXPECT_EQ(card.secondLineLabel()->text(), QStringLiteral("请稍候"));
    card.setShowCachedIdentity(true);

    // The ring: 54 ticks from 0 are 364.5 degrees, shown as 4.5.
    card.setCardState(QUserWidgetKx::StateLoggedIn);
    card.setLoadingKind(QUserWidgetKx::LoadingManual);
    // Each tick adds 364.5 / 54 = 6.75 degrees, and 364.5 - 360 leaves 4.5. Ticks are called
    // directly and no event loop runs in between, so a timer cannot add to them.
    for (int i = 0; i < 54; ++i)
        card.onLoadingTick();
    EXPECT_DOUBLE_EQ(card.ringAngle(), 4.5);

    // Leaving the loading state must clear the kind, stop the ring and put its angle back to 0. No
    // display name is set yet, so the name line falls back to the masked account.
    card.setCardState(QUserWidgetKx::StateLoggedIn);
    EXPECT_EQ(card.loadingKind(), QUserWidgetKx::LoadingNone);
    EXPECT_FALSE(card.isRingTurning());
    EXPECT_DOUBLE_EQ(card.ringAngle(), 0);
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("138****5678"));
    EXPECT_TRUE(card.loginButton()->isHidden());
    EXPECT_FALSE(card.chevronLabel()->isHidden());

    // A name of blanks counts as none; neither name nor account: "用户", the icon.
    card.setDisplayName(QStringLiteral("   "));
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("138****5678"));
    card.setAccountText(QString());
    EXPECT_EQ(card.nameLabel()->text(), QStringLiteral("用户"));
    // The avatar's modes as met in this test: 1 is the icon, 2 the initial of the name, 3 the
    // picture.
    EXPECT_EQ(card.avatarWidget()->mode, 1);

    // Logged in, a picture wins over a name; loading, a name wins over a picture.
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    card.setDisplayName(QStringLiteral("小诺"));
    card.setAvatar(picture);
    EXPECT_EQ(card.avatarWidget()->mode, 3);
    // Name and picture are both still set, so the change of mode comes from the state alone.
    card.setLoadingKind(QUserWidgetKx::LoadingSync);
    EXPECT_EQ(card.avatarWidget()->mode, 2);
    EXPECT_EQ(card.avatarWidget()->initial, QStringLiteral("小"));
}

TEST(QUserWidgetKx, Clicks)
{
    QUserWidgetKx card;
    // The size matters to the points below: (100, 30) lies on the card, while x = 400 is beyond
    // its width of 220.
    card.resize(220, 78);
    card.show();
    QSignalSpy login(&card, &QUserWidgetKx::loginClicked);
    QSignalSpy clicked(&card, &QUserWidgetKx::cardClicked);
    card.loginButton()->click();
    EXPECT_EQ(login.count(), 1);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 30)); // a guest's card does nothing
    EXPECT_EQ(clicked.count(), 0);

    card.setCardState(QUserWidgetKx::StateLoggedIn);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(clicked.count(), 1);
    // Pressed on the card, released outside: nothing.
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(400, 30));
    // Still the one click from before, so the release outside added none.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(QImageCodeWidget, Looks)
{
    QImageCodeWidget box;
    box.setFixedSize(76, 38);
    QSignalSpy clicked(&box, &QImageCodeWidget::signalClicked);
    box.setLoading(true);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0); // loading: no click
    EXPECT_FALSE(box.spinner()->isHidden());

    QImage tall(20, 90, QImage::Format_RGB32);
    tall.fill(Qt::cyan);
    // A picture ends loading by itself, with no call to setLoading(false).
    box.setImage(tall);
    EXPECT_FALSE(box.isLoading());
    // Keeping the ratio of 20 x 90 would have given a picture only about 8 wide at a height of 38.
    EXPECT_EQ(box.pixmap().size(), QSize(76, 38)); // stretched, ratio not kept
    EXPECT_TRUE(box.spinner()->isHidden());
    const QImage shown = box.grab().toImage();
    // (38, 19) is the middle of the 76 x 38 box, far from the clipped corners.
    EXPECT_EQ(shown.pixelColor(38, 19), QColor(Qt::cyan));
    EXPECT_NE(shown.pixelColor(0, 0), QColor(Qt::cyan)); // the corner is clipped

    // Loading was already off here and the picture still goes, so a caller that wants to keep it
    // must not make this call after setImage.
    box.setLoading(false);
    EXPECT_TRUE(box.pixmap().isNull()); // off removes the picture
    box.setErrorText(QStringLiteral("获取失败"));
    EXPECT_EQ(box.errorText(), QStringLiteral("获取失败"));
    QTest::mouseClick(&box, Qt::LeftButton);
    // This is the first click counted, as the one during loading was swallowed; a box showing an
    // error can be clicked again.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(QLoginTitleBar, CloseClosesItsWindow)
{
    QWidget dialog;
    auto *bar = new QLoginTitleBar(&dialog);
    dialog.show();
    EXPECT_EQ(bar->height(), 78);
    bar->setTitle(QStringLiteral("欢迎回来"));
    EXPECT_EQ(bar->title(), QStringLiteral("欢迎回来"));
    const QList<QPushButtonKx *> buttons = bar->findChildren<QPushButtonKx *>();
    // ASSERT ends the test here on a mismatch, because first() on an empty list is invalid. Being
    // the only button, it must be the one that closes.
    ASSERT_EQ(buttons.size(), 1);
    // click() runs its slots before it returns, so the dialog can be checked at once without an
    // event loop.
    buttons.first()->click();
    EXPECT_FALSE(dialog.isVisible());
}
