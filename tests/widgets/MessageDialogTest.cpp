/*
 * Opens message boxes without a user and checks their result codes, buttons, default button, icon,
 * text handling and size. QDialogEx lets a function answer in place of the user; the tests install
 * one that clicks a button, presses Enter or closes the window, so the result comes from the box's
 * own closing path. Tests that just inspect a box construct it, set button texts where needed and
 * call build, without running it. The answer function and the widget options are shared by the
 * whole process, so each test that sets them puts them back.
 */
#include "widgets/frameless/MessageDialog.h"

#include "widgets/QCheckBoxKx.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <gtest/gtest.h>

#include "tests/support/Screenshots.h"
#include "widgets/WidgetOptions.h"
#include "widgets/frameless/QBoxIcon.h"

namespace {

enum Action { PressOk, PressNo, PressCancel, PressEnter, CloseByWindowSystem };

// Installs an answer that acts on the box the way a user would.
struct AutoAnswer
{
    // There is one answer function for all dialogs, so two of these objects must not be alive at
    // once: the first to go would remove the other's answer too.
    explicit AutoAnswer(std::function<void(MessageDialog *)> act)
    {
        QDialogEx::setExecAnswer([act](QDialogEx *d) {
            // The cast gives null if a different kind of dialog asks for the answer, which is why
            // the actions check the box before using it.
            act(qobject_cast<MessageDialog *>(d));
            return -100; // never used: the action closes the box
        });
    }
    // Removes the answer at the end of the scope, so that dialogs opened later don't run an action
    // whose captured variables are gone.
    ~AutoAnswer() { QDialogEx::setExecAnswer({}); }
};

// The box must already have a native window for CloseByWindowSystem, since windowHandle is null
// before that. It must also have the button that is to be pressed.
void perform(MessageDialog *box, Action action)
{
    switch (action) {
    case PressOk: box->okButton()->click(); break;
    case PressNo: box->noButton()->click(); break;
    case PressCancel: box->cancelButton()->click(); break;
    case PressEnter: {
        // The key goes to the box and not to a button, so the box itself has to find its default
        // button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        break;
    }
    case CloseByWindowSystem:
        box->windowHandle()->close(); // the window-system event path
        break;
    }
}

} // namespace

TEST(MessageDialog, ResultsFollowTheMessageBoxScheme)
{
    struct Case
    {
        int flags;
        bool checkBox;
        bool tick;
        Action action;
        int expected;
    };
    // The last hex digit of the flags picks the buttons and with them the results: a lone OK gives
    // 1, while in a box with more buttons OK gives 6, No 7 and Cancel 2. Closing without an answer
    // gives 8. A ticked check box adds 12 to the button's result, so 6 becomes 18 and 7 becomes
    // 19, but it doesn't change the 8.
    const Case cases[] = {
        {0x30, false, false, PressOk, 1},
        {0x34, false, false, PressOk, 6},
        {0x34, false, false, PressNo, 7},
        {0x23, false, false, PressCancel, 2},
        {0x23, false, false, PressNo, 7},
        {0x23, false, false, PressOk, 6},
        {0x34, false, false, PressEnter, 6},          // OK is the default
        {0x30000034, false, false, PressEnter, 7},    // No is the default
        {0x30, false, false, CloseByWindowSystem, 8}, // never the preset 1
        {0x34, false, false, CloseByWindowSystem, 8},
        {0x24, true, true, PressOk, 18},
        {0x24, true, true, PressNo, 19},
        {0x24, true, false, PressOk, 6},
        {0x24, true, false, PressNo, 7},
        {0x24, true, true, CloseByWindowSystem, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // Runs inside the show call below, so capturing the case by reference is fine. It returns
        // nothing because ASSERT macros can leave just a void function, and they leave this
        // lambda, not the test.
        AutoAnswer answer([&c](MessageDialog *box) {
            ASSERT_NE(box, nullptr);
            if (c.tick) {
                ASSERT_NE(box->checkBox(), nullptr);
                box->checkBox()->setChecked(true);
            }
            perform(box, c.action);
        });
        int result = 0;
        // The check box variant isn't given c.flags; in those rows the value just appears in the
        // failure text. Its two buttons still answer with 6 and 7, like the box for 0x24.
        if (c.checkBox)
            result = MessageDialog::showMessageWithCheckBox(
                nullptr, QStringLiteral("确定要关闭吗？"), QStringLiteral("关闭后可重新启用。"),
                QStringLiteral("我的待办"), 0, QStringLiteral("不再提示"), QStringLiteral("确定"),
                QStringLiteral("取消"));
        else
            result =
                MessageDialog::showMessage(nullptr, QStringLiteral("文本"), QStringLiteral("标题"), c.flags,
                                           QStringLiteral("确定"), QStringLiteral("否"), QStringLiteral("取消"));
        EXPECT_EQ(result, c.expected) << std::hex << "flags 0x" << c.flags << " action " << c.action;
        // No event loop runs between the cases, so objects waiting in deleteLater are destroyed
        // here and don't pile up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(MessageDialog, ButtonsAndDefaultFollowTheFlags)
{
    struct Case
    {
        int flags;
        int buttons;
        const char *defaultButton;
    };
    // The top hex digit picks the default button: 1 means OK, 2 means No, and 3 means No in a box
    // with two buttons. With no top digit the two-button box defaults to OK, but the three-button
    // box defaults to Cancel, as 0x23 shows.
    const Case cases[] = {
        {0x40, 1, "ok"},       {0x14, 2, "ok"},       {0x30000024, 2, "no"}, {0x23, 3, "cancel"},
        {0x10000023, 3, "ok"}, {0x20000023, 3, "no"}, {0x47, 1, "ok"}, // an unknown button set shows OK alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        MessageDialog box(nullptr, QStringLiteral("标题"), c.flags);
        box.setButtonTexts(QStringLiteral("确定"), QStringLiteral("否"), QStringLiteral("取消"));
        box.build(QStringLiteral("文本"), QString());
        // A button that the flags don't ask for is null, so counting the non-null ones gives the
        // size of the set.
        const int count =
            int(box.okButton() != nullptr) + int(box.noButton() != nullptr) + int(box.cancelButton() != nullptr);
        EXPECT_EQ(count, c.buttons) << std::hex << c.flags;
        // QByteArray compares the characters; comparing the two char pointers directly would
        // compare addresses.
        QPushButton *expected = QByteArray(c.defaultButton) == "ok"   ? box.okButton()
                                : QByteArray(c.defaultButton) == "no" ? box.noButton()
                                                                      : box.cancelButton();
        EXPECT_EQ(box.defaultButton(), expected) << std::hex << c.flags;
        EXPECT_TRUE(expected->isDefault());
        EXPECT_NE(box.okButton()->parentWidget(), nullptr);
        EXPECT_TRUE(box.okButton()->isVisibleTo(&box) || !box.isVisible());
    }
}

TEST(MessageDialog, IconBadgeFollowsTheKind)
{
    struct Case
    {
        int flags;
        const char *background;
        const char *image;
    };
    // The kind is read without the button digit, so 0x24 and 0x34 give the question and warning
    // icons although they also ask for two buttons. Question and info share a background and
    // differ in their image. Values without a kind of their own, such as 0x50, get a white
    // background and no image.
    const Case cases[] = {
        {0x10, "#fef2f2", ":/Img/res/colorsvg/icon-error.svg"},
        {0x24, "#eef2ff", ":/Img/res/colorsvg/icon-question.svg"},
        {0x34, "#fff8ee", ":/Img/res/colorsvg/icon-warning.svg"},
        {0x40, "#eef2ff", ":/Img/res/colorsvg/icon-info.svg"},
        {0x100, "#ecfdf5", ":/Img/res/colorsvg/icon-ok.svg"},
        {0x50, "#ffffff", ""},
        {0x0, "#ffffff", ""},
    };
    for (const Case &c : cases) {
        QBoxIcon icon;
        icon.setKind(c.flags);
        EXPECT_EQ(icon.background().name(), QString::fromLatin1(c.background)) << std::hex << c.flags;
        EXPECT_EQ(icon.imagePath(), QString::fromLatin1(c.image)) << std::hex << c.flags;
        EXPECT_EQ(icon.hasImage(), *c.image != '\0') << std::hex << c.flags;
    }
}

TEST(MessageDialog, OutsideTextIsNeverMarkupAndCopiesAsPlainText)
{
    MessageDialog box(nullptr, QStringLiteral("<i>标题</i>"), 0x10);
    box.setButtonTexts(QStringLiteral("确定"), QString(), QString());
    // Holds tags and an ampersand, as a file name might. plainToHtml must escape them so that the
    // box shows them as typed, and messagePlainText must give back exactly this text.
    const QString name = QStringLiteral("打开「 <b>报告</b> & <img src=x>.txt 」失败。");
    box.build(MessageDialog::plainToHtml(name), MessageDialog::plainToHtml(QStringLiteral("错误码：2\n<br>")));
    EXPECT_EQ(box.messagePlainText(), name);
    // The title isn't escaped; its label is set to plain text instead, so the tags in it stay
    // visible characters.
    EXPECT_EQ(box.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box.detailLabel()->isVisibleTo(&box));

    // Emptied first, so that text left over from before can't make the last check pass.
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(box.messageLabel(), &copy);
    // An accepted event shows that the label handled the copy itself and didn't pass the key on to
    // its parent.
    EXPECT_TRUE(copy.isAccepted());
    EXPECT_EQ(QApplication::clipboard()->text(), name);
}

TEST(MessageDialog, LongMessagesRaiseTheMinimumHeight)
{
    MessageDialog shortBox(nullptr, QStringLiteral("标题"), 0x40);
    shortBox.build(QStringLiteral("短"), QString());
    // 160 is the least height of the box itself and 16 is what the shadow margin adds, the same 16
    // that makes the 400 wide box 416 in the size test.
    EXPECT_GE(shortBox.minimumHeight(), 160 + 16);
    // With no detail text the label is hidden, so it doesn't take up height.
    EXPECT_FALSE(shortBox.detailLabel()->isVisibleTo(&shortBox));

    MessageDialog longBox(nullptr, QStringLiteral("标题"), 0x40);
    // Turns 600 letters into 120 groups of four letters and a space. The spaces let the text wrap
    // over several lines; one unbroken word would have no place to break.
    longBox.build(MessageDialog::plainToHtml(
                      QString(600, QLatin1Char('x')).replace(QLatin1String("xxxxx"), QLatin1String("xxxx "))),
                  QString());
    EXPECT_GT(longBox.minimumHeight(), shortBox.minimumHeight() + 50);
}

TEST(MessageDialog, TakesItsNaturalSizeCentredOnItsOwnerInBothPrograms)
{
    struct Case
    {
        bool search;
        const char *picture;
    };
    const Case cases[] = {{false, "message-dialog-main.png"}, {true, "message-dialog-search.png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        // The options apply to the whole process and must be set before the owner and the box are
        // created. They are put back after the box has closed.
        setWidgetOptions(c.search ? searchProgramWidgetOptions() : WidgetOptions());
        QWidget owner;
        owner.setGeometry(60, 40, 656, 536);
        owner.show();
        // Filled in by the answer while the box is open, because the box can no longer be asked
        // once showMessage has returned.
        QRect shown;
        QSize minimum;
        AutoAnswer answer([&](MessageDialog *box) {
            ASSERT_NE(box, nullptr);
            shown = box->geometry();
            minimum = box->minimumSize();
            testsupport::saveScreenshot(testsupport::renderWidget(box, QColor(0xC8, 0xCC, 0xD4)), c.picture);
            // Clicked last, since this closes the box and ends the call; the measurements and the
            // picture need it open.
            box->okButton()->click();
        });
        MessageDialog::showMessage(&owner, QStringLiteral("确定要将“report.txt”移到回收站吗？"),
                                   QStringLiteral("删除文件"), 0x24, QStringLiteral("移到回收站"),
                                   QStringLiteral("取消"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setWidgetOptions(WidgetOptions());
        const char *program = c.search ? "search program" : "main program";
        // Its own minimum (400 wide, as tall as the text asks, in the shadow
        // margin), not the search window's 656 x 536.
        EXPECT_EQ(minimum.width(), 416) << program;
        EXPECT_LT(minimum.height(), 300) << program;
        EXPECT_LT(shown.width(), owner.width()) << program;
        EXPECT_LT(shown.height(), owner.height() - 200) << program;
        // One pixel of difference is allowed because QRect::center rounds to whole pixels, so an
        // odd and an even width can't share an exact centre.
        EXPECT_LE(std::abs(shown.center().x() - owner.geometry().center().x()), 1) << program;
        EXPECT_LE(std::abs(shown.center().y() - owner.geometry().center().y()), 1) << program;
    }
}
