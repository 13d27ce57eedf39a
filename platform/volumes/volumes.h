#pragma once

// The volumes of this system that the search engine catalogues.
//
// A volume is one mounted, local, disk-backed file system. The list comes
// from /proc/self/mountinfo; pseudo file systems (proc, tmpfs, cgroup...),
// network file systems, overlays, read-only images (squashfs, iso9660) and
// second mounts of a file system already listed (bind mounts) are left out.
// Fixed and removable disks are both listed; `removable` tells them apart.
//
// Each volume occupies one slot 'A'..'Z' of the catalogue's slot table.
// assignVolumeSlots keeps the slot a volume had before (matched by serial,
// then by mount point), gives "/" the slot 'C' when it is free, and hands
// out the remaining slots in order; volumes beyond the 26th get slot 0 and
// are not catalogued.
//
// The serial identifies a file system across mounts and renames: it comes
// from the file system's UUID (the last 8 hex digits of a short FAT/NTFS id, an FNV-1a
// hash of a long one), else from the file-system id that statfs reports
// (derived from the UUID on ext4, xfs and btrfs), else it is 0.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace platform {

struct VolumeInfo
{
    QString mountPoint;     // "/", "/home", "/media/usb"
    QString device;         // "/dev/sda1"
    QString fileSystemType; // "ext4"
    QString uuid;           // file-system UUID as blkid prints it; empty when unknown
    quint32 serial = 0;     // see above; 0 when unreadable
    quint64 deviceId = 0;   // major << 32 | minor of the mounted file system
    bool removable = false;
    bool readOnly = false;
    char slot = 0; // 'A'..'Z' once assigned, 0 when none
};

// What a slot held before: the catalogue's stored volume states.
struct VolumeSlotHint
{
    char slot = 0;
    quint32 serial = 0;
    QString mountPoint;
};

// The catalogued volumes of this system, slots assigned from `previous`.
QList<VolumeInfo> localVolumes(const QList<VolumeSlotHint> &previous = {});

// Filters mountinfo text to catalogue candidates (no UUIDs, slots or
// removable flags are filled in; exposed for tests).
QList<VolumeInfo> parseVolumeList(const QByteArray &mountInfoText);

// Gives every volume a slot; see the header comment.
void assignVolumeSlots(QList<VolumeInfo> &volumes, const QList<VolumeSlotHint> &previous);

// Serial from a UUID text ("1A2B-3C4D", "a1b2...-..."); 0 for an empty text.
quint32 serialFromUuid(const QString &uuid);

// The volume whose mount point holds `path` (the longest matching one), from
// the current list; an empty VolumeInfo when none does.
VolumeInfo volumeOfPath(const QString &path);

// Replaces the source of localVolumes (tests); an empty function restores it.
void setVolumeSource(std::function<QList<VolumeInfo>()> source);

} // namespace platform
