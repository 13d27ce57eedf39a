#pragma once

// Typed reads of INI values that a person may have edited by hand. A value
// that is missing or cannot be understood yields the caller's default (with a
// warning for a value that is present but broken), never a guess: QVariant
// would read "yes please" as true and "abc" as 0.

#include <QString>

class QSettings;

namespace norvo {

bool readBoolSetting(const QSettings &settings, const QString &key, bool fallback);
int readIntSetting(const QSettings &settings, const QString &key, int fallback);
// A text value; a value that QSettings split at commas is joined again.
QString readStringSetting(const QSettings &settings, const QString &key,
                          const QString &fallback = QString());

// Whether the INI file at path reads without a parse error. QSettings keeps
// parsed files in a process-wide cache and reports a parse error only the
// first time it reads a file, so its status() misses the error for a file
// that was opened before; this reads a private copy afresh. False for a file
// that cannot be read.
bool iniFileParses(const QString &path);

} // namespace norvo
