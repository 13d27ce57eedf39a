#pragma once

// System-wide hot keys: key combinations that reach this program while any
// other program has the focus.
//
// The vocabulary is the one the rest of the program stores and compares:
// virtual-key codes (0x41 'A', 0x20 space, 0x70 F1, 0x60 keypad 0, ...) and
// the modifier bits below. The X11 backend turns them into passive key grabs
// on the root window of the running Qt application's X connection (every
// combination of the lock modifiers, so Caps Lock or Num Lock do not disable a
// hot key) and turns the grabbed key presses back into (virtual key,
// modifiers). A grab that the X server refuses because another client holds
// it is reported as a conflict. Without an X11 display (offscreen, Wayland)
// every registration fails with Unavailable.
//
// Everything here runs on the GUI thread: registrations are made on the Qt
// application's connection, and presses are delivered from its native events.

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// Modifier bits of a hot key.
enum HotkeyModifier : unsigned {
    HotkeyAlt = 0x1,
    HotkeyControl = 0x2,
    HotkeyShift = 0x4,
    HotkeyMeta = 0x8,
    // Not a modifier: a key held down activates once, not once per repeat.
    HotkeyNoRepeat = 0x4000,
};

enum class HotkeyResult {
    Ok,
    Conflict,    // held by another program, or overlapping one of ours
    UnknownKey,  // virtual key 0, or no key of this keyboard produces it
    Unavailable, // no X11 display (offscreen platform, Wayland)
};

class HotkeyBackend
{
public:
    virtual ~HotkeyBackend();

    // Whether hot keys can be bound at all here (an X11 display).
    virtual bool isAvailable() = 0;

    // Binds (virtualKey, modifiers) under `id`; `modifiers` may carry
    // HotkeyNoRepeat. Nothing stays bound when the answer is not Ok.
    virtual HotkeyResult registerHotkey(int id, unsigned virtualKey, unsigned modifiers) = 0;
    // Releases what registerHotkey bound for the same three values; false
    // when nothing was bound under them.
    virtual bool unregisterHotkey(int id, unsigned virtualKey, unsigned modifiers) = 0;
    // Native events of the application's event loop, as a
    // QAbstractNativeEventFilter receives them. Answers whether the event was
    // a hot-key event; the caller still lets it go on to Qt.
    virtual bool nativeEvent(const QByteArray &eventType, void *message) = 0;

protected:
    // Hands a press to the handler of setHotkeyHandler.
    static void deliver(unsigned virtualKey, unsigned modifiers);
};

// The backend in use (the X11 one unless a test installed another through
// hotkeys_p.h).
HotkeyBackend &hotkeys();

// Receives every activation of whichever backend is installed: (virtual key,
// modifiers without the no-repeat bit), on the GUI thread. An empty handler
// drops them.
using HotkeyHandler = std::function<void(unsigned virtualKey, unsigned modifiers)>;
void setHotkeyHandler(HotkeyHandler handler);

// Text of a result for diagnostics.
QString hotkeyResultText(HotkeyResult result);

} // namespace platform
