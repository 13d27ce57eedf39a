/*
 * Tests the look and state shared by the Kx input fields. The first three tests attach a
 * FieldChrome to a plain QLineEdit and call it directly, passing in facts such as focus, hover or
 * emptiness instead of producing them with events. The last test goes the other way and reaches
 * three real fields only through their meta-objects, as a style sheet would. In each chrome test
 * the field is declared before the chrome, so it outlives the object that points to it.
 */
#include "widgets/FieldChrome.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/QLineEditKx.h"
#include "widgets/edits/QTextEditKx.h"

#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

// A warning overrides focus. On hover a translucent border that is followed gets more alpha, by
// half but at least 16: 90 becomes 135, while 20 would gain only 10 and so becomes 36. An opaque
// border has no alpha left to gain and takes the fixed hover colour.
TEST(FieldChrome, FrameBorderByState)
{
    QLineEdit field;
    FieldChrome chrome(&field);
    const QColor translucent(74, 108, 247, 90);
    const QColor fixedHover(207, 214, 227);
    struct Case
    {
        const char *name;
        bool follows;
        QColor border;
        FieldChrome::State state;
        bool warning;
        QColor expected;
    };
    const Case cases[] = {
        {"idle", true, translucent, {true, false, false}, false, translucent},
        {"hover follows a translucent border",
         true,
         translucent,
         {true, false, true},
         false,
         QColor(74, 108, 247, 135)},
        {"hover of a faint border gains at least 16",
         true,
         QColor(0, 0, 0, 20),
         {true, false, true},
         false,
         QColor(0, 0, 0, 36)},
        {"hover of an opaque border", true, QColor(232, 234, 239), {true, false, true}, false, fixedHover},
        {"hover fixed", false, translucent, {true, false, true}, false, fixedHover},
        {"focus", true, translucent, {true, true, false}, false, QColor(74, 108, 247)},
        {"warning wins", true, translucent, {true, true, false}, true, QColor(231, 76, 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One chrome serves all cases, so every setting is written again each time; otherwise a
        // value from the case before would leak into the next.
        chrome.setHoverBorderFollowsBorder(c.follows);
        chrome.setBorderColor(c.border);
        chrome.setWarning(c.warning, QString(), true);
        EXPECT_EQ(chrome.frameBorderColor(c.state), c.expected);
    }
}

TEST(FieldChrome, WarningStateAndPlaceholderSwap)
{
    QLineEdit field;
    field.setPlaceholderText(QStringLiteral("请输入名称"));
    FieldChrome chrome(&field);
    // The return value tells whether anything changed, so repeating the same warning gives false.
    // The last argument says that the field is empty, which is when the placeholder makes room for
    // the message.
    EXPECT_TRUE(chrome.setWarning(true, QStringLiteral("名称不能为空"), true));
    EXPECT_TRUE(field.placeholderText().isEmpty());
    EXPECT_FALSE(chrome.setWarning(true, QStringLiteral("名称不能为空"), true)) << "same state";
    EXPECT_FALSE(chrome.state(true).focused) << "a warning field shows no focus";

    // Losing focus while the warning is up is what lets the next focus-in end it. The query only
    // answers; the warning stays until clearWarning is called, which also puts the saved
    // placeholder back.
    chrome.noteFocusOut();
    EXPECT_TRUE(chrome.warningEndsOnFocusIn());
    EXPECT_TRUE(chrome.clearWarning());
    EXPECT_EQ(field.placeholderText(), QStringLiteral("请输入名称"));
    EXPECT_FALSE(chrome.clearWarning());

    // A warning on a field with text keeps the placeholder.
    EXPECT_TRUE(chrome.setWarningText(QStringLiteral("太长了"), false));
    EXPECT_TRUE(chrome.warning());
    EXPECT_EQ(field.placeholderText(), QStringLiteral("请输入名称"));
    // An empty message turns the warning off here, whereas setWarning(true, ...) with an empty
    // message leaves it on.
    EXPECT_TRUE(chrome.setWarningText(QString(), false));
    EXPECT_FALSE(chrome.warning());
}

TEST(FieldChrome, TrailingButtonFollowsIconAutoHideAndPermission)
{
    QLineEdit field;
    FieldChrome chrome(&field);
    QToolButton *button = chrome.trailingButton();
    // As a child of the field the button is deleted by Qt together with it.
    EXPECT_EQ(button->parentWidget(), &field);
    EXPECT_EQ(button->iconSize(), QSize(12, 12));
    field.show();
    chrome.updateTrailingButton(true, false);
    EXPECT_FALSE(chrome.trailingShown()) << "no icon";
    QPixmap pm(8, 8);
    pm.fill(Qt::gray);
    chrome.setTrailingIcon(QIcon(pm));
    struct Case
    {
        bool autoHide, allowed, empty, shown;
    };
    // Permission comes first: the button shows only if allowed, and with auto-hide on only if the
    // field also has text.
    for (const Case &c : {Case{true, true, true, false}, Case{true, true, false, true},
                          Case{false, true, true, true}, Case{false, false, false, false}}) {
        chrome.setTrailingIconAutoHide(c.autoHide);
        chrome.updateTrailingButton(c.allowed, c.empty);
        EXPECT_EQ(chrome.trailingShown(), c.shown) << c.autoHide << c.allowed << c.empty;
    }
    // The last case hid the button, yet the extent is still 32. Code that reserves room for it has
    // to check trailingShown itself.
    EXPECT_EQ(chrome.trailingExtent(), 24 + 8);
    EXPECT_EQ(chrome.leadingExtent(), 0);
}

// Style sheets and callers set the shared properties by name: every Kx field
// has them on its meta-object, and a value set by name is the one read back.
TEST(FieldChrome, EveryFieldHasTheSharedPropertiesByName)
{
    QLineEditKx line;
    QTextEditKx text;
    QComboBoxKx combo;
    const struct
    {
        const char *property;
        QVariant value;
    } values[] = {
        {"glowSpread", 5},
        {"glowEnabled", false},
        {"glowColor", QColor(1, 2, 3)},
        {"cornerRadius", 9},
        {"borderColor", QColor(4, 5, 6)},
        {"focusBorderColor", QColor(7, 8, 9)},
        {"backgroundColor", QColor(10, 11, 12)},
        {"hoverBackgroundColor", QColor(13, 14, 15)},
        {"leadingIconSize", 18},
        {"trailingIconSize", 20},
        {"leadingIconOpacity", 0.5},
        {"trailingIconAutoHide", true},
    };
    for (QWidget *field : std::initializer_list<QWidget *>{&line, &text, &combo}) {
        const QMetaObject *meta = field->metaObject();
        // Icons are only looked up, not compared, because QIcon has no equality operator.
        for (const char *name : {"leadingIcon", "trailingIcon"}) {
            SCOPED_TRACE(std::string(meta->className()) + " " + name);
            EXPECT_GE(meta->indexOfProperty(name), 0);
        }
        for (const auto &v : values) {
            SCOPED_TRACE(std::string(meta->className()) + " " + v.property);
            ASSERT_GE(meta->indexOfProperty(v.property), 0);
            // For an undeclared name setProperty would create a dynamic property that reads back
            // fine but returns false. The index check and this result together rule that out.
            EXPECT_TRUE(field->setProperty(v.property, v.value));
            EXPECT_EQ(field->property(v.property), v.value);
        }
    }
}
