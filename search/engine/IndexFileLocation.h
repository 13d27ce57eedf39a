#pragma once

// Where the index file of this process lives.
//
// A catalogue read with extra privileges (as root, or with fanotify) lists
// files that other users of the machine may not see. Such a process keeps its
// index in a file of its own user ("searchIndex.db" becomes
// "searchIndex.uid0.db" beside it), written readable by that user only, so
// that another user's run neither loads it nor replaces it. Other processes
// use the shared path unchanged.

#include <QString>

namespace seek {

QString indexFilePathForUser(const QString &sharedPath);

// The same rule with the privilege and the user given (tests).
QString indexFilePathForUser(const QString &sharedPath, bool privileged, unsigned userId);

} // namespace seek
