/*
 * Exercises moving, copying and recycling, and the two tasks that wrap them, on real files in a
 * temporary tree with its own trash folder. Conditions that are hard to produce, such as a second
 * file system, a file in use or an answer to the confirmation, are simulated by installing
 * functions in the platform layer. Those functions and the message handler are process-wide, so
 * TearDown takes them off again. Besides the files themselves, the tests count captured log
 * messages to see refusals and retries.
 */
#include "core/FileOperations.h"
#include "core/Tasks/QTaskDeleteFilesToRecycle.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "platform/base/trash.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ScratchMount.h"
#include "tests/support/TempInstallDir.h"

namespace {

// Guards g_log, since a message can arrive from a task's thread while the test reads the list.
QMutex g_logMutex;
QStringList g_log;

// Qt takes a plain function as message handler, without a context pointer, which is why the log is
// a global and not a fixture member.
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(text);
}

// A source tree and a target folder in a temporary tree whose HOME and
// XDG_DATA_HOME lie inside it, so that the trash is the tree's own.
class FileOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.isValid());
        m_savedHome = qgetenv("HOME");
        m_home = QDir::cleanPath(m_install.path() + QStringLiteral("/../home"));
        qputenv("HOME", QFile::encodeName(m_home));
        // A fatal stop if the trash lay outside the temporary tree: the tests below would
        // otherwise put files into the user's own trash.
        ASSERT_TRUE(platform::homeTrashFolder().startsWith(m_home + QLatin1Char('/')));
        m_root = m_install.scratchPath();
        QDir(m_root).mkpath(QStringLiteral("target"));
        {
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
        }
        // Installed last, after the log was cleared, so that messages from the preparation are not
        // counted.
        m_previousHandler = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        // Several tests install functions that refer to their own local variables. Those are gone
        // by now, so the functions must be removed before anything can call them again.
        platform::setFileInUseCheck({});
        platform::setRenameFunction({});
        platform::setTrashConfirmation({});
        platform::setTrashFunction({});
        qputenv("HOME", m_savedHome);
    }

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }
    QStringList paths(const QStringList &relative) const
    {
        QStringList out;
        for (const QString &r : relative)
            out.append(path(r));
        return out;
    }
    QString target() const { return path(QStringLiteral("target")); }
    // The assertion ends only this helper, not the calling test. The failure is still recorded,
    // but the test body goes on.
    void write(const QString &relative, const QByteArray &content)
    {
        ASSERT_TRUE(m_install.writeFile(path(relative), content));
    }
    QByteArray read(const QString &relative) const { return m_install.readFile(path(relative)); }
    bool exists(const QString &relative) const
    {
        const QFileInfo info(path(relative));
        // QFileInfo::exists() follows links and is false for one whose target is gone. The second
        // test makes such a link count as an entry.
        return info.exists() || info.isSymLink();
    }
    // Every entry below `relative`, as sorted relative paths.
    QStringList listing(const QString &relative) const
    {
        QStringList out;
        const QString base = path(relative);
        // The filter lists hidden entries and broken links too, so leftovers of an operation
        // cannot go unnoticed. Links to folders are listed but not entered.
        QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next().mid(base.size() + 1));
        // The iterator promises no order, so the list is sorted before it is compared.
        out.sort();
        return out;
    }
    QStringList trashFiles() const
    {
        return QDir(platform::homeTrashFolder() + QStringLiteral("/files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Sets the modification time of a folder far into the past, so that any
    // entry made in it (even one removed again) shows.
    void ageFolder(const QString &relative)
    {
        // Access and modification time are both set to the same fixed second, which untouched()
        // compares with later.
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0);
    }
    bool untouched(const QString &relative) const
    {
        // Creating or removing an entry sets the folder's modification time to the present, so
        // equality means that neither happened since ageFolder().
        return QFileInfo(path(relative)).lastModified().toSecsSinceEpoch() == 1000000000;
    }
    static void clearLog()
    {
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }
    static QStringList log()
    {
        QMutexLocker lock(&g_logMutex);
        // Returns a copy, so callers can walk the lines without holding the mutex.
        return g_log;
    }
    static int logCount(const QString &needle)
    {
        int n = 0;
        for (const QString &line : log())
            n += line.contains(needle) ? 1 : 0;
        return n;
    }

    testsupport::TempInstallDir m_install;
    QString m_home;
    QString m_root;
    QByteArray m_savedHome;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(FileOperations, MoveFilesAndFoldersIntoAFolder)
{
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("docs/inner/deep.txt"), "D");
    // The link text is relative, so after the move it refers to the file beside it in the target.
    // The link itself has to move, not what it points to.
    ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), path(QStringLiteral("rel-link"))));

    QStringList placed;
    EXPECT_TRUE(moveItemsToFolder(paths({"a.txt", "docs", "rel-link"}), target(), &placed));
    // The resulting paths come back in the order of the sources.
    EXPECT_EQ(placed, paths({"target/a.txt", "target/docs", "target/rel-link"}));
    EXPECT_EQ(read(QStringLiteral("target/a.txt")), QByteArray("A"));
    EXPECT_EQ(read(QStringLiteral("target/docs/inner/deep.txt")), QByteArray("D"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("target/rel-link"))).isSymLink());
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("docs")));
    EXPECT_FALSE(exists(QStringLiteral("rel-link")));
}

TEST_F(FileOperations, CollisionsGetAFreeNameAndNothingIsReplaced)
{
    struct Case
    {
        const char *name;
        bool folder;
        const char *expected;
    };
    // The number goes before the suffix, and .tar.gz counts as one suffix. A name that merely
    // starts with a dot has none, and a folder's name is not split, so photos.2024 keeps its
    // ending.
    const Case cases[] = {
        {"a.txt", false, "a (2).txt"},
        {"noext", false, "noext (2)"},
        {".profile", false, ".profile (2)"},
        {"report.final.doc", false, "report.final (2).doc"},
        {"backup.tar.gz", false, "backup (2).tar.gz"},
        {"photos.2024", true, "photos.2024 (2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // A folder is recognised by a file inside it, so the same content checks serve files and
        // folders.
        const QString inner = c.folder ? QStringLiteral("/f.txt") : QString();
        write(QStringLiteral("target/") + name + inner, "old");
        write(QStringLiteral("src/") + name + inner, "new");
        QStringList placed;
        EXPECT_TRUE(moveItemsToFolder({path(QStringLiteral("src/") + name)}, target(), &placed)) << c.name;
        EXPECT_EQ(placed, QStringList{path(QStringLiteral("target/") + QString::fromUtf8(c.expected))});
        // The old content must still be under the original name; a move that replaced it would
        // otherwise pass unnoticed.
        EXPECT_EQ(read(QStringLiteral("target/") + name + inner), QByteArray("old")) << c.name;
        EXPECT_EQ(read(QStringLiteral("target/") + QString::fromUtf8(c.expected) + inner), QByteArray("new"))
            << c.name;
    }
    // A third item of the same name takes the next number; a copy does the same.
    write(QStringLiteral("src/a.txt"), "third");
    EXPECT_TRUE(moveItemsToFolder({path(QStringLiteral("src/a.txt"))}, target()));
    // The first row left a.txt and a (2).txt in the target, so 3 is the first free number. The
    // copy that follows then gets 4.
    EXPECT_EQ(read(QStringLiteral("target/a (3).txt")), QByteArray("third"));
    write(QStringLiteral("src/a.txt"), "copied");
    EXPECT_TRUE(copyItemsToFolder({path(QStringLiteral("src/a.txt"))}, target()));
    EXPECT_EQ(read(QStringLiteral("target/a (4).txt")), QByteArray("copied"));
    EXPECT_EQ(read(QStringLiteral("target/a.txt")), QByteArray("old"));
}

TEST_F(FileOperations, MoveAcrossFileSystemsCopiesThenRemovesTheOriginal)
{
    // Every rename reports another file system, as between two disks.
    std::atomic<int> renames{0};
    // The function only counts and reports; it renames nothing. Files can therefore reach the
    // target only by being copied.
    platform::setRenameFunction([&renames](const QString &, const QString &, QString *) {
        ++renames;
        return platform::RenameResult::CrossDevice;
    });
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("target/a.txt"), "existing");
    write(QStringLiteral("album/one.jpg"), "1");
    write(QStringLiteral("album/sub/two.jpg"), "2");
    ASSERT_TRUE(QFile::link(QStringLiteral("one.jpg"), path(QStringLiteral("album/cover"))));

    QStringList placed;
    EXPECT_TRUE(moveItemsToFolder(paths({"a.txt", "album"}), target(), &placed));
    // One attempt for each listed item: the files inside the album are not renamed one by one, and
    // the name collision costs no extra attempt.
    EXPECT_EQ(renames.load(), 2);
    EXPECT_EQ(placed, paths({"target/a (2).txt", "target/album"}));
    EXPECT_EQ(read(QStringLiteral("target/a (2).txt")), QByteArray("A"));
    EXPECT_EQ(read(QStringLiteral("target/a.txt")), QByteArray("existing"));
    EXPECT_EQ(listing(QStringLiteral("target/album")), (QStringList{"cover", "one.jpg", "sub", "sub/two.jpg"}));
    // The copied link resolves to the new album and not to the old one. It was therefore copied as
    // a link with its relative text, and the picture was not duplicated under its name.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("target/album/cover"))).symLinkTarget(),
              path(QStringLiteral("target/album/one.jpg")));
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("album")));

    // A file in use stops that item across file systems; the original stays whole.
    write(QStringLiteral("busy/locked.db"), "db");
    write(QStringLiteral("busy/other.txt"), "o");
    // Only one of the two files is reported as in use, yet the whole folder must stay behind.
    // Neither a half-copied target nor a half-emptied source is acceptable.
    platform::setFileInUseCheck([](const QString &p) { return p.endsWith(QLatin1String("locked.db")); });
    EXPECT_FALSE(moveItemsToFolder({path(QStringLiteral("busy"))}, target()));
    EXPECT_EQ(listing(QStringLiteral("busy")), (QStringList{"locked.db", "other.txt"}));
    EXPECT_FALSE(exists(QStringLiteral("target/busy")));
}

TEST_F(FileOperations, OneBadItemDoesNotStopTheOthers)
{
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("b.txt"), "B");
    write(QStringLiteral("dir/x.txt"), "X");
    QStringList placed;
    // A missing item first and last; the others still move, and the result tells.
    EXPECT_FALSE(moveItemsToFolder(paths({"missing1", "a.txt", "b.txt", "missing2"}), target(), &placed));
    // Only items that arrived are listed; a missing one leaves no empty entry.
    EXPECT_EQ(placed, paths({"target/a.txt", "target/b.txt"}));
    EXPECT_EQ(logCount(QStringLiteral("无法创建源项: ")), 2);

    // A folder into itself or below itself is refused; nothing changes.
    EXPECT_FALSE(moveItemsToFolder({path(QStringLiteral("dir"))}, path(QStringLiteral("dir"))));
    QDir(m_root).mkpath(QStringLiteral("dir/below"));
    EXPECT_FALSE(moveItemsToFolder({path(QStringLiteral("dir"))}, path(QStringLiteral("dir/below"))));
    EXPECT_FALSE(copyItemsToFolder({path(QStringLiteral("dir"))}, path(QStringLiteral("dir/below"))));
    EXPECT_EQ(listing(QStringLiteral("dir")), (QStringList{"below", "x.txt"}));

    // An item that already lies in the target stays as it is.
    placed.clear();
    // Success without a new name: the item is not treated as colliding with itself, so no a
    // (2).txt appears.
    EXPECT_TRUE(moveItemsToFolder(paths({"target/a.txt"}), target(), &placed));
    EXPECT_EQ(placed, paths({"target/a.txt"}));
    EXPECT_EQ(listing(QStringLiteral("target")), (QStringList{"a.txt", "b.txt"}));

    // No target folder: a clear failure, and nothing moves.
    write(QStringLiteral("c.txt"), "C");
    // Three kinds of bad target: a folder that does not exist, a plain file and an empty path.
    // Each call logs one message, and the missing folder is not created.
    EXPECT_FALSE(moveItemsToFolder(paths({"c.txt"}), path(QStringLiteral("nowhere"))));
    EXPECT_FALSE(moveItemsToFolder(paths({"c.txt"}), path(QStringLiteral("c.txt"))));
    EXPECT_FALSE(copyItemsToFolder(paths({"c.txt"}), QString()));
    EXPECT_TRUE(exists(QStringLiteral("c.txt")));
    EXPECT_FALSE(exists(QStringLiteral("nowhere")));
    EXPECT_EQ(logCount(QStringLiteral("无法创建目标目录项: ")), 3);

    // An empty list has nothing that could fail, so it counts as success.
    EXPECT_TRUE(moveItemsToFolder({}, target()));
    EXPECT_TRUE(copyItemsToFolder({}, target()));
}

TEST_F(FileOperations, CopyReportsSuccessAndKeepsTheSources)
{
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("dir/x.txt"), "X");
    QStringList placed;
    EXPECT_TRUE(copyItemsToFolder(paths({"a.txt", "dir"}), target(), &placed));
    EXPECT_EQ(placed, paths({"target/a.txt", "target/dir"}));
    EXPECT_EQ(read(QStringLiteral("target/dir/x.txt")), QByteArray("X"));
    EXPECT_EQ(read(QStringLiteral("a.txt")), QByteArray("A"));
    // A copy into the item's own folder makes a second one beside it.
    EXPECT_TRUE(copyItemsToFolder(paths({"a.txt"}), m_root));
    EXPECT_EQ(read(QStringLiteral("a (2).txt")), QByteArray("A"));
    EXPECT_FALSE(copyItemsToFolder(paths({"missing", "a.txt"}), target()));
    // The missing item came first and did not stop the second. It is numbered because the first
    // copy of this test already holds a.txt.
    EXPECT_EQ(read(QStringLiteral("target/a (2).txt")), QByteArray("A"));
    EXPECT_EQ(logCount(QStringLiteral("无法处理文件: ")), 1);
}

TEST_F(FileOperations, CopyRetriesAFileInUseThreeTimes)
{
    write(QStringLiteral("locked.txt"), "L");
    write(QStringLiteral("free.txt"), "F");
    std::atomic<int> checks{0};
    // Checks are counted for the locked file alone, so the free one does not blur the number of
    // attempts.
    platform::setFileInUseCheck([&checks](const QString &p) {
        if (!p.endsWith(QLatin1String("locked.txt")))
            return false;
        ++checks;
        return true;
    });
    EXPECT_FALSE(copyItemsToFolder(paths({"locked.txt", "free.txt"}), target()));
    EXPECT_EQ(checks.load(), 4); // the first attempt and three retries
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(logCount(QStringLiteral("文件被占用，正在重试 (%1/3)...").arg(i)), 1) << i;
    EXPECT_EQ(logCount(QStringLiteral("文件被占用，正在重试")), 3);
    // After the retries run out, the locked file is given up and the next item is still copied.
    EXPECT_EQ(listing(QStringLiteral("target")), QStringList{"free.txt"});

    // Released after the second retry: copied, and the copy succeeds.
    checks = 0;
    platform::setFileInUseCheck(
        [&checks](const QString &p) { return p.endsWith(QLatin1String("locked.txt")) && ++checks <= 2; });
    EXPECT_TRUE(copyItemsToFolder(paths({"locked.txt"}), target()));
    EXPECT_EQ(read(QStringLiteral("target/locked.txt")), QByteArray("L"));
    // The log was not cleared in between: 3 retries from the first copy and 2 from this one.
    EXPECT_EQ(logCount(QStringLiteral("文件被占用，正在重试")), 5);
}

TEST_F(FileOperations, RecycleSendsItemsToTheTrashWithTrashInfo)
{
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("dir/inner.txt"), "I");
    QStringList asked;
    quintptr askedOwner = 0;
    // Records what the confirmation is asked about and agrees. The owner value must arrive
    // unchanged from the caller.
    platform::setTrashConfirmation([&](const QStringList &p, quintptr owner) {
        asked = p;
        askedOwner = owner;
        return true;
    });
    EXPECT_EQ(recycleFiles(paths({"a.txt", "dir"}), RecycleConfirm, 42), RecycleSucceeded);
    EXPECT_EQ(asked, paths({"a.txt", "dir"}));
    EXPECT_EQ(askedOwner, quintptr(42));
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_FALSE(exists(QStringLiteral("dir")));
    // The trash keeps the items under files, and for each of them a description of the same name
    // plus .trashinfo under info. Both halves are checked.
    EXPECT_EQ(trashFiles(), (QStringList{"a.txt", "dir"}));
    const QString info = platform::homeTrashFolder() + QStringLiteral("/info/");
    const QByteArray aInfo = m_install.readFile(info + QStringLiteral("a.txt.trashinfo"));
    EXPECT_TRUE(aInfo.contains("Path=")) << aInfo.constData();
    EXPECT_TRUE(aInfo.contains("a.txt")) << aInfo.constData();
    EXPECT_TRUE(QFileInfo::exists(info + QStringLiteral("dir.trashinfo")));
    // The folder went into the trash as a whole, with its content inside.
    EXPECT_EQ(m_install.readFile(platform::homeTrashFolder() + QStringLiteral("/files/dir/inner.txt")),
              QByteArray("I"));
}

TEST_F(FileOperations, RecycleResults)
{
    platform::setTrashConfirmation([](const QStringList &, quintptr) { return false; });
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("b.txt"), "B");

    // Declined: nothing is touched.
    EXPECT_EQ(recycleFiles(paths({"a.txt", "b.txt"}), RecycleConfirm), RecycleCancelled);
    EXPECT_TRUE(exists(QStringLiteral("a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_TRUE(trashFiles().isEmpty());

    // Silent with one missing path: a failure, and nothing is touched.
    EXPECT_EQ(recycleFiles(paths({"a.txt", "missing", "b.txt"}), RecycleSilent), RecycleFailed);
    EXPECT_TRUE(exists(QStringLiteral("a.txt")));
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_GE(logCount(QStringLiteral("Cannot queue deletion: ")), 1);

    // With confirmation and one missing path: the others go, the result tells.
    platform::setTrashConfirmation({});
    EXPECT_EQ(recycleFiles(paths({"a.txt", "missing"}), RecycleConfirm), RecycleFailed);
    EXPECT_FALSE(exists(QStringLiteral("a.txt")));
    EXPECT_EQ(recycleFiles({QString()}, RecycleSilent), RecycleFailed);
    // The value 7 is none of the known modes. It is refused, and b.txt stays where it is.
    EXPECT_EQ(recycleFiles(paths({"b.txt"}), 7), RecycleFailed);
    EXPECT_TRUE(exists(QStringLiteral("b.txt")));
    EXPECT_EQ(recycleFiles({}, RecycleSilent), RecycleSucceeded);

    // Silent, a folder with a path inside it listed too: both gone, success.
    write(QStringLiteral("dir/inner.txt"), "I");
    write(QStringLiteral("dir/sub/deeper.txt"), "D");
    // Paths inside dir stand before and after it, and b.txt is listed twice. Whichever goes first,
    // an entry that has already gone along with its folder or its twin must not count as a
    // failure.
    EXPECT_EQ(recycleFiles(paths({"dir/sub/deeper.txt", "dir", "dir/inner.txt", "b.txt", "b.txt"}), RecycleSilent),
              RecycleSucceeded);
    EXPECT_FALSE(exists(QStringLiteral("dir")));
    EXPECT_FALSE(exists(QStringLiteral("b.txt")));
    // Only dir and one b.txt were added, next to the a.txt from the confirmed call above. The
    // inner files have no trash entries of their own.
    EXPECT_EQ(trashFiles(), (QStringList{"a.txt", "b.txt", "dir"}));
}

TEST_F(FileOperations, TasksReportTheirResultAndDeleteThemselves)
{
    write(QStringLiteral("a.txt"), "A");
    {
        // QPointer turns null when the task is destroyed, so the deletion can be checked without
        // touching freed memory.
        QPointer<QTaskMoveFiles> task = new QTaskMoveFiles(false, paths({"a.txt", "missing"}), target());
        QSignalSpy spy(task.data(), &QTaskMoveFiles::sigMoveFinished);
        QSignalSpy destroyed(task.data(), &QObject::destroyed);
        task->start();
        ASSERT_TRUE(spy.wait(10000));
        // The first signal argument means failure, not success. The second still lists the item
        // that was moved.
        EXPECT_TRUE(spy.at(0).at(0).toBool()); // failed: one item was missing
        EXPECT_EQ(spy.at(0).at(1).toStringList(), paths({"target/a.txt"}));
        // The task may be gone already when the finished signal has been waited for, or go shortly
        // after. Either is accepted, and a second wait is started only if needed.
        EXPECT_TRUE(destroyed.count() > 0 || destroyed.wait(10000));
        EXPECT_TRUE(task.isNull());
    }
    {
        // The task deletes itself once it has finished, so after the wait only the spy is used and
        // not this pointer.
        auto *task = new QTaskMoveFiles(true, paths({"target/a.txt"}), m_root);
        QSignalSpy spy(task, &QTaskMoveFiles::sigMoveFinished);
        task->start();
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_FALSE(spy.at(0).at(0).toBool());
        EXPECT_EQ(read(QStringLiteral("a.txt")), QByteArray("A"));
    }
    // Declining the confirmation is not a failure; a missing item is.
    struct Case
    {
        bool confirm;
        const char *item;
        bool failed;
        bool gone;
    };
    // The order matters: the declined row leaves a.txt in place, and the last row needs it there
    // to be deleted.
    const Case cases[] = {
        {false, "a.txt", false, false},
        {true, "missing", true, false},
        {true, "a.txt", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << (c.confirm ? ", confirmed" : ", declined"));
        const bool confirm = c.confirm;
        // The answer is captured by value, because the installed function outlives this pass of
        // the loop.
        platform::setTrashConfirmation([confirm](const QStringList &, quintptr) { return confirm; });
        auto *task = new QTaskDeleteFilesToRecycle({path(QString::fromUtf8(c.item))});
        QSignalSpy spy(task, &QTaskDeleteFilesToRecycle::sigDeleteFinished);
        task->start();
        ASSERT_TRUE(spy.wait(10000)) << c.item;
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.failed) << c.item;
        // The missing item never existed, so it is expected to be absent although its row says it
        // was not removed.
        EXPECT_EQ(exists(QString::fromUtf8(c.item)), !c.gone && QString::fromUtf8(c.item) != "missing");
    }
}

TEST_F(FileOperations, AFolderIntoItselfOrItsOwnSubfolderIsRefusedBeforeAnythingIsWritten)
{
    write(QStringLiteral("dir/x.txt"), "X");
    QDir(m_root).mkpath(QStringLiteral("dir/below"));
    // Every rename reports another file system, so that a move copies as it
    // would between two disks.
    platform::setRenameFunction(
        [](const QString &, const QString &, QString *) { return platform::RenameResult::CrossDevice; });
    struct Case
    {
        const char *name;
        bool move;
        const char *target;
        const char *refusal;
    };
    // A move logs a different message from a copy, so each row names its own beginning; the reason
    // at the end is the same.
    const Case cases[] = {
        {"copy into its subfolder", false, "dir/below", "无法处理文件: "},
        {"copy into itself", false, "dir", "无法处理文件: "},
        {"move into its subfolder", true, "dir/below", "无法移动源项: "},
        {"move into itself", true, "dir", "无法移动源项: "},
    };
    for (const Case &c : cases) {
        // Done again for each row, and after the files were created, because creating them had set
        // the times to the present.
        ageFolder(QStringLiteral("dir"));
        ageFolder(QStringLiteral("dir/below"));
        clearLog();
        const QStringList sources{path(QStringLiteral("dir"))};
        const QString into = path(QString::fromLatin1(c.target));
        EXPECT_FALSE(c.move ? moveItemsToFolder(sources, into) : copyItemsToFolder(sources, into)) << c.name;
        // One message with the full source path and the reason: the refusal must come from the
        // check on the folders and not from some later error.
        EXPECT_EQ(logCount(QString::fromUtf8(c.refusal) + QDir::toNativeSeparators(path(QStringLiteral("dir")))
                           + QStringLiteral(" (错误: 目标文件夹在源文件夹之内)")),
                  1)
            << c.name << qPrintable(log().join('\n'));
        EXPECT_EQ(listing(QStringLiteral("dir")), (QStringList{"below", "x.txt"})) << c.name;
        // The listing alone would miss an entry that was made and cleaned up again; the folder
        // times would not.
        EXPECT_TRUE(untouched(QStringLiteral("dir"))) << c.name << ": an entry was made and removed";
        EXPECT_TRUE(untouched(QStringLiteral("dir/below"))) << c.name << ": an entry was made and removed";
    }
}

TEST_F(FileOperations, AMoveAcrossFileSystemsFromAFolderTheUserCannotWriteIsRefusedBeforeCopying)
{
    platform::setRenameFunction(
        [](const QString &, const QString &, QString *) { return platform::RenameResult::CrossDevice; });
    // Root writes through mode 0555, so there the folder lies on a read-only
    // file system of its own; for anybody else mode 0555 does it.
    testsupport::ScratchMount disk(1024 * 1024);
    QString locked;
    if (::geteuid() == 0) {
        if (!disk.isMounted())
            GTEST_SKIP() << qPrintable(disk.skipReason());
        locked = disk.path() + QStringLiteral("/locked");
    } else {
        locked = path(QStringLiteral("locked"));
    }
    // The files have to be written before the folder is locked; afterwards the test itself could
    // not create them.
    ASSERT_TRUE(m_install.writeFile(locked + QStringLiteral("/a.txt"), "A"));
    ASSERT_TRUE(m_install.writeFile(locked + QStringLiteral("/album/one.jpg"), "1"));
    if (::geteuid() == 0)
        ASSERT_TRUE(disk.remountReadOnly());
    else
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);

    EXPECT_FALSE(
        moveItemsToFolder({locked + QStringLiteral("/a.txt"), locked + QStringLiteral("/album")}, target()));
    EXPECT_EQ(listing(QStringLiteral("target")), QStringList()) << "the items would be in two places";
    // Each of the two items is refused with its own message, the single file as well as the
    // folder.
    EXPECT_EQ(logCount(QStringLiteral("(错误: 原文件夹不可写)")), 2);
    // The originals must be complete as well, so that the refused move has changed neither side.
    EXPECT_EQ(m_install.readFile(locked + QStringLiteral("/a.txt")), QByteArray("A"));
    EXPECT_EQ(m_install.readFile(locked + QStringLiteral("/album/one.jpg")), QByteArray("1"));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

TEST_F(FileOperations, SilentRecycleFailsWhileAListedItemIsStillThere)
{
    // The trash takes every item, but what `stays` names is back at once, as
    // a program that recreates its file would have it.
    struct Case
    {
        const char *name;
        QStringList items;
        QString stays;
        int result;
    };
    const Case cases[] = {
        {"every item gone", {"a.txt", "dir"}, QString(), RecycleSucceeded},
        {"a listed file still there", {"a.txt", "b.txt"}, "b.txt", RecycleFailed},
        {"a path inside a listed folder still there", {"dir", "dir/inner.txt"}, "dir/inner.txt", RecycleFailed},
    };
    for (const Case &c : cases) {
        // Written anew for each row, since the row before has removed some of them.
        write(QStringLiteral("a.txt"), "A");
        write(QStringLiteral("b.txt"), "B");
        write(QStringLiteral("dir/inner.txt"), "I");
        const QString stays = c.stays.isEmpty() ? QString() : path(c.stays);
        // Stands in for the trash by deleting the item, and reports success even when it puts a
        // file back. The caller can notice that only by looking at the disk afterwards.
        platform::setTrashFunction([stays](const QString &p, QString *, QString *) {
            const QFileInfo info(p);
            const bool gone = info.isDir() ? QDir(p).removeRecursively() : QFile::remove(p);
            // The item itself or a folder above it was removed. In the last row dir goes, and
            // dir/inner.txt begins with its path plus a slash. The slash keeps a neighbour such as
            // dir2 from matching.
            if (gone && !stays.isEmpty() && (stays == p || stays.startsWith(p + QLatin1Char('/')))) {
                // The parent folder may have gone with the item, so it is created before the file
                // is made again, empty.
                QDir().mkpath(QFileInfo(stays).path());
                QFile again(stays);
                again.open(QIODevice::WriteOnly);
            }
            return gone;
        });
        EXPECT_EQ(recycleFiles(paths(c.items), RecycleSilent), c.result) << c.name;
    }
}
