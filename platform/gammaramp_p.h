#pragma once

// Test seam of platform/gammaramp.h: tests install a recording backend and
// never re-colour a screen.

#include "platform/gammaramp.h"

namespace platform {

// Installs a backend (not owned); null restores the real one.
void setGammaRampBackend(GammaRampBackend *backend);

} // namespace platform
