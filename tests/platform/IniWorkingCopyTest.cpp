/*
 * Drives INI files, and the registry hive kept in one, through failing writes and reads, and
 * compares the bytes on disk before and after. The faults are switches that stay on until they are
 * turned off again, so each test turns one on around the step it examines and off before it goes
 * on. A working copy is used in a fixed order: construct it on the real path, open QSettings on
 * its copyPath(), change values there, then hand those settings to store(). The folder tests rely
 * on a process id being part of the working folder's name.
 */
#include "platform/base/iniworkingcopy.h"
#include "platform/base/atomicfile.h"
#include "platform/base/registry.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using platform::IniWorkingCopy;
using platform::Registry;
using platform::RegistryHive;
using platform::WriteFault;

namespace {

// Levels are separated by backslashes, so appending "\\Sub" names a child key, and removing
// "Software" takes this key and its children along.
const QString kKey = QStringLiteral("Software\\Norvo");

// An unopenable file and an empty one both give an empty array, so a caller that compares two
// results must first know that the file has content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mask keeps the permission bits and drops the file type. A failed stat gives -1, which equals
// no mode.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

// Every change of a hive met by a full disk or by writes that never reach
// the file: the call fails, the hive keeps its bytes, nothing is left beside
// it, and the same change succeeds once the disk is back.
TEST(IniWorkingCopy, AFailedRegistryChangeKeepsTheHiveAsItWas)
{
    testsupport::TempInstallDir dir;
    struct Change
    {
        const char *name;
        std::function<bool()> apply;
    };
    // Each change has something to do in a freshly prepared hive: "Version" is not there yet,
    // while "AppPath" and "Sub" are. Otherwise the retry could succeed and still leave the bytes
    // equal.
    const QList<Change> changes = {
        {"set a value", [] { return Registry::setValue(RegistryHive::CurrentUser, kKey, "Version", "2.0"); }},
        {"remove a value", [] { return Registry::removeValue(RegistryHive::CurrentUser, kKey, "AppPath"); }},
        {"remove a key", [] { return Registry::removeKey(RegistryHive::CurrentUser, kKey + "\\Sub"); }},
    };
    // Three changes against four faults make twelve rounds.
    const QList<QPair<WriteFault, qint64>> faults = {{WriteFault::DiskFull, 0},
                                                     {WriteFault::DiskFull, 16},
                                                     {WriteFault::LostWrite, 0},
                                                     {WriteFault::LostWrite, 16}};
    for (const Change &change : changes) {
        for (const auto &fault : faults) {
            SCOPED_TRACE(change.name);
            // Prepared anew in each round, because the end of the round before removed the whole
            // tree.
            ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, kKey, "AppPath", "/opt/norvo"));
            ASSERT_TRUE(Registry::setValue(RegistryHive::CurrentUser, kKey + "\\Sub", "x", 1));
            const QString hive = Registry::rootPath() + QStringLiteral("/HKCU.ini");
            const QByteArray before = fileBytes(hive);
            // Two failed reads would compare equal below and hide a lost hive.
            ASSERT_FALSE(before.isEmpty());

            platform::setWriteFaultForTesting(fault.first, fault.second);
            // The result is kept and checked later, so that the fault is off again before anything
            // else touches the disk.
            const bool ok = change.apply();
            platform::setWriteFaultForTesting(WriteFault::None);
            EXPECT_FALSE(ok);
            EXPECT_EQ(fileBytes(hive), before);
            // Without QDir::Hidden a leftover temporary file with a leading dot would go
            // unnoticed.
            EXPECT_EQ(QDir(Registry::rootPath()).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("HKCU.ini")});
            // The same call with the fault gone shows that the failure left nothing behind that
            // blocks a later write.
            EXPECT_TRUE(change.apply());
            EXPECT_NE(fileBytes(hive), before);
            ASSERT_TRUE(Registry::removeKey(RegistryHive::CurrentUser, QStringLiteral("Software")));
        }
    }
    // "Version" was stored by the retries of the first change and removed with the tree each time,
    // so the default comes back.
    EXPECT_EQ(Registry::stringValue(RegistryHive::CurrentUser, kKey, "Version", "none"), QStringLiteral("none"));
}

// A change that could not be stored stays in the object and goes out with
// the next store, merged with what another writer put into the file
// meanwhile; the working copy is private and goes with its object.
TEST(IniWorkingCopy, AnUnstoredChangeIsKeptAndMergedWithOtherWriters)
{
    testsupport::TempInstallDir dir;
    const QString path = dir.filePath(QStringLiteral("config/test.ini"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("config/test.ini"), "[A]\nkept=1\nchanged=1\n"));
    // Declared outside the block, as the path is needed once the copy is gone.
    QString copyPath;
    {
        // The copy is declared before the QSettings object and so destroyed after it. QSettings
        // writes pending changes in its destructor, which must happen while the private file still
        // exists.
        IniWorkingCopy copy(path);
        copyPath = copy.copyPath();
        EXPECT_EQ(modeOf(copyPath), 0600);
        EXPECT_EQ(modeOf(QFileInfo(copyPath).path()), 0700);
        QSettings s(copy.copyPath(), QSettings::IniFormat);
        EXPECT_EQ(s.value("A/kept").toInt(), 1);
        s.setValue("A/changed", 2);

        platform::setWriteFaultForTesting(WriteFault::LostWrite, 0);
        QString error;
        EXPECT_FALSE(copy.store(s, &error));
        platform::setWriteFaultForTesting(WriteFault::None);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // The failed store touched neither side: the file still says 1 and the settings in memory
        // still say 2.
        EXPECT_EQ(fileBytes(path), QByteArray("[A]\nkept=1\nchanged=1\n"));
        EXPECT_EQ(s.value("A/changed").toInt(), 2);

        // Another program writes the file in the meantime.
        ASSERT_TRUE(platform::writeFileAtomically(path, "[A]\nkept=1\nchanged=1\n[B]\nother=3\n"));
        // The merge takes changed=2 from memory and other=3 from the file, while kept=1 is the
        // same in both. Writing the memory alone would lose section B; keeping the file alone
        // would lose the 2.
        EXPECT_TRUE(copy.store(s, &error)) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(copyPath));
    const QSettings after(dir.filePath(QStringLiteral("config/test.ini")), QSettings::IniFormat);
    EXPECT_EQ(after.value("A/kept").toInt(), 1);
    EXPECT_EQ(after.value("A/changed").toInt(), 2);
    EXPECT_EQ(after.value("B/other").toInt(), 3);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("test.ini")});
}

// The working-copy folder a crashed process left is cleared by the next one;
// folders of running processes stay.
TEST(IniWorkingCopy, FoldersOfEndedProcessesAreCleared)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A null result means the variable was not set, which differs from set but empty; the end of
    // the test restores either state.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // The child leaves through _exit, so no exit handlers or static destructors of the test
    // program run twice. Waiting for it matters too: an unreaped child keeps its process id and
    // would still look alive.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const QString ended = QStringLiteral("norvo-ini-%1-AbCdEf").arg(child);
    // The parent process is surely running and is not this process, whose own folder is checked
    // separately.
    const QString running = QStringLiteral("norvo-ini-%1-AbCdEf").arg(::getppid());
    for (const QString &name : {ended, running}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir(temp.path()).mkdir(name));
        // A file inside makes the folder non-empty, so a plain rmdir would not clear it.
        ASSERT_TRUE(QFile(temp.filePath(name + QStringLiteral("/1.ini"))).open(QIODevice::WriteOnly));
    }
    {
        // Constructing a copy is what triggers the clearing; its source file need not exist.
        IniWorkingCopy copy(temp.filePath(QStringLiteral("some.ini")));
        EXPECT_TRUE(copy.copyPath().startsWith(temp.path() + QStringLiteral("/norvo-ini-%1-").arg(::getpid())));
        EXPECT_FALSE(QFileInfo::exists(temp.filePath(ended)));
        EXPECT_TRUE(QFileInfo::exists(temp.filePath(running)));
    }
    // The copy's own folder went with it, so the parent's is the only one left.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{running});
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

// A settings file that exists but cannot be read is never replaced by the
// few keys a program holds in memory: the store fails and the file stays.
TEST(IniWorkingCopy, AFileThatCannotBeReadIsNeverOverwritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray original = "[Generals]\nTitle=mine\nCardRadius=7\n[Shortcut]\nQuickOpen=Ctrl+F\n";
    // Turns the fault off even when an ASSERT leaves the test early. Held by a unique_ptr, it can
    // also be ended midway.
    struct FaultScope
    {
        FaultScope() { platform::setSourceReadFaultForTesting(true); }
        ~FaultScope() { platform::setSourceReadFaultForTesting(false); }
    };
    // Both rounds construct the copy while the source is unreadable. They differ in whether the
    // fault is lifted before the store or lasts through it.
    for (const bool faultAtStore : {false, true}) {
        SCOPED_TRACE(faultAtStore ? "unreadable when stored" : "unreadable from the start");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(original);
        }
        auto fault = std::make_unique<FaultScope>();
        IniWorkingCopy copy(path);
        EXPECT_FALSE(copy.isSourceReadable());
        QSettings settings(copy.copyPath(), QSettings::IniFormat);
        // The copy started without the file's keys, so writing it out unmerged would drop
        // CardRadius and QuickOpen.
        settings.setValue(QStringLiteral("Generals/Title"), QStringLiteral("only this"));
        if (!faultAtStore)
            fault.reset();
        QString error;
        if (faultAtStore)
            EXPECT_FALSE(copy.store(settings, &error));
        else
            copy.store(settings, &error); // readable again: a merge with the file is fine
        // Does nothing in the round that already lifted the fault.
        fault.reset();
        if (faultAtStore) {
            EXPECT_TRUE(error.contains(QLatin1String("cannot be read"))) << qPrintable(error);
            EXPECT_EQ(fileBytes(path), original);
        } else {
            const QByteArray now = fileBytes(path);
            EXPECT_TRUE(now.contains("QuickOpen=Ctrl+F")) << now.constData();
            EXPECT_TRUE(now.contains("CardRadius=7")) << now.constData();
        }
    }
}
