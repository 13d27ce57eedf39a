/*
 * Pins down how a file item is turned into a suffix key and how that key selects a type class. A
 * small builder makes the items, the key is computed from each one, and both go to the classifier.
 * Further tests check the suffix lists behind the classes, and that a list of items survives a
 * trip through QVariant once its types are registered.
 */
#include "core/FileTypes.h"
#include "core/QFileData.h"

#include <QSet>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Sets just four fields. The others keep their defaults, which is why the round trip below can
// expect a ratio of 1.0.
QFileData item(const QString &path, bool dir = false, bool link = false, const QString &target = QString())
{
    QFileData d;
    d.path = path;
    d.isDir = dir;
    d.isLink = link;
    d.linkTarget = target;
    return d;
}

} // namespace

TEST(FileTypes, ClassTable)
{
    // A folder named backup.zip stays a folder, so isDir outranks the suffix. A link is classed by
    // its target, and one without a target falls back to its own .lnk, which belongs to no class.
    const struct
    {
        QFileData item;
        int typeClass;
    } cases[] = {
        {item(QStringLiteral("/d/backup.zip"), true), FileTypeFolder},
        {item(QStringLiteral("/d/SETUP.EXE")), FileTypeProgram},
        {item(QStringLiteral("/d/Photo.Jpg")), FileTypeImage},
        {item(QStringLiteral("/d/Report.lnk"), false, true, QStringLiteral("/docs/report.pdf")), FileTypeText},
        {item(QStringLiteral("/d/Broken.lnk"), false, true), FileTypeOther},
        {item(QStringLiteral("/d/Makefile")), FileTypeOther},
        {item(QStringLiteral("/d/cache.tmp")), FileTypeOther},
        {item(QStringLiteral("/d/clip.ts")), FileTypeVideo},
        {item(QStringLiteral("/d/song.FLAC")), FileTypeAudio},
        {item(QStringLiteral("/d/sheet.et")), FileTypeOffice},
        {item(QStringLiteral("/d/disk.img")), FileTypeArchive},
        {item(QStringLiteral("/d/my.dir/file")), FileTypeOther},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifyFileType(c.item, fileDataSuffixKey(c.item)), c.typeClass) << qPrintable(c.item.path);
}

TEST(FileTypes, ListsAreDisjointAndComplete)
{
    // Indexed by class number minus one, so the classes must run from 1 to 7 in this order. The
    // sizes add up to 97.
    const int expectedSizes[] = {9, 18, 11, 14, 17, 13, 15};
    QSet<QString> all;
    int total = 0;
    for (int c = FileTypeProgram; c <= FileTypeArchive; ++c) {
        const QStringList &list = fileTypeSuffixes(c);
        EXPECT_EQ(list.size(), expectedSizes[c - 1]) << c;
        for (const QString &s : list) {
            EXPECT_TRUE(s.startsWith(QLatin1Char('.'))) << qPrintable(s);
            all.insert(s);
        }
        total += list.size();
    }
    EXPECT_EQ(total, 97);
    // The set drops repeats, so it matches the total only when no suffix occurs twice.
    EXPECT_EQ(all.size(), 97);
    // 0 and 8 lie just outside the class range and must give an empty list.
    EXPECT_TRUE(fileTypeSuffixes(0).isEmpty());
    EXPECT_TRUE(fileTypeSuffixes(8).isEmpty());
}

TEST(QFileData, SuffixKeyAndMetaType)
{
    EXPECT_EQ(fileDataSuffixKey(item(QStringLiteral("/d/Archive.TAR.GZ"))), QStringLiteral(".gz"));
    EXPECT_EQ(
        fileDataSuffixKey(item(QStringLiteral("/d/App.lnk"), false, true, QStringLiteral("/opt/app/Run.EXE"))),
        QStringLiteral(".exe"));
    EXPECT_EQ(fileDataSuffixKey(item(QStringLiteral("/d/App.lnk"), false, true)), QStringLiteral(".lnk"));
    EXPECT_EQ(fileDataSuffixKey(item(QStringLiteral("/d/my.dir/noext"))), QString());
    // Directories get a key too, so the classifier has to look at isDir itself.
    EXPECT_EQ(fileDataSuffixKey(item(QStringLiteral("/d/my.folder"), true)), QStringLiteral(".folder"));

    QFileData::registerMetaTypes();
    EXPECT_NE(QMetaType::type("QFileData"), int(QMetaType::UnknownType));
    EXPECT_NE(QMetaType::type("QList<QFileData>"), int(QMetaType::UnknownType));
    QFileData d = item(QStringLiteral("/d/x.txt"));
    d.size = 42;
    d.lastModified = 1700000000000;
    const QVariant v = QVariant::fromValue(QList<QFileData>{d});
    const QList<QFileData> back = v.value<QList<QFileData>>();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().path, d.path);
    EXPECT_EQ(back.first().size, 42);
    EXPECT_DOUBLE_EQ(back.first().ratio, 1.0);
}
