/*
 * Drives the time field with key, wheel and typed input and checks the time, text, selection and
 * signal counts that result. The key and wheel tests go through Field, which shows the edit in an
 * active window and focuses it; the commit and constructor tests use a bare edit that is not
 * shown. Each table row builds its own edit, so no time or cursor position carries over to the
 * next.
 */
#include "widgets/edits/QTimeEditKx.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

struct Field
{
    // Declared before edit so that it exists when edit is built with it as parent; the parent also
    // deletes the edit.
    QWidget window;
    QTimeEditKx *edit;
    Field()
        : edit(new QTimeEditKx(0, 0, 0, &window))
    {
        edit->setGeometry(0, 0, 200, 38);
        window.resize(220, 40);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    QString time() const { return edit->time().toString(QStringLiteral("HH:mm:ss")); }
};

} // namespace

TEST(QTimeEditKx, KeysStepTheSectionUnderTheCursor)
{
    struct Case
    {
        const char *start;
        int cursor;
        Qt::Key key;
        const char *expected;
        int selectedStart;
    };
    // Sections start at 0, 3 and 6, and cursor 8, behind the last digit, still counts as seconds.
    // A step wraps inside its section without a carry: 12:59 goes up to 12:00, not 13:00.
    const Case cases[] = {
        {"23:59:58", 1, Qt::Key_Up, "00:59:58", 0}, {"00:59:58", 0, Qt::Key_Down, "23:59:58", 0},
        {"12:59:00", 4, Qt::Key_Up, "12:00:00", 3}, {"12:30:00", 7, Qt::Key_Down, "12:30:59", 6},
        {"12:30:59", 8, Qt::Key_Up, "12:30:00", 6},
    };
    for (const Case &c : cases) {
        Field f;
        f.edit->setTime(QTime::fromString(QString::fromLatin1(c.start), QStringLiteral("HH:mm:ss")));
        f.edit->setCursorPosition(c.cursor);
        // Attached after setTime(), so it counts only the change made by the key.
        QSignalSpy changed(f.edit, &QTimeEditKx::timeChanged);
        QTest::keyClick(f.edit, c.key);
        EXPECT_EQ(f.time(), QString::fromLatin1(c.expected)) << c.start << " cursor " << c.cursor;
        EXPECT_EQ(changed.count(), 1) << c.start;
        EXPECT_EQ(f.edit->selectionStart(), c.selectedStart) << "the same section is selected again";
        EXPECT_EQ(f.edit->selectedText().size(), 2) << c.start;
    }
}

TEST(QTimeEditKx, LeftRightMoveBetweenSectionsAndWheelSteps)
{
    Field f;
    f.edit->setTime(QTime(8, 15, 30));
    f.edit->setCursorPosition(4);
    QTest::keyClick(f.edit, Qt::Key_Right);
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("30"));
    QTest::keyClick(f.edit, Qt::Key_Left);
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("15"));
    QTest::keyClick(f.edit, Qt::Key_Left);
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("08"));

    f.edit->setCursorPosition(4);
    // An angle delta of 120 is one wheel notch, so the minutes under cursor 4 go from 15 to 16.
    QWheelEvent up(QPointF(10, 10), QPointF(f.edit->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.edit, &up);
    EXPECT_EQ(f.time(), QStringLiteral("08:16:30"));

    f.edit->setReadOnly(true);
    QApplication::sendEvent(f.edit, &up);
    EXPECT_EQ(f.time(), QStringLiteral("08:16:30")) << "a read-only field does not step";
}

TEST(QTimeEditKx, CommitsWithFallbackFormats)
{
    struct Case
    {
        const char *typed;
        QTime expected;
        bool accepted;
    };
    // The edit starts at 10:00:00, which a refused text must leave in place and write back over
    // what was typed.
    const Case cases[] = {{"7:05:00", QTime(7, 5, 0), true},
                          {"07:05", QTime(7, 5, 0), true},
                          {"24:00:00", QTime(10, 0, 0), false},
                          {"x", QTime(10, 0, 0), false},
                          {"10:00:00", QTime(10, 0, 0), true}};
    for (const Case &c : cases) {
        QTimeEditKx edit(10, 0, 0);
        QSignalSpy changed(&edit, &QTimeEditKx::timeChanged);
        QSignalSpy text(&edit, &QTimeEditKx::sigTextChanged);
        edit.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.commitText(true), c.accepted) << c.typed;
        EXPECT_EQ(edit.time(), c.expected) << c.typed;
        EXPECT_EQ(edit.text(), c.expected.toString(QStringLiteral("HH:mm:ss"))) << c.typed;
        // Signals follow a change of time, not a successful commit: "10:00:00" is accepted but
        // emits nothing.
        const int signals_ = c.expected != QTime(10, 0, 0) ? 1 : 0;
        EXPECT_EQ(changed.count(), signals_) << c.typed;
        EXPECT_EQ(text.count(), signals_) << c.typed;
    }
}

TEST(QTimeEditKx, ConstructorClampsAndSetTimeDefaults)
{
    // Each part is clamped alone: 25 to 23, 61 to 59, -3 to 0.
    QTimeEditKx edit(25, 61, -3);
    EXPECT_EQ(edit.time(), QTime(23, 59, 0));
    edit.setTime(QTime());
    EXPECT_EQ(edit.time(), QTime(0, 0, 0));
    edit.setDisplayFormat(QStringLiteral("HH:mm"));
    EXPECT_EQ(edit.text(), QStringLiteral("00:00"));
    // An empty format is ignored and the last one stays.
    edit.setDisplayFormat(QString());
    EXPECT_EQ(edit.displayFormat(), QStringLiteral("HH:mm"));
}
