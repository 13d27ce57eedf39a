#pragma once

// The search program's crash handling: the crash step of the process
// (platform/base/crashhandler.h) writes <install>/cache/DumpFile/
// search_<yyyymmdd>-<hhmmss>.dmp and starts the reporter <install>/Zephra
// with its nine values: itself, the dump, this program, the log-upload
// address, the version, 1, 0, the product title and the accent colour.

#include "platform/base/crashhandler.h"

namespace searchapp {

platform::CrashHandlerConfig crashHandlerConfig();

// Registers the crash step; false when the paths do not fit its buffers.
bool installCrashHandling();

} // namespace searchapp
