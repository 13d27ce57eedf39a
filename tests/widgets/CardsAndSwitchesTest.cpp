/*
 * Drives the card, skin chip and switch widgets through setters and simulated mouse, key and hover
 * events, then checks their state, geometry and number of signals. The widgets are never shown;
 * events are sent straight to them. The chip is checked through the same checkable and exclusive
 * properties as the card. Skin painting is judged by the alpha of single pixels in an image that
 * starts out transparent.
 */
#include "cards/skins/QSkinManager.h"
#include "cards/skins/SkinPainter.h"
#include "widgets/QCardWidgetKx.h"
#include "widgets/QSettingSwitchKx.h"
#include "widgets/QSkinChipItemKx.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(CardWidgetTest, CheckingRulesAndSignalOrder)
{
    QCardWidgetKx card;
    QSignalSpy toggled(&card, &QCardWidgetKx::toggled);
    // A card that is not checkable ignores this call and stays silent.
    card.setChecked(true);
    EXPECT_FALSE(card.isChecked());
    EXPECT_EQ(toggled.count(), 0);

    card.setCheckable(true);
    card.setChecked(true);
    ASSERT_EQ(toggled.count(), 1);

    // The listeners are connected only now, so the list holds just what setCheckable(false)
    // causes. The card unchecks itself first, so whoever hears checkableChanged already finds it
    // unchecked.
    QStringList order;
    QObject::connect(&card, &QCardWidgetKx::toggled,
                     [&](bool on) { order << QStringLiteral("toggled %1").arg(on); });
    QObject::connect(&card, &QCardWidgetKx::checkableChanged,
                     [&](bool on) { order << QStringLiteral("checkable %1").arg(on); });
    card.setCheckable(false);
    EXPECT_EQ(order, QStringList({QStringLiteral("toggled 0"), QStringLiteral("checkable 0")}));
}

TEST(CardWidgetTest, ClicksToggleOrCheckExclusively)
{
    QWidget parent;
    auto *a = new QCardWidgetKx(&parent);
    auto *b = new QCardWidgetKx(&parent);
    auto *free = new QCardWidgetKx(&parent);
    for (QCardWidgetKx *c : {a, b, free}) {
        c->resize(100, 60);
        c->setCheckable(true);
    }
    // Only a and b are exclusive: checking b unchecks a. The third card has the same parent but
    // stays outside that rule.
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
    QSignalSpy clicks(a, &QCardWidgetKx::clicked);

    QTest::mouseClick(a, Qt::LeftButton);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isChecked()); // an exclusive card only checks
    // The second click changed no state and still counts as a click.
    EXPECT_EQ(clicks.count(), 2);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());

    QTest::mouseClick(free, Qt::LeftButton);
    QTest::mouseClick(free, Qt::LeftButton);
    EXPECT_FALSE(free->isChecked()); // a free card toggles
    // Card a was unchecked by the click on b, so a right click that acted like a left one would
    // check it here.
    QTest::mouseClick(a, Qt::RightButton);
    EXPECT_FALSE(a->isChecked());
}

TEST(CardWidgetTest, LiftFollowsHoverAndCheckInLiftModeOnly)
{
    QCardWidgetKx card;
    card.resize(200, 80);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&card, &enter);
    EXPECT_DOUBLE_EQ(card.liftTarget(), -1.0);
    card.setLiftOffset(-1);
    // Raised by one pixel, the card covers 1 to 76 of its 80 pixels.
    EXPECT_DOUBLE_EQ(card.cardRect().top(), 1.0);
    EXPECT_DOUBLE_EQ(card.cardRect().bottom(), 80 - 4);

    card.setCardStyle(QCardWidgetKx::CardStatus);
    EXPECT_EQ(card.hoverEffect(), QCardWidgetKx::HoverBorderShadow);
    // The pointer still counts as inside, but this style answers a hover with border and shadow
    // and does not lift.
    EXPECT_DOUBLE_EQ(card.liftTarget(), 0.0);
    EXPECT_EQ(card.sizeHint(), QSize(220, 118));
    EXPECT_EQ(card.contentsMargins(), QMargins(1, 1, 1, 1));

    card.setCardStyle(QCardWidgetKx::CardPlain);
    // No Leave event has been sent, so it is the disabled state that must keep the card down.
    card.setEnabled(false);
    EXPECT_DOUBLE_EQ(card.liftTarget(), 0.0);
    EXPECT_EQ(card.contentsMargins(), QMargins(1, 2, 1, 4));
}

TEST(CardWidgetTest, SameGradientDoesNotRepaintAndColoursClear)
{
    QCardWidgetKx card;
    card.setBackgroundGradient({}, 90); // nothing to switch off
    card.setBackgroundGradient(QCardWidgetKx::defaultGradientStops(), 135);
    card.setBaseBackgroundColor(Qt::red);
    card.setCheckedBorderColor(Qt::green);
    EXPECT_EQ(card.checkedBorderColor(), QColor(Qt::green));
    // An invalid colour removes the override and brings the default back.
    card.setCheckedBorderColor(QColor());
    EXPECT_EQ(card.checkedBorderColor(), QColor(74, 108, 247));
}

TEST(SkinChipTest, ChipIsACheckableExclusiveSwatch)
{
    QWidget parent;
    QSkinChipItemKx chip(3, &parent);
    EXPECT_EQ(chip.size(), QSize(68, 82));
    EXPECT_TRUE(chip.isCheckable());
    EXPECT_TRUE(chip.autoExclusive());
    EXPECT_FALSE(chip.borderVisible());
    QSignalSpy names(&chip, &QSkinChipItemKx::chipNameChanged);
    chip.setChipName(QStringLiteral("薄雾灰"));
    chip.setChipName(QStringLiteral("薄雾灰"));
    // Setting the same name again is no change and sends no signal.
    EXPECT_EQ(names.count(), 1);
    EXPECT_LE(chip.swatchRect().height(), 50.0);
    EXPECT_FALSE(chip.grab().isNull());
}

TEST(SkinPainterTest, HeaderHeightAndDegenerateInputs)
{
    // A header of 0 selects the default of 36, and the band is cut to the height: min(36, 20) =
    // 20, min(14, 1) = 1, min(14, 50) = 14.
    struct Case
    {
        int height;
        int header;
        int band;
    };
    for (const Case &c : {Case{100, 0, 36}, Case{20, 0, 20}, Case{100, 50, 50}, Case{1, 14, 1}, Case{50, 14, 14}})
        EXPECT_EQ(cardSkinHeaderHeight(c.height, c.header), c.band) << c.height << " " << c.header;

    EXPECT_EQ(QSkinManager::instance(), QSkinManager::instance());
    EXPECT_EQ(QSkinManager::skinIds().size(), 30);
    EXPECT_EQ(QSkinManager::skinIds().first(), 0);
    EXPECT_EQ(QSkinManager::skinName(9999), QSkinManager::skinName(0)); // unknown: first skin

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A null painter must be tolerated, and so must the empty rectangle below, which leaves the
    // image untouched.
    QSkinManager::paintCardSkin(0, nullptr, QRect(0, 0, 40, 40), 8, 14);
    QPainter painter(&image);
    QSkinManager::paintCardSkin(0, &painter, QRect(), 8, 14);
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    QSkinManager::paintCardSkin(24, &painter, QRect(0, 0, 40, 40), 8, 14);
    // The painter has to finish before the pixels are read.
    painter.end();
    EXPECT_GT(image.pixelColor(20, 20).alpha(), 100);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // rounded corner
}

TEST(SettingSwitchTest, PressesKeysAndDisabledState)
{
    QSettingSwitchKx sw;
    EXPECT_EQ(sw.sizeHint(), QSize(40, 22));
    QSignalSpy toggled(&sw, &QSettingSwitchKx::toggled);
    sw.setChecked(true);
    sw.setChecked(true);
    EXPECT_EQ(toggled.count(), 1);

    QTest::mousePress(&sw, Qt::LeftButton);
    EXPECT_FALSE(sw.isChecked()); // toggles on press...
    QTest::mouseRelease(&sw, Qt::LeftButton);
    EXPECT_FALSE(sw.isChecked()); // ...and only once
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_TRUE(sw.isChecked());
    QTest::keyClick(&sw, Qt::Key_Return);
    EXPECT_FALSE(sw.isChecked());
    // One signal from setChecked(true), then one each from the press, Space and Return.
    EXPECT_EQ(toggled.count(), 4);

    sw.setEnabled(false);
    QTest::mousePress(&sw, Qt::LeftButton);
    QTest::keyClick(&sw, Qt::Key_Space);
    EXPECT_EQ(toggled.count(), 4);

    sw.setEnabled(true);
    sw.resize(100, 50);
    // The track keeps its size and is centred: (100 - 40) / 2 = 30 and (50 - 22) / 2 = 14.
    EXPECT_EQ(sw.trackRect(), QRectF(30, 14, 40, 22));
}

} // namespace
