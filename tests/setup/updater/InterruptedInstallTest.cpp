// The install step when it is cut short, the modes installed files get, and
// the update's archives.
//
// A cut is played by a move that throws after N moves: nothing of the
// engine runs after it, as after a kill, and the lock is left to a dead
// owner. The next start then makes the folder wholly old or wholly new.

#include "UpdaterFixture.h"

#include "setup/common/CMessageBox.h"

#include "core/UpdateJournal.h"
#include "setup/updater/UpdateArchive.h"

#include <QDateTime>
#include <QDirIterator>
#include <QLockFile>
#include <QSysInfo>
#include <QtEndian>

#include <stdexcept>

#include <zip.h>

namespace {

// A type of its own lets EXPECT_THROW tell the planned cut from any other runtime_error.
struct Cut : std::runtime_error
{
    Cut()
        : std::runtime_error("cut")
    {}
};

// Four magic bytes and 60 of filler, 64 in all, which the engine takes for a program when it
// chooses a mode. The literal is split because "\x7FE" would be read as one hex escape.
const QByteArray kElf = QByteArray("\x7F"
                                   "ELF",
                                   4)
                        + QByteArray(60, '\x02');

// Every file below the folder with its content, the update's own folders
// left out.
QMap<QString, QByteArray> filesOf(const UpdaterFolder &folder)
{
    QMap<QString, QByteArray> files;
    // QDir::Hidden brings in names that begin with a dot, such as a temporary journal, so these
    // show up in a comparison too.
    QDirIterator it(folder.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QDir(folder.root()).relativeFilePath(it.next());
        // Downloads and the log lie under cache/. The journal and its lock stand in the root and
        // are not skipped, so comparing two of these maps also shows whether a journal was left
        // behind.
        if (!name.startsWith(QLatin1String("cache/")))
            files.insert(name, folder.read(name));
    }
    return files;
}

// Files alone would not show an empty folder that a rollback forgot, hence this second list. It is
// sorted because QDirIterator promises no order.
QStringList foldersOf(const UpdaterFolder &folder)
{
    QStringList folders;
    QDirIterator it(folder.root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << QDir(folder.root()).relativeFilePath(it.next());
    folders.sort();
    return folders;
}

// Writes a zip of (name, content) members; a content of "->target" makes
// a symbolic link. `stored`: the data stands in the file as it is.
bool writeZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members, bool stored = false)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    QList<QByteArray> keep; // the sources read the bytes when the archive is closed
    for (const auto &m : members) {
        // "->/etc/passwd" is stored as "/etc/passwd": in a zip the content of a symbolic link is
        // its target.
        keep.append(m.second.startsWith("->") ? m.second.mid(2) : m.second);
        // The last argument, 0, leaves the bytes with the caller. Growing `keep` moves the
        // QByteArray objects but not the heap data they point to, so pointers given out earlier
        // stay valid.
        zip_source_t *src = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(z, m.first.constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            return false;
        if (stored)
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // For entries marked as Unix, the upper 16 bits of the attributes hold the file mode;
        // 0120777 is the link type 0120000 with the permissions 0777.
        if (m.second.startsWith("->"))
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    // The archive is written only here, so an error with any member's data or with the disk shows
    // up in this result.
    return zip_close(z) == 0;
}

// Sets the uncompressed size that the zip at `path` declares for every
// member, in its local headers and its central directory.
bool declareSizes(const QString &path, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const auto patch = [&](const QByteArray &signature, int offset) {
        // Goes through the raw bytes and overwrites the field behind each signature found. A
        // member whose data held such a signature would be hit as well, so this suits small, known
        // contents.
        for (int at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4))
            qToLittleEndian<quint32>(size, bytes.data() + at + offset);
    };
    // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central
    // directory entry. Both are changed so that the two places agree on the false size.
    patch(QByteArray("PK\x03\x04", 4), 22);
    patch(QByteArray("PK\x01\x02", 4), 24);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// GoogleTest builds the fixture anew for each test, so both fakes are in place before the body
// runs and gone after it.
class InterruptedInstall : public ::testing::Test
{
protected:
    testsupport::FakeDesktopLayer desktop;
    FakeProcesses processes;
};

} // namespace

// A replaced file takes two moves, the old one to its .bak and the new one into place, and a new
// file takes one: 3 * 2 + 2 = 8. The loop therefore cuts before the first move, between any two,
// and after the last but before the commit. Even that last cut has to end in the old state.
TEST_F(InterruptedInstall, AnyCutLeavesTheFolderWhollyOldAfterTheNextStart)
{
    // Three replaced files and two new ones, one in a new folder: eight moves.
    const QStringList replaced = {QStringLiteral("norvo"), QStringLiteral("plugins/a.so"),
                                  QStringLiteral("res.dat")};
    const QStringList added = {QStringLiteral("new.txt"), QStringLiteral("fresh/deep/b.so")};
    for (int cutAfter = 0; cutAfter <= 8; ++cutAfter) {
        SCOPED_TRACE(testing::Message() << "cut after " << cutAfter << " moves");
        UpdaterFolder folder;
        QList<DescribedFile> files;
        for (const QString &name : replaced) {
            folder.installed(name, "old " + name.toUtf8());
            // Differs from what a freshly written file would normally get, so the mode check at
            // the end can tell a restored file from a rewritten one.
            QFile::setPermissions(folder.path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // Its content differs from the installed file's, so a rollback that took this stale
            // backup for the real one would be noticed.
            folder.writeFile(name + QStringLiteral(".bak"), "stale backup of an earlier run");
            files.append(folder.newFile(name, "new " + name.toUtf8()));
        }
        for (const QString &name : added)
            files.append(folder.newFile(name, kElf + name.toUtf8()));
        // Read back rather than taken from the call above, because Qt also reports the current
        // user's bits beside the owner's.
        const QFile::Permissions oldMode = QFile::permissions(folder.path(replaced.first()));
        folder.describe(files);
        // Taken after the downloads are in place and before the engine runs. The stale backups are
        // left out because a rollback does not bring them back.
        const QMap<QString, QByteArray> old = [&] {
            QMap<QString, QByteArray> m = filesOf(folder);
            for (const QString &name : replaced)
                m.remove(name + QStringLiteral(".bak")); // the run drops stale backups first
            return m;
        }();
        const QStringList oldFolders = foldersOf(folder);

        UpdateEngine::Options options = quickOptions();
        // The lambda is copied into the options and on into the engine. The shared pointer keeps
        // one count for all the copies, which can still be read when the engine has gone.
        auto moves = std::make_shared<int>(0);
        // As the fault-injection hook of the updater program: the cut comes
        // right after the N-th move (0: before the first one).
        options.moveFile = [moves, cutAfter](const QString &from, const QString &to) {
            if (cutAfter == 0)
                throw Cut();
            // The move is carried out first and the cut comes after it. With cutAfter 3 the third
            // file is already in its new place, yet the engine never learns that the move
            // succeeded.
            const bool moved = MoveFileReplacing(from, to);
            if (++*moves >= cutAfter)
                throw Cut();
            return moved;
        };
        // Stands outside the block because the engine fills it by reference and `items` is passed
        // back in. The block itself ends the engine before the recovery starts.
        UpdateJob job;
        job.exePath = folder.exePath();
        {
            UpdateEngine engine(job, folder.settings(), 0, options);
            ASSERT_EQ(engine.LoadUpdateConfig(), UPDATE_OK);
            ASSERT_EQ(job.items.size(), 5);
            EXPECT_THROW(engine.ReplaceInstalledFiles(job.items), Cut);
        }
        EXPECT_EQ(*moves, cutAfter);
        // Holds for cutAfter 0 too, so the journal is written before the first move. Without that
        // order a cut could leave moved files and no record of them.
        ASSERT_TRUE(QFileInfo::exists(updatejournal::journalPath(folder.root())));

        EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::RolledBack);
        // The map would contain the journal, the backups and the new files if any were left, so
        // equality covers the clean-up as well as the contents.
        EXPECT_EQ(filesOf(folder), old);
        // "fresh" and "fresh/deep" were made for the new library and must go with it.
        EXPECT_EQ(foldersOf(folder), oldFolders);
        for (const QString &name : replaced)
            EXPECT_EQ(QFile::permissions(folder.path(name)), oldMode);
        // The first recovery finished its work, so a further start finds nothing to do.
        EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::Nothing);
    }
}

TEST_F(InterruptedInstall, ACommittedInstallIsFinished)
{
    UpdaterFolder folder;
    folder.installed(QStringLiteral("a"), "new a");
    folder.installed(QStringLiteral("a.bak"), "old a");
    folder.installed(QStringLiteral("b"), "new b");
    // The flag in each pair says whether a backup was made: `a` replaced a file and `b` is new.
    // The last argument marks the journal as committed, so recovery keeps both new files and drops
    // a.bak. Under a planned journal it would have put "old a" back instead.
    ASSERT_TRUE(
        updatejournal::write(folder.root(), {{QStringLiteral("a"), true}, {QStringLiteral("b"), false}}, true));
    EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::Finished);
    EXPECT_EQ(folder.read(QStringLiteral("a")), "new a");
    EXPECT_EQ(folder.read(QStringLiteral("b")), "new b");
    EXPECT_FALSE(folder.exists(QStringLiteral("a.bak")));
    EXPECT_FALSE(QFileInfo::exists(updatejournal::journalPath(folder.root())));

    // Names that leave the folder are refused when writing, too.
    EXPECT_FALSE(updatejournal::write(folder.root(), {{QStringLiteral("../x"), false}}, false));
}

TEST_F(InterruptedInstall, ADamagedJournalTouchesNothingInsideOrOutside)
{
    UpdaterFolder folder;
    const QString outside = folder.scratch() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/sub")));
    // Two ways out of the folder: a linked directory, and a link as the file itself. Both lead to
    // things that belong to the user.
    ASSERT_TRUE(QFile::link(outside, folder.path(QStringLiteral("linkdir"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.txt"), folder.path(QStringLiteral("lastlink"))));
    const auto planned = [](const QByteArray &moves) -> QByteArray {
        return "{\"format\":1,\"state\":\"planned\",\"moves\":[" + moves + "]}";
    };
    const auto committed = [](const QByteArray &moves) -> QByteArray {
        return "{\"format\":1,\"state\":\"committed\",\"moves\":[" + moves + "]}";
    };
    QByteArray tooMany;
    // Runs up to and including kMaxMoves, which makes one entry more than is allowed.
    for (int i = 0; i <= updatejournal::kMaxMoves; ++i)
        tooMany += QByteArray(i ? "," : "") + "{\"name\":\"f" + QByteArray::number(i) + "\",\"backup\":false}";
    // Each journal is meant to break one rule while the rest of it stays in order. "a/x" fails
    // because `a` is a file, and "./a" because it is a second spelling of a name that would
    // otherwise do. In the last case the padding is blanks, which JSON permits, so only the size
    // can be the reason. "backup":true would restore a .bak and false would delete a file, so both
    // kinds are aimed at the linked folder.
    const struct
    {
        const char *what;
        QByteArray journal;
    } damaged[] = {
        {"not JSON", "{\"format\":1,"},
        {"another format", "{\"format\":2,\"state\":\"planned\",\"moves\":[]}"},
        {"unknown state", "{\"format\":1,\"state\":\"half\",\"moves\":[]}"},
        {"no list of moves", "{\"format\":1,\"state\":\"planned\",\"moves\":{}}"},
        {"a name that is no text", planned("{\"name\":7,\"backup\":false}")},
        {"a backup flag that is no flag", planned("{\"name\":\"a\",\"backup\":\"yes\"}")},
        {"a name outside", planned("{\"name\":\"../x\",\"backup\":false}")},
        {"an absolute name", planned("{\"name\":\"/etc/x\",\"backup\":false}")},
        {"through a linked folder", planned("{\"name\":\"linkdir/victim.txt\",\"backup\":false}")},
        {"through a linked folder, backed up", planned("{\"name\":\"linkdir/victim.txt\",\"backup\":true}")},
        {"through a linked folder, committed", committed("{\"name\":\"linkdir/victim.txt\",\"backup\":true}")},
        {"into a linked folder's sub-folder", planned("{\"name\":\"linkdir/sub/new.txt\",\"backup\":false}")},
        {"a link as the last part", planned("{\"name\":\"lastlink\",\"backup\":false}")},
        {"a file where a folder should be", planned("{\"name\":\"a/x\",\"backup\":false}")},
        {"a name not plain", planned("{\"name\":\"./a\",\"backup\":true}")},
        {"one file named twice",
         planned("{\"name\":\"a\",\"backup\":true},{\"name\":\"b\",\"backup\":false},{\"name\":\"a\","
                 "\"backup\":true}")},
        {"more moves than an install holds", planned(tooMany)},
        {"larger than an install's journal",
         planned("{\"name\":\"a\",\"backup\":true}") + QByteArray(int(updatejournal::kMaxJournalSize), ' ')},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.what);
        // The victims, the files a recovery would act on, inside and outside.
        ASSERT_TRUE(folder.writeFile(QStringLiteral("a"), "new a"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("a.bak"), "old a"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("b"), "new b"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("linkdir/victim.txt"), "the user's"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("linkdir/victim.txt.bak"), "the user's other"));
        ASSERT_TRUE(folder.writeFile(QStringLiteral("update-journal.json"), c.journal));
        QString why;
        EXPECT_EQ(updatejournal::recover(folder.root(), false, &why), updatejournal::Recovery::Damaged);
        // A reason is handed back along with the verdict.
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(folder.read(QStringLiteral("a")), "new a");
        EXPECT_EQ(folder.read(QStringLiteral("a.bak")), "old a");
        EXPECT_EQ(folder.read(QStringLiteral("b")), "new b");
        EXPECT_EQ(folder.read(QStringLiteral("linkdir/victim.txt")), "the user's");
        EXPECT_EQ(folder.read(QStringLiteral("linkdir/victim.txt.bak")), "the user's other");
        EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/sub/new.txt")));
        // Undoing a new file also clears folders that it leaves empty. This empty folder lies
        // behind the link and must not be taken for one of them.
        EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/sub")).isDir());
        EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("lastlink"))).isSymLink());
        // The damaged journal stays where it was, while the lock taken for the check is released.
        EXPECT_TRUE(folder.exists(QStringLiteral("update-journal.json")));
        EXPECT_FALSE(folder.exists(QStringLiteral("update-journal.lock")));
    }
    // What the recovery refuses to read the updater never writes.
    EXPECT_FALSE(
        updatejournal::write(folder.root(), {{QStringLiteral("a"), true}, {QStringLiteral("a"), true}}, false));
    EXPECT_FALSE(updatejournal::write(folder.root(), {{QStringLiteral("./a"), true}}, false));
    QList<updatejournal::Move> many;
    for (int i = 0; i <= updatejournal::kMaxMoves; ++i)
        many.append({QStringLiteral("f%1").arg(i), false});
    QString error;
    // One entry over the limit fails, and the message names the limit.
    EXPECT_FALSE(updatejournal::write(folder.root(), many, false, &error));
    EXPECT_TRUE(error.contains(QString::number(updatejournal::kMaxMoves))) << qPrintable(error);
    // Brings the list down to exactly kMaxMoves, which is still accepted: the limit itself is
    // allowed.
    many.removeLast();
    EXPECT_TRUE(updatejournal::write(folder.root(), many, false, &error)) << qPrintable(error);
}

TEST_F(InterruptedInstall, ADamagedJournalIsKeptAsideAndTheNextUpdateRuns)
{
    SkinScope skin(SetupProgram::Updater);
    UpdaterFolder folder;
    // Two kinds of damage: text that ends too soon, and sound JSON that names one file twice.
    const QByteArray journals[] = {"{\"format\":1,", "{\"format\":1,\"state\":\"planned\",\"moves\":[{\"name\":"
                                                     "\"a\",\"backup\":true},{\"name\":\"a\",\"backup\":true}]}"};
    // Both rounds use the same folder, so in the second one the plain .broken name is taken and
    // the copy gets the suffix .1.
    const char *const kept[] = {"update-journal.json.broken", "update-journal.json.broken.1"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        folder.installed(QStringLiteral("a"), "old a");
        // A rollback from the damaged journal would put this content into `a`; the update must go
        // on from what is installed instead.
        folder.installed(QStringLiteral("a.bak"), "what a cut install left");
        folder.writeFile(QStringLiteral("update-journal.json"), journals[round]);
        folder.describe({folder.newFile(QStringLiteral("a"), "new a " + QByteArray::number(round))});
        UpdaterRun run;
        // The scripted answer closes the message about the damaged journal, and the callback takes
        // its picture while it is still open.
        runUpdater(run, folder, folder.settings(), quickOptions(), {CMessageBox::ResultOk},
                   [round](CMessageBox &box, CWndMain *) {
                       saveShot(box.grab().toImage(), QStringLiteral("updater_damaged_journal_%1").arg(round));
                   });
        EXPECT_EQ(run.result, UPDATE_OK);
        EXPECT_EQ(folder.read(QStringLiteral("a")), "new a " + QByteArray::number(round));
        EXPECT_FALSE(folder.exists(QStringLiteral("update-journal.json")));
        EXPECT_EQ(folder.read(QString::fromLatin1(kept[round])), journals[round]);
        // Earlier copies stay.
        EXPECT_EQ(folder.read(QString::fromLatin1(kept[0])), journals[0]);
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_EQ(run.boxes.first().text, QStringLiteral("上次的更新记录已损坏，已另存，更新继续。"));
        const QByteArray log = folder.read(QStringLiteral("cache/updater.log"));
        EXPECT_TRUE(log.contains("it is kept as " + folder.path(QString::fromLatin1(kept[round])).toUtf8()))
            << log.constData();
        EXPECT_TRUE(log.contains("the install journal of an interrupted install is damaged")) << log.constData();
        // The log gives the cause found: the syntax in round 0, the repeated name in round 1.
        EXPECT_TRUE(log.contains(round == 0 ? "not a JSON object" : "the file a is named twice"))
            << log.constData();
    }
}

TEST_F(InterruptedInstall, WhatAKilledUpdaterLeftGoesAtTheNextStart)
{
    // A lock of a process that is gone, one that a kill left unfilled, and
    // the journal writer's temporary files.
    const QByteArray deadOwner =
        QByteArray::number(kFakeMainPid) + "\nupdater\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    // An empty `lock` still makes a file, one without an owner, whereas "-" makes none. Only the
    // last case has a journal, so it alone expects a rollback; the others must not act on the
    // a.bak lying there.
    const struct
    {
        const char *what;
        QByteArray lock; // "-": none
        QStringList temporaries;
        bool journal;
    } cases[] = {
        {"a lock of a dead updater", deadOwner, {}, false},
        {"an unfilled lock", "", {}, false},
        {"a temporary journal", "-", {QStringLiteral(".update-journal.json.Xa81Qz.tmp")}, false},
        {"all of them",
         deadOwner,
         {QStringLiteral(".update-journal.json.Xa81Qz.tmp"), QStringLiteral(".update-journal.json.b0Ffe2.tmp")},
         false},
        {"with a planned journal", deadOwner, {QStringLiteral(".update-journal.json.Xa81Qz.tmp")}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UpdaterFolder folder;
        folder.installed(QStringLiteral("a"), "new a");
        folder.installed(QStringLiteral("a.bak"), "old a");
        // Has the same kind of temporary name but for the file `a`. The clean-up must go by the
        // journal's own name and not by the .tmp ending.
        folder.installed(QStringLiteral(".a.Xa81Qz.tmp"), "not the journal's");
        if (c.lock != "-") {
            ASSERT_TRUE(folder.writeFile(QStringLiteral("update-journal.lock"), c.lock));
            QFile lock(updatejournal::lockPath(folder.root()));
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            // Made a minute old. A lock without an owner can be judged only by its age, and a
            // fresh one might belong to a process that is just filling it.
            ASSERT_TRUE(
                lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        for (const QString &name : c.temporaries)
            ASSERT_TRUE(folder.writeFile(name, "{\"format\":1,\"sta"));
        if (c.journal)
            ASSERT_TRUE(updatejournal::write(folder.root(), {{QStringLiteral("a"), true}}, false));
        // Without a journal nothing says that `a` was part of a cut install, so "new a" stays.
        // With one, the backup goes back into place.
        EXPECT_EQ(updatejournal::recover(folder.root()),
                  c.journal ? updatejournal::Recovery::RolledBack : updatejournal::Recovery::Nothing);
        EXPECT_FALSE(folder.exists(QStringLiteral("update-journal.lock")));
        for (const QString &name : c.temporaries)
            EXPECT_FALSE(folder.exists(name)) << qPrintable(name);
        EXPECT_FALSE(folder.exists(QStringLiteral("update-journal.json")));
        EXPECT_EQ(folder.read(QStringLiteral("a")), c.journal ? "old a" : "new a");
        EXPECT_EQ(folder.read(QStringLiteral(".a.Xa81Qz.tmp")), "not the journal's");
    }
    // A lock a live updater holds keeps its temporaries too.
    UpdaterFolder folder;
    ASSERT_TRUE(folder.writeFile(QStringLiteral(".update-journal.json.Xa81Qz.tmp"), "being written"));
    // This lock has a living owner, the test process itself. Its temporary file may be about to
    // become the journal, so the recovery answers Busy and deletes nothing.
    QLockFile held(updatejournal::lockPath(folder.root()));
    ASSERT_TRUE(held.tryLock(0));
    EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::Busy);
    EXPECT_EQ(folder.read(QStringLiteral(".update-journal.json.Xa81Qz.tmp")), "being written");
}

TEST_F(InterruptedInstall, ALiveUpdaterIsNotInterrupted)
{
    UpdaterFolder folder;
    folder.installed(QStringLiteral("a"), "new a");
    folder.installed(QStringLiteral("a.bak"), "old a");
    ASSERT_TRUE(updatejournal::write(folder.root(), {{QStringLiteral("a"), true}}, false));
    QLockFile held(updatejournal::lockPath(folder.root()));
    // The 0 means no waiting: the lock is free and must be had at once.
    ASSERT_TRUE(held.tryLock(0));
    // Another process holds it (this one's own lock counts as held too).
    EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::Busy);
    EXPECT_EQ(folder.read(QStringLiteral("a")), "new a");
    held.unlock();
    // The same call now succeeds, which shows that the Busy answer before left both the journal
    // and the backup as they were.
    EXPECT_EQ(updatejournal::recover(folder.root()), updatejournal::Recovery::RolledBack);
    EXPECT_EQ(folder.read(QStringLiteral("a")), "old a");
}

TEST_F(InterruptedInstall, InstalledFilesTakeTheModeTheyShould)
{
    // Qt reports the bits of the owner and of the current user separately. Both sets are listed
    // because the result is compared for equality.
    const QFile::Permissions plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                     | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions executable =
        plain | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                         | QFile::WriteUser | QFile::ExeUser;
    // A replaced file passes its mode on, even when a text gives way to a program. A new file is
    // judged by its content: the ELF magic or a leading "#!" makes it executable, while "#not a
    // script" has the # without the ! and stays plain.
    const struct
    {
        const char *name;
        QByteArray content;
        bool existed;
        QFile::Permissions installedMode; // of the replaced file
        QFile::Permissions expected;
    } cases[] = {
        {"replaced-program", kElf, true, ownerOnly, ownerOnly},
        {"replaced-text", "text", true, plain, plain},
        {"replaced-by-program", kElf, true, plain, plain}, // the replaced file's mode wins
        {"new-program", kElf, false, {}, executable},
        {"new-script", "#!/bin/sh\necho hi\n", false, {}, executable},
        {"new-text", "#not a script", false, {}, plain},
        {"new/sub/library.so", kElf + "lib", false, {}, executable},
    };
    UpdaterFolder folder;
    QList<DescribedFile> files;
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        if (c.existed) {
            folder.installed(name, "old");
            QFile::setPermissions(folder.path(name), c.installedMode);
        }
        files.append(folder.newFile(name, c.content));
        // No download has an executable bit, so one found after the install came from the content
        // or from the replaced file.
        QFile::setPermissions(folder.tempPath(name), plain); // as downloaded
    }
    folder.describe(files);
    UpdateJob job;
    job.exePath = folder.exePath();
    // One run handles the seven files together, so replaced and new ones share a single journal.
    UpdateEngine engine(job, folder.settings(), 0, quickOptions());
    ASSERT_EQ(engine.LoadUpdateConfig(), UPDATE_OK);
    ASSERT_EQ(engine.ReplaceInstalledFiles(job.items), UPDATE_OK);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(folder.read(QString::fromLatin1(c.name)), c.content);
        EXPECT_EQ(QFile::permissions(folder.path(QString::fromLatin1(c.name))), c.expected);
    }
    // An install that ran to its end leaves no journal for the next start.
    EXPECT_FALSE(QFileInfo::exists(updatejournal::journalPath(folder.root())));
}

TEST_F(InterruptedInstall, ArchivesAreUnpackedIntoTheInstallFolder)
{
    SkinScope skin(SetupProgram::Updater);
    UpdaterFolder folder;
    folder.installed(QStringLiteral("res/old.txt"), "old");
    folder.installed(QStringLiteral("res/same.txt"), "same");
    const QString archive = folder.tempPath(QStringLiteral("pack.zip"));
    // "res/" is a bare folder entry. No Unix modes are set on these members, so the executable bit
    // checked on bin/tool below has to come from its content.
    ASSERT_TRUE(writeZip(
        archive,
        {{"res/", ""}, {"res/old.txt", "new"}, {"res/same.txt", "same"}, {"bin/tool", kElf}, {"top.txt", "top"}}));
    // The list must give the MD5 of the archive as it lies on disk, so the bytes are read back.
    // The second half of the test uses them again.
    const QByteArray zip = folder.read(QStringLiteral("cache/update_temp/pack.zip"));
    // The archive is chosen because a listed file differs (CRC-32 1 never matches).
    folder.writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"),
                     "<config><file><name>pack.zip</name><md5>" + md5Of(zip)
                         + "</md5><unzip><item crc=\"1\">res\\old.txt</item></unzip></file></config>");
    UpdaterRun run;
    runUpdater(run, folder, folder.settings(), quickOptions(), {});
    EXPECT_EQ(run.result, UPDATE_OK);
    EXPECT_EQ(folder.read(QStringLiteral("res/old.txt")), "new");
    EXPECT_EQ(folder.read(QStringLiteral("res/same.txt")), "same");
    EXPECT_EQ(folder.read(QStringLiteral("bin/tool")), kElf);
    EXPECT_TRUE(QFileInfo(folder.path(QStringLiteral("bin/tool"))).isExecutable());
    EXPECT_EQ(folder.read(QStringLiteral("top.txt")), "top");
    EXPECT_FALSE(folder.exists(QStringLiteral("pack.zip")));
    // The same file that already matches is not moved.
    QStringList moved;
    // Only the file names at the destinations are compared, sorted, so the test does not depend on
    // the order of the moves.
    for (const UpdateMoveRecord &m : run.moves)
        moved << QFileInfo(m.destination).fileName();
    moved.sort();
    EXPECT_EQ(moved, (QStringList{QStringLiteral("old.txt"), QStringLiteral("tool"), QStringLiteral("top.txt")}));

    // An archive whose listed files all match is not installed at all.
    UpdaterFolder unchanged;
    // 0xCBF43926 is the well-known CRC-32 check value of the text "123456789". The listed item
    // therefore matches what is installed, and the whole archive is passed over although its other
    // members are missing here.
    unchanged.installed(QStringLiteral("item.txt"), "123456789");
    unchanged.download(QStringLiteral("pack.zip"), zip);
    unchanged.writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"),
                        "<config><file><name>pack.zip</name><md5>" + md5Of(zip)
                            + "</md5><unzip><item crc=\"0xCBF43926\">item.txt</item></unzip></file></config>");
    UpdateJob job;
    job.exePath = unchanged.exePath();
    UpdateEngine engine(job, unchanged.settings(), 0, quickOptions());
    // Decided while the list is loaded, before any file would be moved.
    EXPECT_EQ(engine.LoadUpdateConfig(), UPDATE_NOTHING_NEW);
}

TEST_F(InterruptedInstall, ArchivesThatReachOutsideAreRefusedWhole)
{
    UpdaterFolder folder;
    QDir().mkpath(folder.scratch() + QStringLiteral("/outside"));
    ASSERT_TRUE(QFile::link(folder.scratch() + QStringLiteral("/outside"), folder.path(QStringLiteral("linked"))));
    // One bad member is enough: "a.txt" in the second case is harmless but is refused along with
    // its neighbour. In "sub/../../evil.txt" the first ".." cancels "sub" and the second one
    // leaves the folder, so looking at the start of a name would not do.
    const struct
    {
        const char *what;
        QList<QPair<QByteArray, QByteArray>> members;
        bool accepted;
    } cases[] = {
        {"plain members", {{"a.txt", "a"}, {"sub/b.txt", "b"}}, true},
        {"dot-dot", {{"a.txt", "a"}, {"../evil.txt", "x"}}, false},
        {"dot-dot inside", {{"sub/../../evil.txt", "x"}}, false},
        {"absolute", {{"/etc/evil", "x"}}, false},
        {"backslashes", {{"..\\evil.txt", "x"}}, false},
        {"through a linked folder", {{"linked/evil.txt", "x"}}, false},
        {"a symbolic link", {{"link", "->/etc/passwd"}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = folder.scratch() + QStringLiteral("/a.zip");
        ASSERT_TRUE(writeZip(archive, c.members));
        // The cases share this path, and the accepted first one leaves the folder behind. The
        // refusals after it thus also show that a refused archive takes an older staging folder
        // away.
        const QString staging = folder.scratch() + QStringLiteral("/staging");
        QStringList names;
        QString error;
        EXPECT_EQ(UnpackArchive(archive, staging, folder.root(), &names, &error), c.accepted) << qPrintable(error);
        // A refusal hands out no names, not even those of members that came before the bad one.
        EXPECT_EQ(names.isEmpty(), !c.accepted);
        EXPECT_EQ(QFileInfo::exists(staging), c.accepted);
        // Where "../evil.txt" would land when counted from the staging folder. The next line looks
        // behind the link instead.
        EXPECT_FALSE(QFileInfo::exists(folder.scratch() + QStringLiteral("/evil.txt")));
        EXPECT_FALSE(QFileInfo::exists(folder.scratch() + QStringLiteral("/outside/evil.txt")));
    }
    QStringList names;
    QString error;
    // Not an archive at all: this fails on opening and must still give a reason.
    folder.download(QStringLiteral("broken.zip"), "not a zip");
    EXPECT_FALSE(UnpackArchive(folder.tempPath(QStringLiteral("broken.zip")),
                               folder.scratch() + QStringLiteral("/s2"), folder.root(), &names, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(InterruptedInstall, ArchivesBeyondTheirBoundsOrDamagedAreRefusedBeforeTheyFillTheDisk)
{
    UpdaterFolder folder;
    const QByteArray content(100, 'z'); // deflates to a few bytes
    // Five members of 100 bytes hold 500 together. The cases set their limits just below, at or
    // above these figures.
    const QList<QPair<QByteArray, QByteArray>> five = {
        {"a.bin", content}, {"b.bin", content}, {"c.bin", content}, {"d.bin", content}, {"e.bin", content}};
    const quint32 gib = quint32(1) << 30;
    // The limits are given as bytes in one member, bytes in total and number of files. With {100,
    // 450, 10} the 500 bytes are too many; with {100, 500, 10} they fit exactly, so a bound may be
    // reached. Members of 1 GiB each pass the default bound for one member, as the case with one
    // byte more shows, and fail on their sum. The declared sizes count, since hardly any data is
    // really there.
    const struct
    {
        const char *what;
        QList<QPair<QByteArray, QByteArray>> members;
        bool stored;
        qint64 declared;    // -1: as written
        QByteArray changed; // a data byte changed after zipping: (from, to)
        ArchiveLimits limits;
        const char *refusal; // null: accepted
    } cases[] = {
        {"five members of 1 GiB each", five, false, gib, "", ArchiveLimits(), "together"},
        {"a member of more than 1 GiB",
         {{"a.bin", content}},
         false,
         gib + 1,
         "",
         ArchiveLimits(),
         "more than one member may hold"},
        {"members of more than the total together", five, false, -1, "", ArchiveLimits{100, 450, 10}, "together"},
        {"members up to the total together", five, false, -1, "", ArchiveLimits{100, 500, 10}, nullptr},
        {"more files than an install holds", five, false, -1, "", ArchiveLimits{100, 500, 4}, "more than 4 files"},
        {"a member shorter than it declares", {{"a.bin", content}}, true, 101, "", ArchiveLimits(), "\"a.bin\""},
        {"a member longer than it declares", {{"a.bin", content}}, false, 99, "", ArchiveLimits(), "more than"},
        {"a stored member changed after zipping",
         {{"a.bin", "the data as zipped"}},
         true,
         -1,
         "zipped",
         ArchiveLimits(),
         "damaged"},
        {"a stored member as zipped", {{"a.bin", "the data as zipped"}}, true, -1, "", ArchiveLimits(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = folder.scratch() + QStringLiteral("/a.zip");
        ASSERT_TRUE(writeZip(archive, c.members, c.stored));
        // A false size is wrong in either direction: declared as 101, the 100 bytes end too soon,
        // and declared as 99 they run over while being unpacked.
        if (c.declared >= 0)
            ASSERT_TRUE(declareSizes(archive, quint32(c.declared)));
        if (!c.changed.isEmpty()) {
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Found because the member is stored uncompressed, so its text stands in the archive
            // as it is.
            const int at = bytes.indexOf(c.changed);
            ASSERT_GE(at, 0);
            // One letter changes and the length stays the same, so the sizes still agree and only
            // the member's CRC-32 can give the damage away.
            bytes[at] = 'Z';
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        const QString staging = folder.scratch() + QStringLiteral("/staging");
        QStringList names;
        QString error;
        const bool accepted = UnpackArchive(archive, staging, folder.root(), &names, &error, c.limits);
        // A null `refusal` means that the archive should be accepted, so the negated pointer is
        // the expected result.
        EXPECT_EQ(accepted, !c.refusal) << qPrintable(error);
        if (c.refusal) {
            // Looks for the words of the particular reason. Without this a case could pass because
            // the archive was refused for something else.
            EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << qPrintable(error);
            EXPECT_TRUE(names.isEmpty());
        } else {
            EXPECT_EQ(names.size(), c.members.size());
            for (const auto &m : c.members) {
                QFile unpacked(staging + QLatin1Char('/') + QString::fromUtf8(m.first));
                EXPECT_TRUE(unpacked.open(QIODevice::ReadOnly));
                // For an accepted archive the content is compared as well, so a short or altered
                // file would not pass.
                EXPECT_EQ(unpacked.readAll(), m.second);
            }
        }
        // As the path is shared by the cases, this also shows that a refusal clears what an
        // accepted archive left there before it.
        EXPECT_EQ(QFileInfo::exists(staging), accepted);
    }
}
