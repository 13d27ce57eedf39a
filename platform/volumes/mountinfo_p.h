#pragma once

// Reading /proc/self/mountinfo, shared by the mount list of the programs and
// the volume list of the search engine.

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {
namespace detail {

// The fields of one mountinfo line that the lists use; the mount point and
// the source have their octal escapes (space, tab, newline, backslash) undone.
struct MountInfoLine
{
    QByteArray majorMinor;     // "8:1"
    QByteArray mountPoint;     // raw bytes
    QList<QByteArray> options; // per-mount options ("rw", "ro", "nosuid", ...)
    QByteArray fileSystemType; // "ext4"
    QByteArray source;         // "/dev/sda1", "tmpfs", "server:/export"
};

// The well-formed lines of a mountinfo text, in order; malformed lines are skipped.
QList<MountInfoLine> parseMountInfoLines(const QByteArray &text);

// Whether a block device ("/dev/sdb1") sits on a removable disk (its own
// sysfs "removable" flag, or that of the disk a partition belongs to).
bool isRemovableBlockDevice(const QString &device);

} // namespace detail
} // namespace platform
