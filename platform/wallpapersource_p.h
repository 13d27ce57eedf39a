#pragma once

// Test seam of platform/wallpapersource.h.

#include "platform/wallpapersource.h"

namespace platform {

// Installs a backend (not owned); null restores the real one.
void setWallpaperSourceBackend(WallpaperSourceBackend *backend);

} // namespace platform
