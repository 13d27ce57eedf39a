/*
 * Exercises QLineEditKx and its password variant through setters, focus changes, clicks and key
 * events. Much of it follows the life of a warning: setWarning or setWarningText raises it, a
 * message takes the place of the placeholder, and new text, a click or returning focus ends it and
 * restores the placeholder. The rest covers height, default colours, text margins and the order in
 * which signals arrive. Tests that depend on focus build a window and wait until it is active.
 */
#include "widgets/QLineEditKx.h"
#include "widgets/QPasswordLineEditKx.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LineEditTest, HeightIsAtMostThirtyEightUntilFixedOtherwise)
{
    QLineEditKx top; // a top-level widget starts large
    EXPECT_EQ(top.height(), 38);
    top.setFixedHeight(40);
    EXPECT_EQ(top.height(), 40);
    // Raising a warning applies the 38 px limit again, so a caller that wants another height has
    // to set it once more afterwards.
    top.setWarning(true);
    EXPECT_EQ(top.height(), 38);
}

TEST(LineEditTest, ColoursFallBackToTheirDefaults)
{
    QLineEditKx e;
    e.setTextColor(Qt::red);
    EXPECT_EQ(e.textColor(), QColor(Qt::red));
    // An invalid colour means a return to the default, not an invisible text.
    e.setTextColor(QColor());
    EXPECT_EQ(e.textColor(), QColor(26, 30, 46));
    // 1a1e2e is the default 26, 30, 46 in hex, and 7f in front is the alpha.
    EXPECT_TRUE(e.styleSheet().contains(QStringLiteral("color: #7f1a1e2e;"))); // disabled: alpha 127
    EXPECT_EQ(e.palette().color(QPalette::PlaceholderText), QColor(139, 144, 160));
    e.setLeadingIconOpacity(1.5);
    EXPECT_DOUBLE_EQ(e.leadingIconOpacity(), 1.0);
    e.setLeadingIconOpacity(-1);
    EXPECT_DOUBLE_EQ(e.leadingIconOpacity(), 0.0);
    // The button's icon is smaller than the size that was set: 10 gives 8 px and 24 gives 12 px.
    e.setTrailingIconSize(10);
    EXPECT_EQ(e.trailingButton()->iconSize(), QSize(8, 8));
    e.setTrailingIconSize(24);
    EXPECT_EQ(e.trailingButton()->iconSize(), QSize(12, 12));
}

TEST(LineEditTest, WarningSwapsThePlaceholderAndTypingEndsIt)
{
    QLineEditKx e;
    e.setPlaceholderText(QStringLiteral("请输入手机号"));
    e.setWarning(true);
    EXPECT_TRUE(e.warning());
    EXPECT_EQ(e.placeholderText(), QStringLiteral("请输入手机号")); // no message: placeholder stays

    QLineEditKx f;
    f.setPlaceholderText(QStringLiteral("请输入手机号"));
    f.setWarningText(QStringLiteral("手机号不能为空"));
    EXPECT_TRUE(f.warning());
    EXPECT_TRUE(f.placeholderText().isEmpty());
    // Both signals are recorded in one list, because two separate spies could not show which came
    // first.
    QStringList order;
    QObject::connect(&f, &QLineEditKx::warningChanged,
                     [&](bool on) { order << QStringLiteral("warning %1").arg(on); });
    QObject::connect(&f, &QLineEditKx::warningTextChanged,
                     [&](const QString &t) { order << QStringLiteral("text '%1'").arg(t); });
    // Text set from code ends the warning just as typing does. The state is reported before the
    // emptied message.
    f.setText(QStringLiteral("1"));
    EXPECT_FALSE(f.warning());
    EXPECT_EQ(f.placeholderText(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(order, QStringList({QStringLiteral("warning 0"), QStringLiteral("text ''")}));
}

// Returning focus ends a warning only if it was already up when the field last lost focus. This
// way the user gets to see a warning raised while the focus was elsewhere: the first focus-in
// leaves it, and only leaving and coming back clears it.
TEST(LineEditTest, FocusReturningEndsOnlyAWarningShownAtFocusOut)
{
    enum Step { RaiseWarning, FocusField, FocusOther, ClickField };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        bool warningLeft;
    };
    const Case cases[] = {
        {"raised while focused, focus leaves and returns",
         {FocusField, RaiseWarning, FocusOther, FocusField},
         false},
        {"raised while focused, focus stays", {FocusField, RaiseWarning}, true},
        {"raised elsewhere, focus comes in", {FocusOther, RaiseWarning, FocusField}, true},
        {"raised elsewhere, focus comes, leaves and returns",
         {FocusOther, RaiseWarning, FocusField, FocusOther, FocusField},
         false},
        {"raised elsewhere, focus leaves again only", {FocusOther, RaiseWarning, FocusField, FocusOther}, true},
        {"a click ends it at once", {FocusField, RaiseWarning, ClickField}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *field = new QLineEditKx(&window);
        field->setPlaceholderText(QStringLiteral("请输入名称"));
        field->resize(200, 38);
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        window.resize(240, 120);
        window.show();
        window.activateWindow();
        // In an inactive window setFocus() would only note the wish, and the focus events these
        // steps rely on would not arrive.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (Step s : c.steps) {
            switch (s) {
            case RaiseWarning: field->setWarningText(QStringLiteral("名称不能为空")); break;
            case FocusField: field->setFocus(); break;
            case FocusOther: other->setFocus(); break;
            // The point is at half the height and near the left edge, so the click lands on the
            // text area.
            case ClickField: QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 19)); break;
            }
        }
        EXPECT_EQ(field->warning(), c.warningLeft);
        EXPECT_EQ(field->placeholderText().isEmpty(), c.warningLeft); // the message stands in for it
    }
}

TEST(LineEditTest, MarginsFollowInsetsAndIcons)
{
    QLineEditKx e;
    // The default of 13 is an inset of 12 plus 1 px; an inset of 4 therefore gives 5.
    EXPECT_EQ(e.textMargins().left(), 13);
    e.setTextInsets(4, 0, 4, 0);
    EXPECT_EQ(e.textMargins().left(), 5);
    EXPECT_EQ(e.textMargins().right(), 5);
    // Zero insets bring back the default 12 instead of removing the space. A leading icon then
    // adds 26 px, which makes 39.
    e.setTextInsets(0, 0, 0, 0);
    e.setLeadingSvgIcon(QStringLiteral(":/Img/res/colorsvg/icon-search.svg"));
    EXPECT_EQ(e.textMargins().left(), 39);
    e.setLeadingSvgIcon(QStringLiteral("/nonexistent.svg"));
    EXPECT_EQ(e.textMargins().left(), 13); // a broken icon reserves nothing

    e.setTrailingSvgIcon(QStringLiteral(":/Img/res/colorsvg/icon-clear.svg"));
    e.show();
    // isHidden() reads the button's own flag and does not depend on whether the window is on
    // screen.
    EXPECT_TRUE(e.trailingButton()->isHidden()); // auto-hidden while empty
    EXPECT_EQ(e.textMargins().right(), 13);
    e.setText(QStringLiteral("x"));
    EXPECT_FALSE(e.trailingButton()->isHidden());
    // The reserved 24 + 8 px count only while the button shows, so typing the first character
    // moves the right margin from 13 to 45.
    EXPECT_EQ(e.textMargins().right(), 13 + 24 + 8);
}

// A slot on enterPressed receives the text before any slot on returnPressed runs, so it sees the
// text even if the latter clears the field.
TEST(LineEditTest, EnterIsReportedBeforeTheBaseReacts)
{
    QLineEditKx e;
    e.setText(QStringLiteral("关键字"));
    QStringList order;
    QObject::connect(&e, &QLineEditKx::enterPressed, [&](const QString &t) { order << t; });
    QObject::connect(&e, &QLineEdit::returnPressed, [&] { order << QStringLiteral("return"); });
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(order, QStringList({QStringLiteral("关键字"), QStringLiteral("return")}));
}

TEST(PasswordLineEditTest, EyeTogglesEchoModeAndNeverReportsTheIcon)
{
    QPasswordLineEditKx e;
    e.resize(200, 38);
    e.show();
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    // The field is empty, yet the eye is shown; the auto-hide of an ordinary trailing icon does
    // not apply here.
    EXPECT_FALSE(e.trailingButton()->isHidden());
    QSignalSpy visibility(&e, &QPasswordLineEditKx::passwordVisibilityChanged);
    QSignalSpy icon(&e, &QLineEditKx::trailingIconClicked);
    e.trailingButton()->click();
    EXPECT_EQ(e.echoMode(), QLineEdit::Normal);
    e.trailingButton()->click();
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    EXPECT_EQ(visibility.count(), 2);
    // The click is used up by the eye, so code listening to trailingIconClicked on a password
    // field hears nothing.
    EXPECT_EQ(icon.count(), 0);
}

} // namespace
