#pragma once

// The mounted file systems of this machine, as the "drives" the programs
// choose among (the data folder goes on the one with the most free space).
//
// The list comes from /proc/self/mountinfo. Tests install a fake source so
// that the choice can be checked over a mount list of their own.

#include <QList>
#include <QString>
#include <functional>

namespace platform {

struct MountInfo
{
    QString mountPoint;     // "/", "/home", "/media/usb"
    QString device;         // "/dev/sda1"
    QString fileSystemType; // "ext4", "vfat", "tmpfs"
    bool readOnly = false;
    bool removable = false; // on a removable block device
    bool local = true;      // false for network file systems
    bool pseudo = false;    // proc, sysfs, tmpfs, overlay and the like
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;  // available to an unprivileged user
    bool writable = false; // the calling user may create files at mountPoint
};

// Mounted file systems, one entry per mount point (later mounts over the same
// point win), in mount order.
QList<MountInfo> mountedFileSystems();

// Local, disk-backed, writable file systems: the candidates for user data.
QList<MountInfo> localDataFileSystems();

// Parses the text of a mountinfo file (exposed for tests; sizes stay 0).
QList<MountInfo> parseMountInfo(const QByteArray &text);

// Replaces the source of mountedFileSystems (tests); an empty function restores it.
void setMountSource(std::function<QList<MountInfo>()> source);

// The mount point of the file system that holds `path` ("/" at least).
QString mountPointOf(const QString &path);

// The device number of the file system that holds the entry `path` itself
// (a symbolic link is not followed: moving a link moves the link), so that
// two paths with the same number lie on "the same drive" and a move between
// them is a rename. 0 when the entry cannot be read.
quint64 fileSystemIdOf(const QString &path);

} // namespace platform
