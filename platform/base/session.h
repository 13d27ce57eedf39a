#pragma once

// The user's session as the single-instance channel sees it: an id that every
// program of the suite (and the context-menu extension) computes the same way,
// the per-user private runtime folder that holds the channel's socket and lock
// file, an exclusive, non-blocking lock on an open file, and the user behind
// the other end of a local socket.
//
// Nothing here ever settles for a place that another user can reach: a
// folder or file that is not the user's own is refused with a reason, and the
// channel then stays off instead of moving to a shared folder.

#include <QString>
#include <QtGlobal>

namespace platform {

// Lower-case hexadecimal id of the current user's session (the user id here,
// so that every process of the user agrees on it).
QString sessionIdText();

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is an absolute
// path of a folder of this user that nobody else may enter (a relative value
// is ignored, as the XDG rules say), else "<root>/norvo-<uid>" (root
// "/tmp"), created with mode 0700 when missing. Either is checked with lstat:
// a real folder (not a link), owned by this user, no access for group or
// others. Empty when neither qualifies; *error (when given) then says why
// ("/tmp/norvo-1000 belongs to another user (uid 1001)").
QString userRuntimeDirectory(QString *error = nullptr);
// Test seam: the folder in which the fallback is made, instead of "/tmp";
// an empty text restores it.
void setRuntimeFallbackRootForTesting(const QString &root);

// Opens (creating with mode 0600 when missing) the file `path` for reading
// and writing, without following a symbolic link, and returns its descriptor
// (close-on-exec). Refuses (-1, *error saying why) anything but a regular
// file owned by this user.
int openOwnFile(const QString &path, QString *error = nullptr);

enum class LockResult {
    Locked,        // this process holds the lock now
    HeldElsewhere, // another process holds it
    Failed         // the lock could not be tried (bad descriptor, no lock support)
};
// Takes an exclusive lock on the open file `fd` without waiting. Record locks
// belong to the process: they end with it and are not inherited by children.
LockResult lockFileExclusive(int fd);
bool unlockFile(int fd);

// The user id of the process at the other end of the connected local socket
// `socketDescriptor` (the one that connected, or for a client the one that
// listens), as the kernel recorded it; false when it cannot be learnt.
bool localPeerUserId(qintptr socketDescriptor, uint *uid);
uint currentUserId();

} // namespace platform
