/*
 * Exercises a combo box with its own popup menu, the rule for its display text, and the padding of
 * a time field. In the popup test a click on the menu's list changes the index, emits activated
 * and closes the menu, while signalSelected tells how the menu was left. The time field is wired
 * by hand to a plain QLineEdit, and textEdited is emitted explicitly because setText does not emit
 * it.
 */
#include "widgets/legacy/QComboBoxLw.h"
#include "widgets/legacy/LineEditUserText.h"
#include "widgets/legacy/QComboBoxLwPopupList.h"
#include "widgets/legacy/QComboBoxLwPopupMenu.h"
#include "widgets/legacy/QNorvoTimeEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(QComboBoxLw, PopupChoosesARowAndClosesOnce)
{
    QComboBoxLw combo;
    combo.addItems({QStringLiteral("一天"), QStringLiteral("一周"), QStringLiteral("一月")});
    combo.resize(160, 32);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));

    QSignalSpy activated(&combo, QOverload<int>::of(&QComboBox::activated));
    combo.showPopup();
    QComboBoxLwPopupMenu *menu = combo.popupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(combo.isPopupOpen());
    EXPECT_EQ(menu->width(), 160 + 53);
    EXPECT_EQ(menu->list()->texts().size(), 3);

    QSignalSpy selected(menu, &QComboBoxLwPopupMenu::signalSelected);
    QComboBoxLwPopupList *list = menu->list();
    // Rows count as 30 pixels high, so y = 2 * 30 + 10 = 70 falls inside the third row, index 2.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 2 * 30 + 10));
    EXPECT_EQ(combo.currentIndex(), 2);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(selected.count(), 1) << "closing after a choice reports nothing more";
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(combo.isPopupOpen());

    // Closing without a choice reports -1 and changes nothing.
    combo.showPopup();
    // Drops the report of the earlier choice, so that first() below is the one from this close.
    selected.clear();
    menu->close();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.first().at(0).toInt(), -1);
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(QComboBoxLw, DisplayTextPrefersUserTextOfAnEditableBox)
{
    QComboBoxLw combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.setEditable(true);
    combo.edit()->setText(QStringLiteral("typed"));
    EXPECT_EQ(combo.displayText(0), QStringLiteral("typed"));
    EXPECT_EQ(combo.displayText(1), QStringLiteral("b"));
    // The property makes the typed text count as no user text, so row 0 falls back to its item
    // text "a".
    combo.edit()->setProperty("warningField", true);
    EXPECT_EQ(combo.displayText(0), QStringLiteral("a"));
    EXPECT_TRUE(lineEditUserText(combo.edit()).isEmpty());
}

TEST(QNorvoTimeEdit, PadsToTwoDigits)
{
    const struct
    {
        // Short input is filled with leading zeros to two digits, so empty becomes "00"; longer
        // input is not cut.
        const char *typed;
        const char *shown;
    } cases[] = {{"7", "07"}, {"", "00"}, {"07", "07"}, {"123", "123"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        QNorvoTimeEdit field;
        QLineEdit edit;
        QObject::connect(&edit, &QLineEdit::textEdited, &field, &QNorvoTimeEdit::slotTextChanged);
        QSignalSpy changed(&field, &QNorvoTimeEdit::sigTextChanged);
        edit.setText(QString::fromLatin1(c.typed));
        emit edit.textEdited(edit.text());
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown)) << c.typed;
        ASSERT_EQ(changed.count(), 1);
        // The signal carries the text as typed, not as padded: for "7" it holds "7" while the edit
        // shows "07".
        EXPECT_EQ(changed.first().at(0).toString(), QString::fromLatin1(c.typed));
    }
}
