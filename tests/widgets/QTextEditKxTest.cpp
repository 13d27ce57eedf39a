/*
 * Checks a text edit that draws its own frame, called chrome, around the viewport. With chrome on,
 * a line count sets the minimum height, icons take room beside the text and a background fills the
 * margins; with it off, a bare text area remains. A warning takes the placeholder's place until
 * the text changes, and both states also swap the style sheet.
 */
#include "widgets/edits/QTextEditKx.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The taller of the two values, since fonts differ in whether the line spacing exceeds the height.
int lineHeight(const QWidget &w)
{
    const QFontMetrics fm(w.font());
    return std::max(fm.height(), fm.lineSpacing());
}

// Compared character by character: as the whole sheet during a warning, and as its beginning with
// the chrome off.
const char *kShortSheet = "QTextEdit { background: transparent; border: none; outline: none; }";

} // namespace

TEST(QTextEditKx, MinimumHeightCountsLines)
{
    struct Case
    {
        int lines;
        bool chrome;
        int countedLines; // -1: no minimum
    };
    const Case cases[] = {{3, true, 3}, {0, true, 1}, {-4, true, 1}, {1, true, 1}, {4, false, -1}};
    for (const Case &c : cases) {
        QTextEditKx edit;
        edit.setMinimumLineCount(c.lines);
        edit.setChromeEnabled(c.chrome);
        // With lines of 16 px, three need 3 * 16 + 26 = 74; a single line of 10 px gives 36 and is
        // raised to 38. Counts below 1 are taken as 1.
        const int expected = c.countedLines < 0 ? 0 : std::max(c.countedLines * lineHeight(edit) + 26, 38);
        EXPECT_EQ(edit.minimumHeight(), expected) << c.lines << " chrome " << c.chrome;
    }
}

TEST(QTextEditKx, WarningReplacesPlaceholderUntilTyping)
{
    QTextEditKx edit;
    edit.setPlaceholderText(QStringLiteral("请输入反馈内容"));
    QStringList order;
    QObject::connect(&edit, &QTextEditKx::warningChanged, [&](bool on) { order << (on ? "on" : "off"); });
    QObject::connect(&edit, &QTextEditKx::warningTextChanged, [&](const QString &t) { order << "text:" + t; });

    edit.setWarning(true, QStringLiteral("内容不能为空"));
    EXPECT_TRUE(edit.warning());
    // The edit has to keep the placeholder aside, because it returns once the warning ends.
    EXPECT_TRUE(edit.placeholderText().isEmpty());
    EXPECT_EQ(edit.styleSheet(), QString::fromLatin1(kShortSheet));
    EXPECT_EQ(order, QStringList({"on", "text:内容不能为空"}));

    order.clear();
    // Any text typed or set ends the warning and empties its message, and both signals follow in
    // the same order as before.
    edit.setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(edit.warning());
    EXPECT_EQ(edit.placeholderText(), QStringLiteral("请输入反馈内容"));
    EXPECT_TRUE(edit.styleSheet().isEmpty());
    EXPECT_EQ(order, QStringList({"off", "text:"}));

    // A text alone turns the warning on; the same state again emits nothing.
    edit.setWarningText(QStringLiteral("太长了"));
    EXPECT_TRUE(edit.warning());
    QSignalSpy changed(&edit, &QTextEditKx::warningChanged);
    edit.setWarning(true, QStringLiteral("太长了"));
    EXPECT_EQ(changed.count(), 0);
}

TEST(QTextEditKx, ChromeOffLeavesABareTextArea)
{
    QTextEditKx edit;
    edit.setTrailingIcon(QIcon(QPixmap(8, 8)));
    // With auto-hide off the button is expected to show in an idle, empty edit.
    edit.setTrailingIconAutoHide(false);
    edit.resize(300, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_TRUE(edit.trailingButton()->isVisible());
    // QRect::right() is the last pixel inside, so the extra 1 makes this the exact width left free
    // for the icon: 45.
    EXPECT_EQ(edit.width() - 1 - edit.viewport()->geometry().right(), 24 + 21);

    edit.setChromeEnabled(false);
    EXPECT_FALSE(edit.chromeOverlay()->isVisible());
    EXPECT_FALSE(edit.trailingButton()->isVisible());
    EXPECT_EQ(edit.viewport()->geometry(), edit.rect());
    EXPECT_EQ(edit.document()->documentMargin(), 0.0);
    EXPECT_TRUE(edit.styleSheet().startsWith(QString::fromLatin1(kShortSheet)));
    EXPECT_TRUE(edit.styleSheet().contains(QLatin1String("QTextEdit:focus")));

    edit.setChromeEnabled(true);
    EXPECT_TRUE(edit.chromeOverlay()->isVisible());
    EXPECT_EQ(edit.document()->documentMargin(), 0.0) << "the margin is not restored";
    // The viewport gets its inset back, unlike the document margin.
    EXPECT_EQ(edit.viewport()->geometry().top(), 13);
}

TEST(QTextEditKx, ChromeBackgroundReachesTheScreen)
{
    // The fill around the viewport is painted by the edit's own paint event.
    QTextEditKx edit;
    edit.setBackgroundColor(QColor(200, 10, 10));
    // Same colour as the normal one, so the result does not depend on where the mouse happens to
    // be.
    edit.setHoverBackgroundColor(QColor(200, 10, 10));
    edit.resize(240, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const QImage image = edit.grab().toImage();
    // Both pixels lie in the margin: x = 6 is left of the viewport, and y = 6 is above its top at
    // 13.
    EXPECT_EQ(QColor(image.pixel(6, 60)), QColor(200, 10, 10));
    EXPECT_EQ(QColor(image.pixel(120, 6)), QColor(200, 10, 10));
}

TEST(QTextEditKx, SettersClampAndSizeHint)
{
    QTextEditKx edit;
    edit.setLeadingIconOpacity(1.5);
    EXPECT_EQ(edit.leadingIconOpacity(), 1.0);
    edit.setCornerRadius(-3);
    EXPECT_EQ(edit.cornerRadius(), 0);
    edit.setTrailingIconSize(10);
    // The button's icon is drawn 2 px smaller than the size asked for.
    EXPECT_EQ(edit.trailingButton()->iconSize(), QSize(8, 8));
    EXPECT_EQ(edit.sizeHint().width(), 160);
    edit.setLeadingIcon(QIcon(QPixmap(4, 4)));
    edit.setTrailingIcon(QIcon(QPixmap(4, 4)));
    // The icons widen the hint to 190, from 160 without them.
    EXPECT_EQ(edit.sizeHint().width(), 146 + 18 + 8 + 10 + 8);
    EXPECT_EQ(edit.minimumSizeHint(), edit.sizeHint());
}
