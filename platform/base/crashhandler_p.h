#pragma once

// Test seam of platform/base/crashhandler.h.

#include <QString>

namespace platform {

// The dump file name for a local time: "<prefix>YYYYMMDD-HHMMSS.dmp".
QString dumpFileName(const QString &prefix, int year, int month, int day, int hour, int minute, int second);

} // namespace platform
