// The one atomic-write helper and the writers built on it, on a full disk
// (a small tmpfs when the test runs as root) and with injected write faults:
// a failed write never replaces a good file and leaves nothing beside it.
#include "core/AtomicFile.h"
#include "core/CsvWriter.h"
#include "core/SystemUtils.h"
#include "platform/base/atomicfile.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/TempInstallDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const int kGoodSize = 40000;

QByteArray goodContent()
{
    QByteArray bytes(kGoodSize, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The good file is whole; a failure message gives the size found instead of
// forty thousand bytes.
::testing::AssertionResult holdsGoodContent(const QString &path)
{
    const QByteArray found = readAll(path);
    if (found == goodContent())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the good file now holds " << found.size() << " bytes";
}

// Every entry of the folder but `keep`, hidden ones included.
QStringList othersIn(const QString &folder, const QStringList &keep)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &k : keep)
        names.removeAll(k);
    return names;
}

// The public writers, each asked to put `data` at `path`.
struct Writer
{
    const char *name;
    std::function<bool(const QString &path, const QByteArray &data)> write;
};

const Writer kWriters[] = {
    {"writeFileAtomically",
     [](const QString &path, const QByteArray &data) { return writeFileAtomically(path, data); }},
    {"AtomicFile in blocks",
     [](const QString &path, const QByteArray &data) {
         AtomicFile file(path);
         if (!file.open(QIODevice::WriteOnly))
             return false;
         for (int at = 0; at < data.size(); at += 1000)
             file.write(data.mid(at, 1000));
         return file.commit();
     }},
    {"SystemUtils writeFile", [](const QString &path, const QByteArray &data) { return writeFile(path, data); }},
    {"CsvWriter",
     [](const QString &path, const QByteArray &data) {
         CsvWriter csv(path);
         if (!csv.open())
             return false;
         csv.writeRow({QString::fromLatin1(data)});
         return csv.close();
     }},
};

class FaultScope
{
public:
    FaultScope(platform::WriteFault fault, qint64 after) { platform::setWriteFaultForTesting(fault, after); }
    ~FaultScope() { platform::setWriteFaultForTesting(platform::WriteFault::None); }
};

} // namespace

TEST(AtomicFile, WritesReplaceWholeAndKeepModeAndLinks)
{
    testsupport::TempInstallDir dir;
    const QString folder = dir.scratchPath();
    const QString path = folder + QStringLiteral("/out.bin");

    // New file, then a shorter replacement, then empty content.
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "first version, longer", &error)) << qPrintable(error);
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    ASSERT_TRUE(writeFileAtomically(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // The permission bits of the file it replaces stay.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(writeFileAtomically(path, "#!/bin/sh\n"));
    const QFile::Permissions perms = QFileInfo(path).permissions();
    EXPECT_TRUE(perms.testFlag(QFile::ExeOwner));
    EXPECT_EQ(perms
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                     | QFile::ExeOther),
              QFile::Permissions());

    // A link to a file is written through; the link stays a link.
    const QString link = folder + QStringLiteral("/link.bin");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));

    // The streaming form refuses reading modes and writes nothing before commit().
    AtomicFile reader(path);
    EXPECT_FALSE(reader.open(QIODevice::ReadWrite));
    EXPECT_FALSE(reader.open(QIODevice::WriteOnly | QIODevice::Append));
    {
        AtomicFile dropped(path);
        ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
        EXPECT_EQ(dropped.write("never seen"), 10);
    }
    AtomicFile cancelled(path);
    ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
    cancelled.write("never seen either");
    cancelled.cancelWriting();
    EXPECT_FALSE(cancelled.commit());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));

    // Nothing is created where it cannot be: a missing folder, a folder, no name.
    EXPECT_FALSE(writeFileAtomically(folder + QStringLiteral("/missing/out.bin"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file"))) << qPrintable(error);
    EXPECT_FALSE(writeFileAtomically(folder, "x"));
    EXPECT_FALSE(writeFileAtomically(QString(), "x"));
    EXPECT_EQ(othersIn(folder, {"out.bin", "link.bin"}), QStringList());
}

TEST(AtomicFile, InjectedShortAndLostWritesNeverReplaceTheTarget)
{
    const struct
    {
        const char *name;
        platform::WriteFault fault;
        qint64 after;
    } faults[] = {
        {"disk full at once", platform::WriteFault::DiskFull, 0},
        {"short write, then disk full", platform::WriteFault::DiskFull, 100},
        {"bytes lost after the first block", platform::WriteFault::LostWrite, 1000},
        {"one byte lost at the end", platform::WriteFault::LostWrite, 8191},
    };
    testsupport::TempInstallDir dir;
    const QString folder = dir.scratchPath();
    const QString target = folder + QStringLiteral("/target.bin");
    const QByteArray update(8192, 'n');
    for (const auto &f : faults) {
        SCOPED_TRACE(testing::Message() << "case " << &f - faults);
        for (const Writer &w : kWriters) {
            SCOPED_TRACE(w.name);
            ASSERT_TRUE(writeFileAtomically(target, goodContent()));
            {
                FaultScope scope(f.fault, f.after);
                EXPECT_FALSE(w.write(target, update)) << f.name << " / " << w.name;
            }
            EXPECT_TRUE(holdsGoodContent(target)) << f.name << " / " << w.name;
            EXPECT_EQ(othersIn(folder, {"target.bin"}), QStringList()) << f.name << " / " << w.name;
        }
    }
    // The error names the reason.
    FaultScope scope(platform::WriteFault::LostWrite, 10);
    QString error;
    EXPECT_FALSE(writeFileAtomically(target, update, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("10 of 8192 bytes"))) << qPrintable(error);
}

TEST(AtomicFile, AFullFileSystemKeepsTheGoodFile)
{
    testsupport::ScratchMount disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << qPrintable(disk.skipReason());
    const QString target = disk.path() + QStringLiteral("/target.bin");
    ASSERT_TRUE(writeFileAtomically(target, goodContent()));
    ASSERT_TRUE(disk.fill());

    // Sizes on both sides of what used to pass for written on a full disk.
    for (const int size : {1, 8192, 16383, 20000}) {
        for (const Writer &w : kWriters) {
            EXPECT_FALSE(w.write(target, QByteArray(size, 'n'))) << size << " / " << w.name;
            EXPECT_TRUE(holdsGoodContent(target)) << size << " / " << w.name;
            EXPECT_EQ(othersIn(disk.path(), {"target.bin", "filler"}), QStringList()) << size << " / " << w.name;
        }
    }
    QString error;
    EXPECT_FALSE(writeFileAtomically(target, "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No space left"))) << qPrintable(error);

    // Once there is room again, the write goes through.
    ASSERT_TRUE(QFile::remove(disk.path() + QStringLiteral("/filler")));
    EXPECT_TRUE(writeFileAtomically(target, "fits now"));
    EXPECT_EQ(readAll(target), QByteArray("fits now"));
}

TEST(AtomicFile, TemporaryFilesLeftByAnEndedWriterGoWithTheNextSave)
{
    testsupport::TempInstallDir dir;
    const QString folder = dir.scratchPath();
    const QString target = folder + QStringLiteral("/index.dat");
    ASSERT_TRUE(writeFileAtomically(target, "old"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
    const auto leave = [&folder](const QString &name, const QDateTime &time) {
        QFile f(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.flush();
        EXPECT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // A writer of the same target that still runs: its file is locked.
    leave(QStringLiteral(".index.dat.77aa01.tmp"), old);
    const int held =
        ::open(QFile::encodeName(folder + QStringLiteral("/.index.dat.77aa01.tmp")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const struct
    {
        const char *name;
        bool old;
        bool removed;
    } cases[] = {
        {".index.dat.3fa9c2d1.tmp", true, true}, // left by a write that was killed
        {".index.dat.0.tmp", true, true},
        {".index.dat.5b5b5b5b.tmp", false, false}, // just made: its writer may not hold the lock yet
        {".index.dat.notahex.tmp", true, false},   // not our naming
        {".index.dat.123456789.tmp", true, false}, // more digits than we write
        {".other.dat.3fa9c2d1.tmp", true, false},  // another target's
        {"index.dat.3fa9c2d1.tmp", true, false},   // not hidden
    };
    for (const auto &c : cases)
        leave(QLatin1String(c.name), c.old ? old : QDateTime::currentDateTime());

    ASSERT_TRUE(writeFileAtomically(target, "new"));
    EXPECT_EQ(readAll(target), QByteArray("new"));
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/.index.dat.77aa01.tmp")))
        << "a live writer's file stays";
    ::close(held);

    // Its writer gone, the next save takes it too.
    ASSERT_TRUE(writeFileAtomically(target, "newer"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.index.dat.77aa01.tmp")));
}
