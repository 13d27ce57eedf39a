/*
 * Checks the check box, radio buttons, combo box and fill helpers through sizes, rendered pixels
 * and simulated clicks. Painting is judged from images that are grabbed or drawn off screen, while
 * the popup test shows the combo and clicks a row in its list. The combo tests build on their own
 * earlier steps: icon, items and visibility set above decide the padding or popup state expected
 * below.
 */
#include "widgets/ComboBoxKxPopup.h"
#include "widgets/FillHelpers.h"
#include "widgets/QCheckBoxKx.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QRadioButtonKx.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(CheckBoxTest, SizesAndToggling)
{
    QCheckBoxKx empty;
    EXPECT_EQ(empty.sizeHint().width(), 20);
    QCheckBoxKx box(QStringLiteral("记住密码"));
    EXPECT_GT(box.sizeHint().width(), 26);
    box.resize(box.sizeHint());
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.isChecked());
    const QImage checked = box.grab().toImage();
    EXPECT_EQ(checked.pixelColor(10, box.height() / 2 - 4).blue(), 247); // accent fill

    QWidget group;
    auto *a = new QRadioButtonKx(QStringLiteral("甲"), &group);
    auto *b = new QRadioButtonKx(QStringLiteral("乙"), &group);
    // Both buttons share a parent, which makes them exclude each other: checking b clears a.
    a->setChecked(true);
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
}

TEST(FillHelpersTest, BorderRingAndHeaderCells)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    fillRoundedRectWithBorder(&p, QRectF(0, 0, 20, 20), Qt::white, Qt::red, 0, 0, 0, 0);
    // Drawn over the finished ring, so the two pixels read below would reveal a clear fill that
    // changed anything.
    fillRoundedRect(QColor(0, 0, 0, 0), &p, QRectF(0, 0, 20, 20), 4); // clear: nothing
    p.end();
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));

    struct Case
    {
        int state;
        QPoint cell;
    };
    // In these rows y is the state modulo 4, and x follows from the rest: 0 gives 1, 4 and 16 give
    // 0, 8 gives 5, 12 gives 4. So 19 = 16 + 3 is cell (0, 3), and 9 = 8 + 1 is (5, 1).
    for (const Case &c : {Case{0, {1, 0}}, Case{3, {1, 3}}, Case{4, {0, 0}}, Case{16, {0, 0}}, Case{6, {0, 2}},
                          Case{19, {0, 3}}, Case{9, {5, 1}}, Case{15, {4, 3}}})
        EXPECT_EQ(headerCheckBoxCell(c.state), c.cell) << c.state;
}

TEST(ComboBoxTest, PropertyRulesAndPaddings)
{
    QComboBoxKx combo;
    combo.setLeadingIconOpacity(3);
    EXPECT_DOUBLE_EQ(combo.leadingIconOpacity(), 1.0);
    combo.setLeadingIconOpacity(-1);
    EXPECT_DOUBLE_EQ(combo.leadingIconOpacity(), 0.0);
    combo.setTrailingIconSize(0);
    EXPECT_EQ(combo.trailingIconSize(), 0);
    // The property keeps the 0, but the button's icon does not go below 8 pixels.
    EXPECT_EQ(combo.trailingButton()->iconSize(), QSize(8, 8));
    combo.setTrailingIconSize(24);

    EXPECT_EQ(combo.rightPadding(), 37); // the chevron
    QPixmap icon(12, 12);
    icon.fill(Qt::gray);
    combo.setTrailingIcon(QIcon(icon));
    combo.setTrailingIconAutoHide(true);
    combo.show();
    EXPECT_TRUE(combo.trailingButton()->isHidden()); // no current item
    EXPECT_EQ(combo.rightPadding(), 13);
    // The first item added to an empty combo becomes current, which brings the auto-hidden button
    // back. The padding then follows the icon size of 24 set above.
    combo.addItem(QStringLiteral("D:/下载"));
    EXPECT_FALSE(combo.trailingButton()->isHidden());
    EXPECT_EQ(combo.rightPadding(), 24 + 21);
    EXPECT_EQ(combo.minimumSizeHint(), QSize(80, 38));
}

TEST(ComboBoxTest, PopupOpensWithItemsAndSelects)
{
    QComboBoxKx combo;
    combo.setFixedWidth(60);
    combo.show();
    combo.showPopup();
    EXPECT_FALSE(combo.isPopupVisible()); // nothing to show

    combo.addItems({QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")});
    combo.showPopup();
    ASSERT_TRUE(combo.isPopupVisible());
    ComboBoxKxPopup *popup = combo.dropdown();
    EXPECT_EQ(popup->width(), 104); // 80 + 24 for a narrow combo
    EXPECT_EQ(popup->height(), 3 * 36 + 26);
    QListWidget *list = popup->list();
    ASSERT_EQ(list->count(), 3);
    const QRect row = list->visualItemRect(list->item(2));
    // Sent to the viewport because visualItemRect() is in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_FALSE(combo.isPopupVisible());

    combo.setEnabled(false);
    combo.showPopup();
    EXPECT_FALSE(combo.isPopupVisible());
}

} // namespace
