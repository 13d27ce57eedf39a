#pragma once

// The text rules of freedesktop desktop entry files ("*.desktop") that every
// reader of such files shares.

#include <QString>

namespace platform {

// A string value with its escapes undone: \s, \n, \t, \r and \\ (any other
// backslash stays, for the Exec key's own quoting rules to read).
QString unescapeDesktopEntryValue(const QString &value);

} // namespace platform
