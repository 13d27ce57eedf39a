#pragma once

// The session bus that DBUS_SESSION_BUS_ADDRESS names now. Qt's own session
// bus is the one the variable named at its first use; this follows the
// variable (a test's own bus, a session that moved), one connection per
// address.

#include <QDBusConnection>

namespace platform::dbusinternal {

QDBusConnection currentSessionBus();

} // namespace platform::dbusinternal
