// Names resolved inside one folder: part by part from the folder's canonical
// path, never through a symbolic link, never out by "..".
#include "platform/base/folderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FolderPaths, NamesResolveInsideTheFolderThroughRealFoldersOnly)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("install"));
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub/deep")));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile victim(outside + QStringLiteral("/victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    QFile plain(root + QStringLiteral("/file.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linkdir")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/inner")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), root + QStringLiteral("/sub/last")));
    // The folder itself may be reached through a link: it counts as where it is.
    ASSERT_TRUE(QFile::link(root, scratch.filePath(QStringLiteral("via"))));
    const QString canonical = QDir(root).canonicalPath();

    const struct
    {
        const char *name;
        const char *expected; // relative to the folder; null: refused
    } cases[] = {
        {"file.txt", "file.txt"},
        {"sub/deep/x.dat", "sub/deep/x.dat"},
        {"./sub//deep/./x.dat", "sub/deep/x.dat"},
        {"sub\\deep\\x.dat", "sub/deep/x.dat"},
        {"new/folder/x.dat", "new/folder/x.dat"}, // made anew below the folder
        {"linkdir/victim.txt", nullptr},          // a folder part that is a link out
        {"linkdir", nullptr},                     // the link itself as the last part
        {"inner/x.dat", nullptr},                 // a link, even one that stays inside
        {"sub/last", nullptr},                    // a last part that is a link
        {"file.txt/x.dat", nullptr},              // a file where a folder should be
        {"..", nullptr},
        {"../outside/victim.txt", nullptr},
        {"sub/../../outside/victim.txt", nullptr},
        {"new/../../outside.txt", nullptr}, // "new" does not exist
        {"linkdir/../x.dat", nullptr},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\x", nullptr},
        {"C:\\Windows\\x.dll", nullptr},
        {"c:x.dll", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"./", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString expected = c.expected ? canonical + QLatin1Char('/') + QLatin1String(c.expected) : QString();
        EXPECT_EQ(platform::pathInside(root, name), expected);
        EXPECT_EQ(platform::pathInside(scratch.filePath(QStringLiteral("via")), name), expected);
        EXPECT_EQ(platform::relativeNameInside(root, name), c.expected ? QLatin1String(c.expected) : QString());
    }
    // A folder that does not exist yet counts from its nearest existing parent.
    EXPECT_EQ(platform::pathInside(root + QStringLiteral("/later/on"), QStringLiteral("x.dat")),
              canonical + QStringLiteral("/later/on/x.dat"));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/victim.txt")));
}

TEST(FolderPaths, AFolderInsideIsHeldOpenWithoutFollowingLinksAndItsEntriesAreWorkedOnThemselves)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString root = scratch.filePath(QStringLiteral("install"));
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub/deep/empty")));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/empty")));
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(outside + QStringLiteral("/victim.txt"), "the user's"));
    ASSERT_TRUE(put(root + QStringLiteral("/file.txt"), "x"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linkdir")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/sub/deep/linkdir")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), root + QStringLiteral("/sub/deep/last")));
    using Open = platform::FolderInside::Open;
    const struct
    {
        const char *folder;
        Open state;
    } cases[] = {
        {"", Open::Opened},
        {"sub/deep", Open::Opened},
        {"./sub//deep", Open::Opened},
        {"missing/below", Open::Missing},
        {"linkdir", Open::Refused},
        {"sub/deep/linkdir", Open::Refused},
        {"file.txt", Open::Refused},
        {"../outside", Open::Refused},
        {"/tmp", Open::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(platform::FolderInside(root, QString::fromLatin1(c.folder)).state(), c.state);
    }
    platform::FolderInside deep(root, QStringLiteral("sub/deep"));
    ASSERT_EQ(deep.state(), Open::Opened);
    // Links are entries like any other: removed or renamed themselves.
    EXPECT_TRUE(deep.exists(QStringLiteral("last")));
    EXPECT_TRUE(deep.renameOver(QStringLiteral("last"), QStringLiteral("renamed")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/sub/deep/renamed")).isSymLink());
    EXPECT_TRUE(deep.removeFile(QStringLiteral("renamed")));
    EXPECT_TRUE(deep.removeFile(QStringLiteral("linkdir")));
    EXPECT_TRUE(deep.removeFile(QStringLiteral("never-there")));
    EXPECT_FALSE(deep.removeFile(QStringLiteral("empty"))); // a folder
    EXPECT_TRUE(deep.removeEmptyFolder(QStringLiteral("empty")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub/deep/empty")));
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/sub/deep/linkdir")).isSymLink());
    // What the links led to stays.
    QFile victim(outside + QStringLiteral("/victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("the user's"));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/empty")).isDir());
}
