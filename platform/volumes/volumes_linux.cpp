#include "mountinfo_p.h"
#include "platform/volumes/volumeslog.h"
#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstring>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

std::function<QList<VolumeInfo>()> g_volumeSource;

// File systems that hold files of a disk; anything else (proc, tmpfs,
// cgroup, overlay, squashfs, iso9660, network file systems, FUSE) is not a
// volume. A list of what is accepted is safer than one of what is refused.
bool isDiskFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> disk = {
        "ext2", "ext3",  "ext4",  "xfs",  "btrfs", "f2fs",    "jfs", "reiserfs", "nilfs2", "bcachefs",
        "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "hfs", "hfsplus",  "zfs",
    };
    return disk.contains(type);
}

// The UUID whose /dev/disk/by-uuid link points at the device number.
QString uuidOfDevice(quint64 deviceId)
{
    const QDir dir(QStringLiteral("/dev/disk/by-uuid"));
    const QStringList names = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        struct stat st;
        if (::stat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
            continue;
        const quint64 id = (quint64(major(st.st_rdev)) << 32) | minor(st.st_rdev);
        if (id == deviceId)
            return name;
    }
    return QString();
}

std::uint32_t fnv1a(const QByteArray &bytes)
{
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= std::uint8_t(c);
        h *= 16777619u;
    }
    return h;
}

QList<VolumeInfo> readSystemVolumes()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<VolumeInfo> list = parseVolumeList(f.readAll());
    for (VolumeInfo &v : list) {
        v.removable = detail::isRemovableBlockDevice(v.device);
        v.uuid = uuidOfDevice(v.deviceId);
        v.serial = serialFromUuid(v.uuid);
        if (v.serial == 0) {
            struct statfs sf;
            if (::statfs(QFile::encodeName(v.mountPoint).constData(), &sf) == 0) {
                int words[2];
                static_assert(sizeof(words) == sizeof(sf.f_fsid), "fsid is two ints");
                std::memcpy(words, &sf.f_fsid, sizeof(words));
                v.serial = quint32(words[0]) ^ quint32(words[1]);
            }
        }
    }
    return list;
}

} // namespace

quint32 serialFromUuid(const QString &uuid)
{
    QByteArray hex;
    for (QChar c : uuid) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            hex.append(char(c.toUpper().unicode()));
    }
    if (hex.isEmpty())
        return 0;
    // FAT and exFAT ids are the serial itself; an NTFS id is 64 bits whose
    // low half is the serial the system shows.
    if (hex.size() <= 16) {
        bool ok = false;
        const quint32 value = hex.right(8).toUInt(&ok, 16);
        if (ok && value != 0)
            return value;
    }
    const quint32 h = fnv1a(hex);
    return h ? h : 1;
}

QList<VolumeInfo> parseVolumeList(const QByteArray &text)
{
    QList<VolumeInfo> list;
    QSet<quint64> devices;
    for (const detail::MountInfoLine &line : detail::parseMountInfoLines(text)) {
        const QByteArray &type = line.fileSystemType;
        if (!isDiskFileSystem(type))
            continue;
        const QList<QByteArray> numbers = line.majorMinor.split(':');
        if (numbers.size() != 2)
            continue;
        VolumeInfo v;
        v.deviceId = (numbers.at(0).toULongLong() << 32) | numbers.at(1).toULongLong();
        v.mountPoint = QFile::decodeName(line.mountPoint);
        v.fileSystemType = QString::fromLatin1(type);
        v.device = QFile::decodeName(line.source);
        v.readOnly = line.options.contains("ro");
        // A later mount over the same point hides the earlier one.
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).mountPoint == v.mountPoint) {
                devices.remove(list.at(i).deviceId);
                list.removeAt(i);
                break;
            }
        }
        // A file system mounted a second time (a bind mount, or a sub-volume
        // root shown elsewhere) is catalogued once, at its first mount.
        if (devices.contains(v.deviceId))
            continue;
        devices.insert(v.deviceId);
        list.append(v);
    }
    return list;
}

void assignVolumeSlots(QList<VolumeInfo> &volumes, const QList<VolumeSlotHint> &previous)
{
    bool used[26] = {};
    for (VolumeInfo &v : volumes)
        v.slot = 0;
    auto take = [&used](char slot) {
        if (slot < 'A' || slot > 'Z' || used[slot - 'A'])
            return false;
        used[slot - 'A'] = true;
        return true;
    };
    // First the volumes that a stored state names by serial, then by mount point.
    for (VolumeInfo &v : volumes) {
        if (v.serial == 0)
            continue;
        for (const VolumeSlotHint &h : previous) {
            if (h.serial == v.serial && take(h.slot)) {
                v.slot = h.slot;
                break;
            }
        }
    }
    for (VolumeInfo &v : volumes) {
        if (v.slot)
            continue;
        for (const VolumeSlotHint &h : previous) {
            if (!h.mountPoint.isEmpty() && h.mountPoint == v.mountPoint && (h.serial == 0 || v.serial == 0)
                && take(h.slot)) {
                v.slot = h.slot;
                break;
            }
        }
    }
    // Slots of stored states whose volume is gone stay reserved for them, so
    // that a volume that comes back keeps its slot; they are lent out only
    // when no other slot is free.
    bool reserved[26] = {};
    for (const VolumeSlotHint &h : previous)
        if (h.slot >= 'A' && h.slot <= 'Z')
            reserved[h.slot - 'A'] = true;
    for (VolumeInfo &v : volumes) {
        if (v.slot == 0 && v.mountPoint == QLatin1String("/") && !reserved['C' - 'A'] && take('C'))
            v.slot = 'C';
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (VolumeInfo &v : volumes) {
            if (v.slot)
                continue;
            for (char s = 'C'; s <= 'Z' + 2 && !v.slot; ++s) {
                const char slot = s > 'Z' ? char('A' + (s - 'Z' - 1)) : s; // C..Z, then A, B
                if ((pass == 1 || !reserved[slot - 'A']) && take(slot))
                    v.slot = slot;
            }
        }
    }
}

QList<VolumeInfo> localVolumes(const QList<VolumeSlotHint> &previous)
{
    QList<VolumeInfo> list = g_volumeSource ? g_volumeSource() : readSystemVolumes();
    assignVolumeSlots(list, previous);
    QList<VolumeInfo> out;
    for (const VolumeInfo &v : list) {
        if (v.slot)
            out.append(v);
        else
            qCWarning(lcVolumes, "no free volume slot for %s", qPrintable(v.mountPoint));
    }
    return out;
}

VolumeInfo volumeOfPath(const QString &path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    VolumeInfo best;
    for (const VolumeInfo &v : localVolumes()) {
        const QString mp = v.mountPoint;
        const bool inside =
            canonical == mp || canonical.startsWith(mp.endsWith(QLatin1Char('/')) ? mp : mp + QLatin1Char('/'));
        if (inside && mp.size() > best.mountPoint.size())
            best = v;
    }
    return best;
}

void setVolumeSource(std::function<QList<VolumeInfo>()> source)
{
    g_volumeSource = std::move(source);
}

} // namespace platform
