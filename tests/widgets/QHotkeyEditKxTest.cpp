/*
 * Puts a hotkey field into capture with a mouse click, sends it key presses and checks the stored
 * sequence, shown text, focus and signals. A modifier alone leaves the capture open; the other
 * keys tried end it by storing, clearing or keeping the sequence. Losing the focus cancels it too,
 * and outside a capture a key is left unhandled. Each case runs on a fresh window holding a second
 * edit that can take the focus.
 */
#include "widgets/edits/QHotkeyEditKx.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window owns both edits as children, so nothing is deleted by hand. It is declared first
// because the initialisers below pass its address.
struct Field
{
    QWidget window;
    QHotkeyEditKx *edit;
    QLineEdit *other;
    Field()
        : edit(new QHotkeyEditKx(&window))
        , other(new QLineEdit(&window))
    {
        // The hotkey field is 120 x 32 at the origin, so y = 50 keeps this edit clear of the click
        // at (20, 10).
        other->move(0, 50);
        window.resize(300, 100);
        window.show();
        window.activateWindow();
        // hasFocus() needs an active window, and activation arrives asynchronously from the window
        // system.
        QTest::qWaitForWindowActive(&window);
    }
    void startCapture() { QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(20, 10)); }
};

// Sent directly: QTest's key helpers cannot map keys such as AltGr.
void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &event);
}

} // namespace

TEST(QHotkeyEditKx, KeyCaptureTable)
{
    // Equal to the "same again" case, which ends the capture without a change signal.
    const QKeySequence before(Qt::CTRL | Qt::Key_F1);
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool endsCapture;
        QKeySequence expected;
        int changedSignals;
        int cancelledSignals;
    };
    const Case cases[] = {
        {"control alone", Qt::Key_Control, Qt::ControlModifier, false, before, 0, 0},
        {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, false, before, 0, 0},
        {"alt gr alone", Qt::Key_AltGr, {}, false, before, 0, 0},
        {"control+K", Qt::Key_K, Qt::ControlModifier, true, QKeySequence(Qt::CTRL | Qt::Key_K), 1, 0},
        {"ctrl+alt+F5", Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, true,
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F5), 1, 0},
        {"same again", Qt::Key_F1, Qt::ControlModifier, true, before, 0, 0},
        {"escape", Qt::Key_Escape, {}, true, before, 0, 1},
        {"return", Qt::Key_Return, {}, true, before, 0, 1},
        {"enter", Qt::Key_Enter, Qt::KeypadModifier, true, before, 0, 1},
        {"backspace", Qt::Key_Backspace, {}, true, QKeySequence(), 1, 0},
        {"delete", Qt::Key_Delete, {}, true, QKeySequence(), 1, 0},
    };
    for (const Case &c : cases) {
        Field f;
        // Set before the spies exist, so this change is not counted.
        f.edit->setKeySequence(before);
        f.startCapture();
        ASSERT_TRUE(f.edit->isCapturing()) << c.name;
        QSignalSpy changed(f.edit, &QHotkeyEditKx::keySequenceChanged);
        // Attached after the capture began, so it misses the start signal and an ended capture
        // counts 1, not 2.
        QSignalSpy capturing(f.edit, &QHotkeyEditKx::capturingChanged);
        QSignalSpy cancelled(f.edit, &QHotkeyEditKx::captureCancelled);

        press(f.edit, c.key, c.modifiers);
        EXPECT_EQ(f.edit->isCapturing(), !c.endsCapture) << c.name;
        EXPECT_EQ(f.edit->keySequence(), c.expected) << c.name;
        EXPECT_EQ(changed.count(), c.changedSignals) << c.name;
        EXPECT_EQ(cancelled.count(), c.cancelledSignals) << c.name;
        EXPECT_EQ(capturing.count(), c.endsCapture ? 1 : 0) << c.name;
        EXPECT_EQ(f.edit->hasFocus(), !c.endsCapture) << c.name;
        // While the capture is still open the field shows its placeholder, so the text is compared
        // only after the end.
        if (c.endsCapture)
            EXPECT_EQ(f.edit->text(), c.expected.toString(QKeySequence::NativeText)) << c.name;
    }
}

TEST(QHotkeyEditKx, ChangedComesBeforeCaptureEnds)
{
    Field f;
    QStringList order;
    QObject::connect(f.edit, &QHotkeyEditKx::keySequenceChanged, [&] { order << "changed"; });
    QObject::connect(f.edit, &QHotkeyEditKx::capturingChanged, [&](bool on) { order << (on ? "start" : "stop"); });
    f.startCapture();
    press(f.edit, Qt::Key_K, Qt::ControlModifier);
    // A listener that waits for the stop can already read the new sequence.
    EXPECT_EQ(order, QStringList({"start", "changed", "stop"}));
}

TEST(QHotkeyEditKx, PlaceholderWhileCapturingAndCancelOnFocusLoss)
{
    Field f;
    f.edit->setKeySequence(QKeySequence(Qt::ALT | Qt::Key_Space));
    f.startCapture();
    EXPECT_EQ(f.edit->text(), QStringLiteral("按下快捷键…"));
    // A new placeholder replaces the shown text at once, even in the middle of a capture.
    f.edit->setCapturePlaceholder(QStringLiteral("请按键"));
    EXPECT_EQ(f.edit->text(), QStringLiteral("请按键"));

    QSignalSpy cancelled(f.edit, &QHotkeyEditKx::captureCancelled);
    // Moving the focus counts as a cancel: the old sequence stays and its text replaces the
    // placeholder.
    f.other->setFocus();
    EXPECT_FALSE(f.edit->isCapturing());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(f.edit->keySequence(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(f.edit->text(), QKeySequence(Qt::ALT | Qt::Key_Space).toString(QKeySequence::NativeText));
}

TEST(QHotkeyEditKx, DisabledOrIdleFieldLeavesKeysToItsParent)
{
    Field f;
    // Built here rather than through the helper, because the accepted flag is read afterwards. A
    // new key event starts out accepted, so false means that the field, and the plain QWidget
    // above it, ignored it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QApplication::sendEvent(f.edit, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_TRUE(f.edit->keySequence().isEmpty());
    EXPECT_EQ(f.edit->size(), QSize(120, 32));
    EXPECT_TRUE(f.edit->isReadOnly());
}
