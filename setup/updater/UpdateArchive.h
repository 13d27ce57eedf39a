#pragma once

// Archives of an update (description files with an "unzip" element): zip
// files whose members are installed into the install folder like any other
// file of the update.

#include "core/UpdateJournal.h"

#include <QString>
#include <QStringList>

constexpr qint64 kMaxMemberSize = qint64(1) << 30;
constexpr qint64 kMaxArchiveSize = qint64(4) << 30;

// What one archive may hold: each member's size and all sizes together, as
// the archive declares them, and the number of files (what one install's
// journal holds).
struct ArchiveLimits
{
    qint64 memberSize = kMaxMemberSize;
    qint64 totalSize = kMaxArchiveSize;
    int files = updatejournal::kMaxMoves;
};

// Unpacks the zip file `archive` below `staging` (a folder made for it)
// and gives the members' names, relative and "/"-separated (a name that
// two members share is one file, the later member's). The whole archive is
// refused (false, *error says why, nothing is kept) when it is no readable
// zip, a member is a symbolic link, declares more than the limits (checked
// for every member before anything is written), holds other bytes than it
// declares (more, fewer, or data that does not match its CRC-32), or when a
// member's name is absolute, has a ".." part or would land outside
// `destination` (the install folder) or through a link there. The members
// are flushed to the disk once, together, before it returns.
bool UnpackArchive(const QString &archive, const QString &staging, const QString &destination, QStringList *names,
                   QString *error, const ArchiveLimits &limits = ArchiveLimits());
