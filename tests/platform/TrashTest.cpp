/*
 * Drives the functions that rename, copy, remove and trash items, using real files in a temporary
 * tree. The fixture points HOME into that tree before a test and afterwards puts it back and
 * clears the two replaceable hooks, which keeps the trash used here apart from the user's own. The
 * rename, copy and removal tests compare what is left on disk, down to links, modes and times. The
 * trash tests follow an item into the files folder, check the .trashinfo record kept for it and
 * finally restore items from the path stored there.
 */
#include "platform/base/trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TempInstallDir.h"

namespace {

// A temporary tree whose HOME and XDG_DATA_HOME lie inside it, so that the
// home trash is the tree's own and lies on the same file system as the files.
class TrashTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.isValid());
        // The home lies beside the install folder: an install path of /t/app gives /t/home once
        // cleanPath() has resolved the "..".
        m_home = QDir::cleanPath(m_install.path() + QStringLiteral("/../home"));
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home));
        m_root = m_install.scratchPath();
        // Stops the test before it runs if the home trash would lie outside the tree, since items
        // would then land in a real user's trash. The added slash keeps a neighbour such as
        // /t/home2 from passing as /t/home.
        ASSERT_TRUE(platform::homeTrashFolder().startsWith(m_home + QLatin1Char('/')));
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        // The hooks belong to the whole process and would carry over into later tests. An empty
        // function takes a hook out again.
        platform::setFileInUseCheck({});
        platform::setRenameFunction({});
    }

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    // Returns void because the ASSERT macros leave the function with a plain return.
    void write(const QString &relative, const QByteArray &content)
    {
        ASSERT_TRUE(m_install.writeFile(path(relative), content));
    }
    QByteArray read(const QString &relative) const { return m_install.readFile(path(relative)); }
    // Gives the text stored in the link without following it, so it works for a dangling link and
    // tells a relative target from an absolute one. Empty when the path is not a link.
    static QByteArray linkText(const QString &link)
    {
        char buf[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
        // readlink() adds no terminating zero, so the length has to come from its result.
        return n < 0 ? QByteArray() : QByteArray(buf, int(n));
    }

    testsupport::TempInstallDir m_install;
    QString m_home;
    QString m_root;
    // HOME as it was before SetUp() changed it, in raw bytes.
    QByteArray m_savedHome;
};

} // namespace

TEST_F(TrashTree, RenameNeverReplaces)
{
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("b.txt"), "B");
    write(QStringLiteral("dir/inner.txt"), "I");
    // A plain rename() replaces an empty folder without complaint, so this is the target that
    // shows whether folders are protected too.
    QDir(m_root).mkdir(QStringLiteral("emptydir"));

    struct Case
    {
        const char *from;
        const char *to;
        platform::RenameResult result;
    };
    // The order matters: the refused renames come first and need a.txt and dir in their old
    // places, and the last two rows then move them away.
    const Case cases[] = {
        {"a.txt", "b.txt", platform::RenameResult::TargetExists},
        {"dir", "emptydir", platform::RenameResult::TargetExists},
        {"missing", "new", platform::RenameResult::Failed},
        {"a.txt", "nofolder/a.txt", platform::RenameResult::Failed},
        {"a.txt", "c.txt", platform::RenameResult::Renamed},
        {"dir", "dir2", platform::RenameResult::Renamed},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(
            platform::renameNoReplace(path(QString::fromUtf8(c.from)), path(QString::fromUtf8(c.to)), &error),
            c.result)
            << c.from << " -> " << c.to;
        // An error text is set exactly when the rename did not happen.
        EXPECT_EQ(error.isEmpty(), c.result == platform::RenameResult::Renamed) << qPrintable(error);
    }
    EXPECT_EQ(read(QStringLiteral("b.txt")), QByteArray("B"));
    EXPECT_EQ(read(QStringLiteral("c.txt")), QByteArray("A"));
    EXPECT_EQ(read(QStringLiteral("dir2/inner.txt")), QByteArray("I"));
    EXPECT_TRUE(QDir(path(QStringLiteral("emptydir"))).isEmpty());
}

TEST_F(TrashTree, CopyItemKeepsTreeLinksModesAndTimes)
{
    write(QStringLiteral("src/file.txt"), "content");
    // 3 * 1024 * 1024 + 17 is 3145745 bytes. The odd size leaves a short last block for any block
    // size that is a larger power of two, so a copy that handles full blocks alone would be cut
    // off.
    write(QStringLiteral("src/sub/deep.bin"), QByteArray(3 * 1024 * 1024 + 17, 'x'));
    write(QStringLiteral("outside.txt"), "outside");
    // 0640 is not what a new file gets under the usual umask of 022, so finding it on the copy
    // shows that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("src/file.txt"))).constData(), 0640), 0);
    // The first argument is stored as the link's text. Being relative, it leads to the copied
    // file.txt once the link lies in dst.
    ASSERT_TRUE(QFile::link(QStringLiteral("file.txt"), path(QStringLiteral("src/rel-link"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("gone"), path(QStringLiteral("src/dangling"))));
    // Opening a pipe for reading waits for a writer, so a copy that treated it as an ordinary file
    // would hang. It has to be made anew.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("src/pipe"))).constData(), 0600), 0);
    // A time long past cannot be mistaken for the moment of copying, and a whole second compares
    // equal on file systems that store no fractions.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        QFile f(path(QStringLiteral("src/file.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }

    QString error;
    ASSERT_TRUE(platform::copyItem(path(QStringLiteral("src")), path(QStringLiteral("dst")), &error))
        << qPrintable(error);
    EXPECT_EQ(read(QStringLiteral("dst/file.txt")), QByteArray("content"));
    EXPECT_EQ(read(QStringLiteral("dst/sub/deep.bin")), read(QStringLiteral("src/sub/deep.bin")));
    EXPECT_EQ(linkText(path(QStringLiteral("dst/rel-link"))), QByteArray("file.txt"));
    EXPECT_EQ(linkText(path(QStringLiteral("dst/dangling"))), QByteArray("gone"));
    struct stat st;
    // lstat() looks at the item itself, so a link to a pipe would not pass for one.
    ASSERT_EQ(::lstat(QFile::encodeName(path(QStringLiteral("dst/pipe"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("dst/file.txt"))).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions along with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QFileInfo(path(QStringLiteral("dst/file.txt"))).lastModified(), old);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("src/file.txt"))));

    // An existing target is never replaced, and a failed copy leaves nothing.
    write(QStringLiteral("taken.txt"), "mine");
    EXPECT_FALSE(platform::copyItem(path(QStringLiteral("outside.txt")), path(QStringLiteral("taken.txt"))));
    EXPECT_EQ(read(QStringLiteral("taken.txt")), QByteArray("mine"));
    EXPECT_FALSE(platform::copyItem(path(QStringLiteral("outside.txt")), path(QStringLiteral("nofolder/x"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nofolder"))));
}

TEST_F(TrashTree, CopyItemFailingHalfwayRemovesWhatItMade)
{
    // The deepest file's path fits the system's limit at the source but not
    // below the longer target name, so the copy fails after it has begun.
    write(QStringLiteral("s/a.txt"), "a");
    // The folders add 201 characters a round until the path has at least 3800, and the file name
    // then fills it up to 4090. From 3900, for example, the slash and 189 letters make 4090. That
    // fits the limit of 4096, which includes the final zero.
    QString deep = path(QStringLiteral("s"));
    while (deep.size() < 3800)
        deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    deep += QLatin1Char('/') + QString(4090 - deep.size() - 1, QLatin1Char('f'));
    ASSERT_TRUE(m_install.writeFile(deep, "deep"));
    // The target name is 60 characters longer than the source's, so the deepest path would need
    // 4090 + 60 = 4150 characters and cannot be created.
    const QString target = path(QStringLiteral("s") + QString(60, QLatin1Char('x')));

    QString error;
    EXPECT_FALSE(platform::copyItem(path(QStringLiteral("s")), target, &error));
    EXPECT_FALSE(error.isEmpty());
    // a.txt and the upper folders do fit below the target, so a copy that merely stopped would
    // leave them behind.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(m_install.readFile(deep), QByteArray("deep"));
}

TEST_F(TrashTree, RemoveItemDoesNotFollowLinks)
{
    write(QStringLiteral("keep/precious.txt"), "precious");
    write(QStringLiteral("doomed/a/b.txt"), "b");
    // The link points to a folder outside the doomed tree. Removal must delete the link and not go
    // through it, or precious.txt would be lost.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("keep")), path(QStringLiteral("doomed/link-to-keep"))));
    ASSERT_TRUE(platform::removeItem(path(QStringLiteral("doomed"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("doomed"))));
    EXPECT_EQ(read(QStringLiteral("keep/precious.txt")), QByteArray("precious"));
    // The item is already gone, and removing a missing one is reported as a failure.
    EXPECT_FALSE(platform::removeItem(path(QStringLiteral("doomed"))));
}

TEST_F(TrashTree, FileInUseSeesWriteLocksAndTheHook)
{
    write(QStringLiteral("busy.txt"), "busy");
    write(QStringLiteral("free.txt"), "free");
    const QString busy = path(QStringLiteral("busy.txt"));
    EXPECT_FALSE(platform::isFileInUse(busy));

    const int fd = ::open(QFile::encodeName(busy).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Start and length are zero, which locks from the beginning to the end of the file however
    // long it grows. The process id must be zero as well for this kind of lock.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This lock belongs to the open file, not to the process. An ordinary fcntl() lock would never
    // conflict with a check made by the same process, and the test could not see it.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(platform::isFileInUse(busy));
    EXPECT_FALSE(platform::isFileInUse(path(QStringLiteral("free.txt"))));
    // A folder and a missing path both answer false rather than raising an error.
    EXPECT_FALSE(platform::isFileInUse(m_root));
    EXPECT_FALSE(platform::isFileInUse(path(QStringLiteral("missing"))));
    ::close(fd);
    // Closing the only descriptor gave up the lock, so the file is free again.
    EXPECT_FALSE(platform::isFileInUse(busy));

    // The installed check can report a file as in use although no one holds a lock on it.
    platform::setFileInUseCheck([](const QString &p) { return p.endsWith(QLatin1String("free.txt")); });
    EXPECT_TRUE(platform::isFileInUse(path(QStringLiteral("free.txt"))));
    platform::setFileInUseCheck({});
    EXPECT_FALSE(platform::isFileInUse(path(QStringLiteral("free.txt"))));
}

TEST_F(TrashTree, MoveToTrashWritesTrashInfoAndTrashesLinksThemselves)
{
    write(QStringLiteral("report.txt"), "report");
    write(QStringLiteral("target/kept.txt"), "kept");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("link"))));

    QString trashed;
    ASSERT_TRUE(platform::moveToTrash(path(QStringLiteral("report.txt")), &trashed));
    const QString trash = platform::homeTrashFolder();
    // The name is still free in the trash, so the item keeps it.
    EXPECT_EQ(trashed, trash + QStringLiteral("/files/report.txt"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("report.txt"))));
    EXPECT_EQ(m_install.readFile(trashed), QByteArray("report"));
    const QByteArray info = m_install.readFile(trash + QStringLiteral("/info/report.txt.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\n")) << info.constData();
    EXPECT_TRUE(info.contains("Path=")) << info.constData();
    EXPECT_TRUE(info.contains("DeletionDate=")) << info.constData();

    ASSERT_TRUE(platform::moveToTrash(path(QStringLiteral("link"))));
    // exists() follows links, so isSymLink() is what tells whether the link itself has gone.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link"))).isSymLink());
    // The link pointed to a folder, whose content must stay where it is.
    EXPECT_EQ(read(QStringLiteral("target/kept.txt")), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/link")).isSymLink());

    QString error;
    // The caller may pass null for the new path and still receive the error text.
    EXPECT_FALSE(platform::moveToTrash(path(QStringLiteral("missing")), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(TrashTree, TheHomeTrashIsMadeWhenItsDataFolderIsMissing)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Neither not-yet nor share exists, so more than one folder level has to be created.
    const QString data = m_home + QStringLiteral("/not-yet/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    write(QStringLiteral("report.txt"), "report");
    QString trashed;
    const bool ok = platform::moveToTrash(path(QStringLiteral("report.txt")), &trashed);
    // Put back before the first assertion that can leave the test, so that a failure does not pass
    // the changed variable on.
    qputenv("XDG_DATA_HOME", saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(trashed, data + QStringLiteral("/Trash/files/report.txt"));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/info/report.txt.trashinfo")));
    // Had the trash folder come out as an empty path, the item could have ended up below the
    // working folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/files/report.txt")));
}

TEST_F(TrashTree, ANewHomeWithoutItsDataFolderGetsItsTrashMade)
{
    // A new user's home: no ~/.local/share yet.
    const QString fresh = m_root + QStringLiteral("/newhome");
    ASSERT_TRUE(QDir().mkpath(fresh));
    qputenv("HOME", QFile::encodeName(fresh));
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Without this variable the data folder falls back to .local/share below HOME, which is the
    // case wanted here. TearDown() puts HOME back.
    qunsetenv("XDG_DATA_HOME");
    const QString previous = QDir::currentPath();
    // The working folder is moved into the tree, so that a stray files folder could be noticed
    // below and would do no harm elsewhere.
    ASSERT_TRUE(QDir::setCurrent(m_root));
    write(QStringLiteral("report.txt"), "report");

    QString trashed;
    const bool moved = platform::moveToTrash(path(QStringLiteral("report.txt")), &trashed);
    QDir::setCurrent(previous);
    qputenv("XDG_DATA_HOME", savedDataHome);
    ASSERT_TRUE(moved);
    EXPECT_EQ(trashed, fresh + QStringLiteral("/.local/share/Trash/files/report.txt"));
    EXPECT_TRUE(QFileInfo::exists(trashed));
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/files"))); // never beside the working folder
    // Trashed items may be private, so neither the group nor others may read the new trash folder.
    EXPECT_EQ(QFileInfo(fresh + QStringLiteral("/.local/share/Trash")).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST_F(TrashTree, ALinkWhoseTargetIsGoneGoesToTheTrashToo)
{
    const QString trash = platform::homeTrashFolder();
    ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/a")) && QDir().mkpath(m_root + QStringLiteral("/b")));
    // Two dangling links of one name: the second gets a name of its own.
    for (const char *folder : {"a", "b"}) {
        SCOPED_TRACE(folder);
        // The name holds a space and a percent sign, two characters that must be escaped in the
        // info file but not in the trash.
        const QString link = path(QString::fromLatin1(folder) + QStringLiteral("/dead link%"));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")), link));
        QString trashed;
        ASSERT_TRUE(platform::moveToTrash(link, &trashed)) << folder;
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        // The target does not exist, so exists() would answer false even for a link that arrived
        // safely.
        EXPECT_TRUE(QFileInfo(trashed).isSymLink());
        // The info file is named after the item's name in the trash, not its old one: the second
        // link has "dead link%.2.trashinfo".
        const QByteArray info = m_install.readFile(trash + QStringLiteral("/info/") + QFileInfo(trashed).fileName()
                                                   + QStringLiteral(".trashinfo"));
        EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
        // The space becomes %20 and the percent sign %25. The line break in the search text shows
        // that the path ends there, without the .2 that the second link got in the trash.
        EXPECT_TRUE(info.contains("/" + QByteArray(folder) + "/dead%20link%25\n")) << info.constData();
        EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.constData();
    }
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/dead link%")).isSymLink());
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/dead link%.2")).isSymLink());
}

// File managers ("gio trash --list", restore) read the original place from
// the info file: percent-encoded, it decodes to where the item was, and the
// item goes back there.
TEST_F(TrashTree, TheTrashInfoNamesTheOriginalPlacePercentEncodedSoThatItCanBeRestored)
{
    const QString trash = platform::homeTrashFolder();
    // The first name comes again at the end. By then its item has been restored, but the test has
    // not deleted the info file of that first round.
    for (const QString &name : {QStringLiteral("with space.txt"), QStringLiteral("报告 100%.txt"),
                                QStringLiteral("a#b?c;d=e&f.txt"), QStringLiteral("with space.txt")}) {
        SCOPED_TRACE(name.toStdString());
        write(name, name.toUtf8());
        QString trashed;
        ASSERT_TRUE(platform::moveToTrash(path(name), &trashed));
        ASSERT_TRUE(QFileInfo::exists(trashed));
        const QByteArray info = m_install.readFile(trash + QStringLiteral("/info/") + QFileInfo(trashed).fileName()
                                                   + QStringLiteral(".trashinfo"));
        QByteArray value;
        for (const QByteArray &line : info.split('\n')) {
            if (line.startsWith("Path="))
                value = line.mid(5);
        }
        ASSERT_FALSE(value.isEmpty()) << info.constData();
        // Bytes outside ASCII must not appear as they are: the first character of the Chinese name
        // has to be written as %E6%8A%A5. The cast is needed because isalnum() is undefined for
        // negative values.
        for (const char c : value)
            EXPECT_TRUE(std::isalnum(uchar(c)) || std::strchr("-._~/%!$&'()*+,;=:@", c)) << info.constData();
        // The escapes stand for bytes of the file name, so they are undone first and the result is
        // then decoded as a name.
        const QString original = QFile::decodeName(QByteArray::fromPercentEncoding(value));
        EXPECT_EQ(original, QDir::cleanPath(path(name)));

        // Restored as a file manager does it.
        ASSERT_TRUE(QFile::rename(trashed, original));
        EXPECT_EQ(read(name), name.toUtf8());
        ASSERT_TRUE(QFile::remove(original));
    }
}
