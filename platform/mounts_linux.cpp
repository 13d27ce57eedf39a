/*
 * Lists the file systems mounted for this process and finds the mount that holds a path. Text from
 * /proc/self/mountinfo goes through parseMountInfo, which classifies each mount by its type name;
 * readSystemMounts then asks the system for sizes, write access and removability.
 * localDataFileSystems and mountPointOf both start from mountedFileSystems, so a source set with
 * setMountSource replaces the system's table for them too. The table is read anew on each call.
 */
#include "mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<QList<MountInfo>()> g_source;

// The whole type name must match, so an unlisted type such as ext4 counts as real storage. The set
// also holds iso9660, udf, squashfs and overlay, which keeps those mounts out of
// localDataFileSystems.
bool isPseudoType(const QString &type)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"), QStringLiteral("devpts"), QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"), QStringLiteral("securityfs"), QStringLiteral("debugfs"),
        QStringLiteral("tracefs"), QStringLiteral("pstore"), QStringLiteral("bpf"),
        QStringLiteral("mqueue"), QStringLiteral("hugetlbfs"), QStringLiteral("configfs"),
        QStringLiteral("fusectl"), QStringLiteral("autofs"), QStringLiteral("binfmt_misc"),
        QStringLiteral("overlay"), QStringLiteral("squashfs"), QStringLiteral("ramfs"),
        QStringLiteral("efivarfs"), QStringLiteral("nsfs"), QStringLiteral("rpc_pipefs"),
        QStringLiteral("iso9660"), QStringLiteral("udf"), QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("selinuxfs"), QStringLiteral("zram"),
    };
    return pseudo.contains(type);
}

// An exact match again: a FUSE type that is not listed here counts as local.
bool isNetworkType(const QString &type)
{
    static const QSet<QString> net = {
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("9p"), QStringLiteral("afs"),
        QStringLiteral("ceph"), QStringLiteral("glusterfs"), QStringLiteral("davfs"),
        QStringLiteral("fuse.rclone"),
    };
    return net.contains(type);
}

// mountinfo escapes space, tab, newline and backslash as octal.
QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // For "my\040disk" the backslash is at i = 2, "040" read as octal gives 32 (a space), and
        // i moves on to the "d". A backslash without three octal digits after it is copied as it
        // stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // Decoded only once all bytes are restored, since a UTF-8 character may span several of them.
    return QString::fromUtf8(out);
}

bool isRemovableDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // /sys/class/block/<name>/removable, or that of the whole disk of a partition.
    QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    // For /dev/sdb1 the first try finds no "removable" file; the sysfs link resolves to a path
    // ending in sdb/sdb1, so the second try asks the parent, sdb.
    for (int tries = 0; tries < 2 && !name.isEmpty(); ++tries) {
        QFile f(QStringLiteral("/sys/class/block/%1/removable").arg(name));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
        const QString link = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
        name = QFileInfo(QFileInfo(link).path()).fileName();
    }
    return false;
}

QList<MountInfo> readSystemMounts()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<MountInfo> list = parseMountInfo(f.readAll());
    for (MountInfo &m : list) {
        struct statvfs st;
        const QByteArray path = QFile::encodeName(m.mountPoint);
        if (::statvfs(path.constData(), &st) == 0) {
            // statvfs counts blocks in units of f_frsize. Both factors are widened first:
            // 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, too many for 32 bits.
            m.totalBytes = qint64(st.f_blocks) * qint64(st.f_frsize);
            // f_bavail leaves out the blocks reserved for root, so this is what an ordinary user
            // can still fill.
            m.freeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
            // The parsed options cover this mount alone; statvfs also reports a file system that
            // is read-only as a whole. The flag is only ever added, and must be settled before
            // `writable` is worked out.
            if (st.f_flag & ST_RDONLY)
                m.readOnly = true;
        }
        m.writable = !m.readOnly && ::access(path.constData(), W_OK) == 0;
        m.removable = isRemovableDevice(m.device);
    }
    return list;
}

} // namespace

QList<MountInfo> parseMountInfo(const QByteArray &text)
{
    QList<MountInfo> list;
    for (const QByteArray &line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The number of optional fields varies, so type and source are found from the lone "-". In
        // "40 25 8:17 / /data rw shared:5 - ext4 /dev/sdb1 rw" it has index 7, the type 8 and the
        // source 9. Six fields always precede it, hence the lower bound of 6; the empty piece
        // after the last newline fails these tests too.
        const int dash = fields.indexOf("-");
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountInfo m;
        m.mountPoint = unescape(fields.at(4));
        m.fileSystemType = QString::fromUtf8(fields.at(dash + 1));
        m.device = unescape(fields.at(dash + 2));
        const QList<QByteArray> options = fields.at(5).split(',');
        m.readOnly = options.contains("ro");
        m.pseudo = isPseudoType(m.fileSystemType);
        m.local = !isNetworkType(m.fileSystemType);
        // A later mount over the same point hides the earlier one.
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).mountPoint == m.mountPoint) {
                // One removal is enough, because doing this for every line keeps the mount points
                // in the list unique.
                list.removeAt(i);
                break;
            }
        }
        list.append(m);
    }
    return list;
}

QList<MountInfo> mountedFileSystems()
{
    return g_source ? g_source() : readSystemMounts();
}

QList<MountInfo> localDataFileSystems()
{
    QList<MountInfo> out;
    QSet<QString> devices;
    for (const MountInfo &m : mountedFileSystems()) {
        if (m.pseudo || !m.local || m.readOnly || !m.writable)
            continue;
        // A bind mount shows the same device again: keep its first mount only.
        if (m.device.startsWith(QLatin1Char('/')) && devices.contains(m.device))
            continue;
        // "First" means first in the order of mountedFileSystems. Btrfs subvolumes mounted from
        // one device collapse into one entry the same way, while sources without a leading slash
        // are never treated as duplicates.
        devices.insert(m.device);
        out.append(m);
    }
    return out;
}

void setMountSource(std::function<QList<MountInfo>()> source)
{
    g_source = std::move(source);
}

QString mountPointOf(const QString &path)
{
    // Links are resolved so that the answer is the mount of the target. A path that does not exist
    // has no canonical form and is judged by its cleaned absolute spelling.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best = QStringLiteral("/");
    for (const MountInfo &m : mountedFileSystems()) {
        const QString mp = m.mountPoint;
        const bool inside = canonical == mp
                            || canonical.startsWith(mp.endsWith(QLatin1Char('/')) ? mp : mp + QLatin1Char('/'));
        // The longest match is the innermost mount. The slash added above stops /data from
        // claiming /database/x, and "/" remains when nothing longer fits.
        if (inside && mp.size() > best.size())
            best = mp;
    }
    return best;
}

} // namespace platform
