/*
 * Drives input dialogs to their result without a user. An installed answer function plays that
 * part: exec calls it with the dialog, then returns the dialog's own result if the function closed
 * it, or the function's number if the dialog is still open. The numbers 77 and 99 therefore stand
 * for "did not close". The answer is shared by all dialogs, so a scope object removes it again
 * when a case ends.
 */
#include "widgets/frameless/QDialogInputeText.h"

#include <QPushButton>
#include <QTest>
#include <QValidator>
#include <QWindow>
#include <gtest/gtest.h>

#include "widgets/QLineEditKx.h"
#include "widgets/frameless/QDialogInputInt.h"
#include "widgets/frameless/QFramelessWindowHelper.h"

namespace {

// Searches all descendants for the confirm button by its caption, so a changed caption makes this
// return null.
QPushButton *okButtonOf(QDialogEx *dialog)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("确定"))
            return b;
    }
    return nullptr;
}

// Without the reset, a left-over answer would reply for dialogs of later tests and use captured
// locals that no longer exist. Declare it after the dialog and the captured variables, so that it
// is destroyed before them.
struct AnswerScope
{
    explicit AnswerScope(QDialogEx::ExecAnswer answer) { QDialogEx::setExecAnswer(std::move(answer)); }
    ~AnswerScope() { QDialogEx::setExecAnswer({}); }
};

} // namespace

TEST(QDialogInputeText, ValidatesBeforeConfirming)
{
    struct Case
    {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false}, // blank: callers trim it to nothing
        {QStringLiteral("我的分组"), true},
        {QStringLiteral(" 工作 "), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QDialogInputeText dialog(nullptr, QStringLiteral("新建分组"), QStringLiteral("请输入新的分组名称"),
                                 QStringLiteral("我的分组"));
        EXPECT_EQ(dialog.size(), QSize(416, 214));
        bool stayedOpen = false;
        QString warning;
        AnswerScope answer([&](QDialogEx *d) {
            // The unchecked cast holds because the dialog declared above is the one being run.
            auto *input = static_cast<QDialogInputeText *>(d);
            input->edit->setText(c.typed);
            okButtonOf(d)->click();
            // Must be read right after the click: still visible means that validation refused the
            // text, and exec will return 77.
            stayedOpen = d->isVisible();
            warning = input->warningText();
            return 77; // used only when the dialog is still open
        });
        const int result = dialog.exec();
        EXPECT_EQ(stayedOpen, !c.accepted) << c.typed.toStdString();
        if (c.accepted) {
            EXPECT_EQ(result, 0);
            // Accepted text is kept as typed: the blanks around " 工作 " are still there.
            EXPECT_EQ(dialog.edit->text(), c.typed);
        } else {
            EXPECT_EQ(result, 77);
            EXPECT_EQ(warning, QStringLiteral("不能为空"));
        }
    }
}

// As in an input dialog, the initial text is selected: what the user types
// replaces it.
TEST(QDialogInputeText, TypingReplacesTheInitialText)
{
    QDialogInputeText dialog(nullptr, QStringLiteral("新建分组"), QStringLiteral("请输入新的分组名称"),
                             QStringLiteral("我的分组"));
    QString selected;
    QString typed;
    AnswerScope answer([&](QDialogEx *d) {
        auto *input = static_cast<QDialogInputeText *>(d);
        selected = input->edit->selectedText();
        // These characters have no key code of their own, so the text travels in the key event and
        // the edit inserts it over the selection.
        QTest::sendKeyEvent(QTest::Click, input->edit, Qt::Key_unknown, QStringLiteral("学习"), Qt::NoModifier);
        typed = input->edit->text();
        okButtonOf(d)->click();
        return 77;
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_EQ(selected, QStringLiteral("我的分组"));
    EXPECT_EQ(typed, QStringLiteral("学习"));
}

// Keeps the outcomes apart: -1 from the title bar's close button, ResultClosed from the window
// system, and 0 only for a confirmation, which Enter in the field also gives.
TEST(QDialogInputeText, ClosingWithoutConfirmingIsNeverZero)
{
    struct Case
    {
        const char *name;
        std::function<void(QDialogEx *)> close;
        int expected;
    };
    const Case cases[] = {
        {"chrome close button", [](QDialogEx *d) { d->helper()->closeButton->click(); }, -1},
        {"window system", [](QDialogEx *d) { d->windowHandle()->close(); }, QDialogEx::ResultClosed},
        {"enter confirms", [](QDialogEx *d) { emit static_cast<QDialogInputeText *>(d)->edit->returnPressed(); },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDialogInputeText dialog(nullptr, QStringLiteral("新建分组"), QStringLiteral("名称"), QStringLiteral("x"));
        // The first case clicks this button, so the test stops here if it does not exist.
        ASSERT_FALSE(dialog.helper()->closeButton.isNull());
        EXPECT_EQ(dialog.helper()->closeButton->property("btn").toInt(),
                  int(QFramelessWindowHelper::ChromeCloseButton));
        AnswerScope answer([&c](QDialogEx *d) {
            c.close(d);
            return 99;
        });
        EXPECT_EQ(dialog.exec(), c.expected) << c.name;
    }
}

TEST(QDialogInputInt, FieldTakesNumbersOnly)
{
    QDialogInputInt dialog(nullptr, QStringLiteral("数量"), QStringLiteral("请输入数量"));
    int pos = 0;
    // validate() takes its text by non-const reference, so named variables are needed instead of
    // literals.
    QString letters = QStringLiteral("abc");
    QString digits = QStringLiteral("-42");
    ASSERT_NE(dialog.edit->validator(), nullptr);
    EXPECT_EQ(dialog.edit->validator()->validate(letters, pos), QValidator::Invalid);
    // A leading minus is accepted, so negative numbers can be entered.
    EXPECT_EQ(dialog.edit->validator()->validate(digits, pos), QValidator::Acceptable);
}
