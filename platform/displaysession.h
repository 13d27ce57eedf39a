#pragma once

// Which display a Qt program of the suite starts on. The desktop layer, the
// hot keys and the other windows of X11 concerns need an X server; under a
// Wayland session Qt would pick its Wayland backend and those would fail
// without a word. So, when WAYLAND_DISPLAY is set and the user has not
// chosen a platform (QT_QPA_PLATFORM unset or empty), the program runs on
// X11 through XWayland where DISPLAY is set, and cannot start where it is
// not. A platform the user chose is always kept.

#include <QString>

namespace platform {

enum class DisplayStart {
    AsChosen,           // an X11 session, or the user's own QT_QPA_PLATFORM
    X11ThroughXWayland, // a Wayland session with XWayland: QT_QPA_PLATFORM becomes "xcb"
    NoX11Display,       // a Wayland session without DISPLAY: no start
};

// Reads the environment.
DisplayStart chooseDisplayStart();
// Puts the choice in effect for the QGuiApplication made next.
void applyDisplayStart(DisplayStart start);

// A desktop notification (org.freedesktop.Notifications) for a program that
// has no window to say something in; false when no notification server
// answers. Needs a QCoreApplication.
bool notifyWithoutWindow(const QString &title, const QString &text);

} // namespace platform
