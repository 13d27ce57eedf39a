#pragma once

// Test seams of platform/power.h.

#include "platform/power.h"

#include <memory>

namespace platform {

// A backend like the default one that asks the login manager on the bus at
// `busAddress` (a private bus on which a test serves a stand-in login
// manager) instead of the system bus. It ignores NORVO_NO_POWER_ACTIONS.
std::unique_ptr<PowerBackend> createLoginManagerBackend(const QString &busAddress);

// The idle time as the X server's screen-saver extension reports it; false
// without an X display or without the extension.
bool x11UserIdleTime(qint64 *msec);

} // namespace platform
