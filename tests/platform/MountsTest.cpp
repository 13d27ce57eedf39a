/*
 * Checks how mount tables are read and filtered, how a path is matched to its mount point, and how
 * file systems are told apart by id. The first two tests use fixed tables, one as text and one
 * through a replaced mount source that has to be put back at the end. The other two ask the
 * running machine and so need a Linux system with /proc.
 */
#include "platform/base/mounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::MountInfo;

TEST(Mounts, ParsesMountInfoWithEscapesOverlaysAndRemounts)
{
    // The fifth field is the mount point, with a space written as octal \040. After the lone dash
    // come the type, the device and the options of the file system.
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                            "24 22 8:2 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"
                            "25 22 0:30 / /mnt/iso ro - iso9660 /dev/sr0 ro\n"
                            "26 22 0:40 / /net rw - nfs4 server:/export rw\n"
                            "27 22 8:3 / /media/my\\040disk rw - ext4 /dev/sdc1 rw\n"
                            "garbage line\n";
    const QList<MountInfo> list = platform::parseMountInfo(text);
    // Six valid lines give five entries, as the two mounts on "/media/my disk" become one. The
    // survivor takes the later place, so the iso is at 2, the nfs4 share at 3 and /dev/sdc1 at 4.
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list.at(0).mountPoint, QStringLiteral("/"));
    EXPECT_EQ(list.at(0).fileSystemType, QStringLiteral("ext4"));
    EXPECT_FALSE(list.at(0).pseudo);
    EXPECT_TRUE(list.at(1).pseudo);
    EXPECT_TRUE(list.at(2).readOnly);
    // A disc image counts as pseudo although it has a device behind it.
    EXPECT_TRUE(list.at(2).pseudo);
    EXPECT_FALSE(list.at(3).local);
    // The second mount over "/media/my disk" hides the first one.
    EXPECT_EQ(list.at(4).mountPoint, QStringLiteral("/media/my disk"));
    EXPECT_EQ(list.at(4).device, QStringLiteral("/dev/sdc1"));
}

TEST(Mounts, DataCandidatesSkipPseudoNetworkReadOnlyAndBindDuplicates)
{
    // No parser runs here, so the flags are set by hand. readOnly keeps its default, which means
    // that /boot has to be dropped on writable alone.
    auto mount = [](const char *mp, const char *dev, const char *type, bool writable) {
        MountInfo m;
        m.mountPoint = QString::fromLatin1(mp);
        m.device = QString::fromLatin1(dev);
        m.fileSystemType = QString::fromLatin1(type);
        m.writable = writable;
        m.pseudo = m.fileSystemType == QLatin1String("tmpfs");
        m.local = m.fileSystemType != QLatin1String("nfs4");
        return m;
    };
    platform::setMountSource([&] {
        return QList<MountInfo>{
            mount("/", "/dev/sda1", "ext4", true),     mount("/tmp", "tmpfs", "tmpfs", true),
            mount("/home", "/dev/sda2", "ext4", true), mount("/srv/bind", "/dev/sda2", "ext4", true),
            mount("/net", "srv:/x", "nfs4", true),     mount("/boot", "/dev/sda3", "ext4", false)};
    });
    QStringList points;
    for (const MountInfo &m : platform::localDataFileSystems())
        points << m.mountPoint;
    // Of six mounts two remain: /tmp is pseudo, /net is not local, /boot is not writable, and
    // /srv/bind repeats the device of /home, where the first one listed wins.
    EXPECT_EQ(points, (QStringList{QStringLiteral("/"), QStringLiteral("/home")}));
    EXPECT_EQ(platform::mountPointOf(QStringLiteral("/home/user/file")), QStringLiteral("/home"));
    // "/homework" starts with the letters of "/home", but a mount point matches whole path
    // components only.
    EXPECT_EQ(platform::mountPointOf(QStringLiteral("/homework")), QStringLiteral("/"));
    // The source refers to the local lambda above, so it must not outlive this test; the next one
    // also needs the real table.
    platform::setMountSource({});
}

TEST(Mounts, ThisMachineHasARoot)
{
    bool haveRoot = false;
    for (const MountInfo &m : platform::mountedFileSystems())
        haveRoot = haveRoot || m.mountPoint == QLatin1String("/");
    EXPECT_TRUE(haveRoot);
}

TEST(Mounts, FileSystemIdTellsFileSystemsApartAndDoesNotFollowLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const quint64 here = platform::fileSystemIdOf(dir.path());
    EXPECT_NE(here, 0u);
    EXPECT_EQ(platform::fileSystemIdOf(file), here);
    // Zero stands for "no id", both for a missing path and for an empty one.
    EXPECT_EQ(platform::fileSystemIdOf(dir.filePath(QStringLiteral("missing"))), 0u);
    EXPECT_EQ(platform::fileSystemIdOf(QString()), 0u);
    // /proc is a file system of its own on every Linux machine; a link to
    // it lies where the link is.
    const quint64 proc = platform::fileSystemIdOf(QStringLiteral("/proc/self"));
    EXPECT_NE(proc, 0u);
    EXPECT_NE(proc, here);
    const QString link = dir.filePath(QStringLiteral("to-proc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), link));
    // Following the link would give the id of /proc instead.
    EXPECT_EQ(platform::fileSystemIdOf(link), here);
}
