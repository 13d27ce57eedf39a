#pragma once

// Archives of an update (description files with an "unzip" element): zip
// files whose members are installed into the install folder like any other
// file of the update.

#include <QString>
#include <QStringList>

// Unpacks the zip file `archive` below `staging` (a folder made for it)
// and gives the members' names, relative and "/"-separated. The whole
// archive is refused (false, *error says why, nothing is kept) when it is
// no readable zip, a member is a symbolic link, larger than kMaxMemberSize,
// or all together larger than kMaxArchiveSize, or when a member's name is
// absolute, has a ".." part or would land outside `destination` (the
// install folder).
bool UnpackArchive(const QString &archive, const QString &staging, const QString &destination, QStringList *names,
                   QString *error);

constexpr qint64 kMaxMemberSize = qint64(1) << 30;
constexpr qint64 kMaxArchiveSize = qint64(4) << 30;
