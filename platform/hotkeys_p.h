#pragma once

// Test seam of platform/hotkeys.h.

#include "platform/hotkeys.h"

namespace platform {

// Installs a backend (not owned); null restores the real one.
void setHotkeyBackend(HotkeyBackend *backend);

} // namespace platform
