#pragma once

// The platform that the app and tool manifests must name in "platform".
//
// The main installation and the tool programs that the manifests describe
// are Linux x86-64 programs, so this build expects "linux-x86_64". The
// comparison ignores case, and a manifest without "platform" (or with an
// empty one) is accepted. The manifest files keep their names
// (app_manifest_x86.json, tool_manifest_x86.json), because the server's
// update description refers to them by those names.

#include <QString>

inline constexpr char kManifestPlatform[] = "linux-x86_64";

// True when a manifest with this "platform" value may be used here.
bool manifestPlatformAccepted(const QString &platform);
