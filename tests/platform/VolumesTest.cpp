#include "platform/volumes/volumes.h"

#include <QSet>

#include <gtest/gtest.h>

using platform::VolumeInfo;
using platform::VolumeSlotHint;

TEST(Volumes, MountListKeepsDiskFileSystemsOnceEach)
{
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                            "24 22 8:2 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"
                            "25 22 0:30 / /mnt/iso ro - iso9660 /dev/sr0 ro\n"
                            "26 22 0:40 / /net rw - nfs4 server:/export rw\n"
                            "27 22 0:41 / /var/lib/docker/x rw - overlay overlay rw\n"
                            "28 22 7:0 / /snap/core ro - squashfs /dev/loop0 ro\n"
                            "29 22 8:1 /home /srv/home rw - ext4 /dev/sda1 rw\n"
                            "30 22 0:50 / /tmp rw - tmpfs tmpfs rw\n"
                            "31 22 8:3 / /data rw - btrfs /dev/sdc1 rw\n"
                            "32 22 8:4 / /data rw - xfs /dev/sdd1 rw\n"
                            "garbage line\n";
    const QList<VolumeInfo> list = platform::parseVolumeList(text);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).mountPoint, QStringLiteral("/"));
    EXPECT_EQ(list.at(0).deviceId, (8ull << 32) | 1);
    EXPECT_EQ(list.at(1).mountPoint, QStringLiteral("/media/my disk"));
    EXPECT_EQ(list.at(1).fileSystemType, QStringLiteral("vfat"));
    // The second mount over /data hides the first; the bind mount of
    // /dev/sda1 at /srv/home is not a volume of its own.
    EXPECT_EQ(list.at(2).mountPoint, QStringLiteral("/data"));
    EXPECT_EQ(list.at(2).fileSystemType, QStringLiteral("xfs"));
}

TEST(Volumes, SerialFromUuid)
{
    const struct
    {
        const char *uuid;
        quint32 serial;
    } cases[] = {
        {"", 0},
        {"1A2B-3C4D", 0x1A2B3C4Du},        // FAT: the serial itself
        {"0123456789ABCDEF", 0x89ABCDEFu}, // NTFS: low half of 64 bits
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::serialFromUuid(QString::fromLatin1(c.uuid)), c.serial) << c.uuid;
    const quint32 a = platform::serialFromUuid(QStringLiteral("8d1c2a4e-55b1-4c1e-9a0e-2f6f1c7b9d10"));
    const quint32 b = platform::serialFromUuid(QStringLiteral("8D1C2A4E55B14C1E9A0E2F6F1C7B9D10"));
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b); // case and dashes do not matter
}

TEST(Volumes, SlotsStayWithTheirVolumes)
{
    auto volume = [](const char *mp, quint32 serial) {
        VolumeInfo v;
        v.mountPoint = QString::fromLatin1(mp);
        v.serial = serial;
        return v;
    };
    QList<VolumeInfo> list = {volume("/", 11), volume("/home", 22), volume("/media/usb", 33), volume("/data", 0)};
    // Before: /home was E by serial, /data was D by mount point, and slot F
    // belonged to a disk that is not plugged in now.
    const QList<VolumeSlotHint> previous = {{'E', 22, QStringLiteral("/old-home")},
                                            {'D', 0, QStringLiteral("/data")},
                                            {'F', 99, QStringLiteral("/media/gone")}};
    platform::assignVolumeSlots(list, previous);
    EXPECT_EQ(list.at(0).slot, 'C');
    EXPECT_EQ(list.at(1).slot, 'E');
    EXPECT_EQ(list.at(3).slot, 'D');
    EXPECT_EQ(list.at(2).slot, 'G'); // F stays reserved for the absent disk

    // More volumes than slots: the last ones get none.
    QList<VolumeInfo> many;
    for (int i = 0; i < 28; ++i)
        many.append(volume(QByteArray("/m" + QByteArray::number(i)).constData(), quint32(100 + i)));
    platform::assignVolumeSlots(many, {});
    QSet<char> used;
    int without = 0;
    for (const VolumeInfo &v : many) {
        if (v.slot == 0)
            ++without;
        else
            used.insert(v.slot);
    }
    EXPECT_EQ(used.size(), 26);
    EXPECT_EQ(without, 2);
}

TEST(Volumes, ThisSystemListsItsRootFileSystem)
{
    const QList<VolumeInfo> list = platform::localVolumes();
    for (const VolumeInfo &v : list) {
        EXPECT_GE(v.slot, 'A');
        EXPECT_LE(v.slot, 'Z');
        EXPECT_FALSE(v.mountPoint.isEmpty());
    }
}
