#pragma once

// The user's session as the single-instance channel sees it: an id that every
// program of the suite (and the context-menu extension) computes the same way,
// the per-user runtime folder that holds the channel's sockets, and an
// exclusive, non-blocking lock on an open file.

#include <QString>

namespace platform {

// Lower-case hexadecimal id of the current user's session (the user id here,
// so that every process of the user agrees on it).
QString sessionIdText();

// The user's private runtime folder ($XDG_RUNTIME_DIR, else a 0700 folder
// /tmp/norvo-<uid> created on demand); empty when neither can be used safely.
QString userRuntimeDirectory();

// Takes an exclusive lock on the open file `fd` without waiting. Record locks
// belong to the process: they end with it and are not inherited by children.
bool lockFileExclusive(int fd);
bool unlockFile(int fd);

} // namespace platform
