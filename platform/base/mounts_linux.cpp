/*
 * Builds the mount list by parsing /proc/self/mountinfo and then asking the kernel about each
 * mount point for sizes, write access and removability. The list is read anew on each call and
 * nothing is cached. An installed source replaces that reading as a whole, and both the choice of
 * data drives and the lookup of a path's mount point work on whichever list results. Text parsing
 * stays apart from the system queries, so it gives the same result on any machine.
 */
#include "mounts.h"
#include "platform/volumes/mountinfo_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::function<QList<MountInfo>()> g_source;

// Matches the whole type name, case included. Types with real content such as iso9660, udf and
// squashfs are listed too, which keeps discs and packed images out of the candidates for user
// data.
bool isPseudoType(const QString &type)
{
    static const QSet<QString> pseudo = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),      QStringLiteral("tmpfs"),
        QStringLiteral("devtmpfs"),    QStringLiteral("devpts"),     QStringLiteral("cgroup"),
        QStringLiteral("cgroup2"),     QStringLiteral("securityfs"), QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),     QStringLiteral("pstore"),     QStringLiteral("bpf"),
        QStringLiteral("mqueue"),      QStringLiteral("hugetlbfs"),  QStringLiteral("configfs"),
        QStringLiteral("fusectl"),     QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"),
        QStringLiteral("overlay"),     QStringLiteral("squashfs"),   QStringLiteral("ramfs"),
        QStringLiteral("efivarfs"),    QStringLiteral("nsfs"),       QStringLiteral("rpc_pipefs"),
        QStringLiteral("iso9660"),     QStringLiteral("udf"),        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.portal"), QStringLiteral("selinuxfs"),  QStringLiteral("zram"),
    };
    return pseudo.contains(type);
}

// A FUSE type has to be listed with its "fuse." prefix, as the match is exact; a type not in the
// table counts as local.
bool isNetworkType(const QString &type)
{
    static const QSet<QString> net = {
        QStringLiteral("nfs"),         QStringLiteral("nfs4"),      QStringLiteral("cifs"),
        QStringLiteral("smb3"),        QStringLiteral("smbfs"),     QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"),  QStringLiteral("9p"),        QStringLiteral("afs"),
        QStringLiteral("ceph"),        QStringLiteral("glusterfs"), QStringLiteral("davfs"),
        QStringLiteral("fuse.rclone"),
    };
    return net.contains(type);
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
        // When statvfs fails the mount stays in the list with both sizes 0.
        if (::statvfs(path.constData(), &st) == 0) {
            // Block counts are in units of f_frsize, not f_bsize: 1000 blocks of 4096 give 4096000
            // bytes. Both factors are widened first so that the product is computed in 64 bits.
            m.totalBytes = qint64(st.f_blocks) * qint64(st.f_frsize);
            m.freeBytes = qint64(st.f_bavail) * qint64(st.f_frsize);
            // Only ever sets the flag: a mount whose options already said "ro" stays read-only.
            if (st.f_flag & ST_RDONLY)
                m.readOnly = true;
        }
        // Must follow the statvfs check, which may still change readOnly. access tests the mount
        // point directory itself for the real user, so a root-owned mount point is not writable
        // for a normal user.
        m.writable = !m.readOnly && ::access(path.constData(), W_OK) == 0;
        m.removable = detail::isRemovableBlockDevice(m.device);
    }
    return list;
}

} // namespace

QList<MountInfo> parseMountInfo(const QByteArray &text)
{
    QList<MountInfo> list;
    for (const detail::MountInfoLine &line : detail::parseMountInfoLines(text)) {
        MountInfo m;
        m.mountPoint = QString::fromUtf8(line.mountPoint);
        m.fileSystemType = QString::fromUtf8(line.fileSystemType);
        m.device = QString::fromUtf8(line.source);
        m.readOnly = line.options.contains("ro");
        m.pseudo = isPseudoType(m.fileSystemType);
        m.local = !isNetworkType(m.fileSystemType);
        // A later mount over the same point hides the earlier one.
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).mountPoint == m.mountPoint) {
                // One removal is enough, since the list never holds a mount point twice. The new
                // entry goes to the end and so takes the later mount's place in the order.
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
        // Names without a leading slash are recorded but not tested above, as unrelated file
        // systems can share such a name.
        devices.insert(m.device);
        out.append(m);
    }
    return out;
}

void setMountSource(std::function<QList<MountInfo>()> source)
{
    g_source = std::move(source);
}

// The longest mount point containing the path wins: for "/home/a/x" with "/" and "/home" mounted,
// the result is "/home".
QString mountPointOf(const QString &path)
{
    QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a path that does not exist yet; the cleaned absolute path
    // then stands in, with its symbolic links unresolved.
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best = QStringLiteral("/");
    for (const MountInfo &m : mountedFileSystems()) {
        const QString mp = m.mountPoint;
        // The added slash keeps "/home2/x" from counting as inside "/home"; "/" already ends in
        // one and must not become "//".
        const bool inside =
            canonical == mp || canonical.startsWith(mp.endsWith(QLatin1Char('/')) ? mp : mp + QLatin1Char('/'));
        if (inside && mp.size() > best.size())
            best = mp;
    }
    return best;
}

quint64 fileSystemIdOf(const QString &path)
{
    if (path.isEmpty())
        return 0;
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Device 0 does not occur for a real file system; keep it as "unknown".
    return quint64(st.st_dev);
}

} // namespace platform
