#pragma once

// Whether the .NET Framework 4 runtime that some tools were built for is
// present.
//
// The tool programs of this platform are native programs: none of them runs
// on a .NET runtime, so the check answers "present" and the tools start
// without a runtime download. The check is one function so that the
// download-and-install road (QTaskDownloadDotnet, QTaskInstallDotnet) and the
// questions around it stay reachable: tests install a check of their own.

#include <QString>

#include <functional>

// True when the runtime is present; `version` (when given) gets the
// installed version text, empty when none is known.
bool dotNetRuntimePresent(QString *version = nullptr);

// Installs the check that dotNetRuntimePresent asks; an empty function
// restores the built-in answer. Tests only.
using DotNetRuntimeCheck = std::function<bool(QString *version)>;
void setDotNetRuntimeCheck(DotNetRuntimeCheck check);
