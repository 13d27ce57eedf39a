#pragma once

// The notification area of the running desktop and the notifications it
// shows, for the programs' tray icons.
//
// Qt's tray icon is a StatusNotifier item when a StatusNotifier host runs
// (KDE, GNOME with the app-indicator extension, …) as the icon is made, else
// an icon embedded in an XEmbed system tray. Where neither exists the icon
// shows nowhere, and what it would tell must reach the user otherwise:
// desktop notifications (org.freedesktop.Notifications) still do.

#include <QString>

namespace platform {

enum class TrayHost {
    None,           // no notification area at all
    StatusNotifier, // a StatusNotifier host through its watcher on the session bus
    XEmbed,         // an XEmbed system tray (the owner of _NET_SYSTEM_TRAY_S0)
};

// The notification area Qt's tray icon would use now: a StatusNotifier host
// first, as Qt prefers it, else an XEmbed tray. GUI thread.
TrayHost trayHost();
// Whether a notification area of that kind is there now.
bool trayHostPresent(TrayHost kind);

// Test seam: makes trayHost() and trayHostPresent() answer as if `kind` were
// the desktop's only notification area; null clears it.
void setTrayHostOverride(const TrayHost *kind);

// Shows a desktop notification through org.freedesktop.Notifications on the
// session bus: `title` and `body` from the program of the desktop entry
// `desktopEntry` ("norvo", its icon too), for about `timeoutMs` (-1: the
// server's default). Does not wait for the server. False when no
// notification server runs or can be started on the session bus.
bool showDesktopNotification(const QString &desktopEntry, const QString &title, const QString &body,
                             int timeoutMs = -1);

} // namespace platform
