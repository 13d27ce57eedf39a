#pragma once

// Test seam of platform/desktoplayer.h.

#include "platform/desktoplayer.h"

namespace platform {

// Installs a backend (not owned); null restores the real one.
void setDesktopLayerBackend(DesktopLayerBackend *backend);

} // namespace platform
