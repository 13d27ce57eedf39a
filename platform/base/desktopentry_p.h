#pragma once

// What the real process backend asks of GIO (desktopentry_linux.cpp).

#include "process.h"

namespace platform::desktopentryinternal {

// Launches the entry of `launch` with its files through GDesktopAppInfo;
// false when GIO cannot load or start it.
bool launchWithGio(const ApplicationLaunch &launch);
// Opens a path or URL with the default application GIO finds for it; false
// when it finds none or the start fails.
bool openWithGioDefault(const QString &target);

// Whether `s` is a URL with a scheme as RFC 3986 has it (so never a text that
// starts with "-"), rather than a path.
bool looksLikeUrl(const QString &s);

} // namespace platform::desktopentryinternal
