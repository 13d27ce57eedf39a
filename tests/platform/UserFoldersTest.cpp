// The folder helper: the suite's folders in both layouts, the XDG base and
// user folders, and the one-time move of an older version's files out of
// the install folder.
#include "platform/base/userfolders.h"

#include "platform/base/atomicfile.h"
#include "platform/base/registry.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::BaseFolder;
using platform::SuiteFolder;
using platform::UserFolder;

namespace {

// Sets (or, with a null value, unsets) environment variables for one test
// and restores them afterwards.
class ScopedEnvironment
{
public:
    // Walks the saved values backwards because a name may be set more than once. If
    // XDG_CONFIG_HOME was /x before the test, SetUp saves /x and the test's own set() saves
    // "unset"; going back, the variable is unset first and then gets /x again. Going forwards it
    // would end up unset.
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    void set(const char *name, const QString &value)
    {
        // Saves the value before changing it. A variable that was not set is stored as a null
        // array, which the destructor turns back into an unset one.
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private:
    // One entry for each call of set(), in call order, not one for each name; the destructor
    // relies on that order.
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// Gives each test a temporary tree with its own home folder and an environment without the user's
// XDG settings. Tests change single variables through m_env, and the platform functions are
// expected to see the change at their next call.
class UserFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with paths below
        // a folder that was not made.
        ASSERT_TRUE(m_dir.isValid());
        m_home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        m_env.set("HOME", m_home);
        // Clears what the machine running the tests may have set. Without NORVO_INSTALL_DIR the
        // per-user layout applies, and without the XDG variables the defaults below m_home do, so
        // a test sets only what it is about.
        for (const char *name : {"NORVO_INSTALL_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            m_env.set(name, QString());
    }

    // Only joins the names: nothing is created, and a trailing slash stays, which the one-folder
    // test uses.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Creates missing parent folders and replaces an existing file. False means that the file
    // could not be opened or took fewer bytes than given, so callers assert on the result.
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // A file that cannot be opened reads as "<missing>", so a comparison tells an absent file from
    // an empty one and shows the reason in the failure message.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Declared before m_env and so destroyed after it: the environment is restored first, then the
    // tree is removed.
    QTemporaryDir m_dir;
    QString m_home;
    ScopedEnvironment m_env;
};

// Gives each XDG variable another form, absolute, with a trailing slash, relative and empty, to
// show which values count and which fall back to the default below the home folder.
TEST_F(UserFoldersTest, SuiteFoldersPerUser)
{
    m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("cfg")));
    m_env.set("XDG_CACHE_HOME", path(QStringLiteral("cch")) + QStringLiteral("/")); // cleaned
    m_env.set("XDG_DATA_HOME", QStringLiteral("relative/data"));                    // ignored
    m_env.set("XDG_STATE_HOME", QString::fromLatin1(""));                           // ignored
    // Apps and Partitions lie below Data and so follow XDG_DATA_HOME. As its value here is
    // relative, all three end up under .local/share in the home folder.
    const struct
    {
        SuiteFolder kind;
        QString expected;
    } cases[] = {
        {SuiteFolder::Config, path(QStringLiteral("cfg/norvo"))},
        {SuiteFolder::Cache, path(QStringLiteral("cch/norvo"))},
        {SuiteFolder::Data, m_home + QStringLiteral("/.local/share/norvo")},
        {SuiteFolder::Apps, m_home + QStringLiteral("/.local/share/norvo/apps")},
        {SuiteFolder::State, m_home + QStringLiteral("/.local/state/norvo")},
        {SuiteFolder::Partitions, m_home + QStringLiteral("/.local/share/norvo/desktopmgr")},
    };
    EXPECT_FALSE(platform::isSingleFolderLayout());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(platform::suiteFolder(c.kind), c.expected);
        // The path is cleaned by its text alone: a/../b.ini becomes b.ini directly in the suite
        // folder, although no folder "a" exists.
        EXPECT_EQ(platform::suitePath(c.kind, QStringLiteral("a/../b.ini")),
                  c.expected + QStringLiteral("/b.ini"));
        EXPECT_FALSE(QFileInfo::exists(c.expected)); // asking creates nothing
    }
    // Unlike suiteFolder(), this call makes the folder, with its missing parents, and returns its
    // path.
    EXPECT_EQ(platform::ensureSuiteFolder(SuiteFolder::State, QStringLiteral("DumpFile")),
              m_home + QStringLiteral("/.local/state/norvo/DumpFile"));
    EXPECT_TRUE(QFileInfo(m_home + QStringLiteral("/.local/state/norvo/DumpFile")).isDir());
    EXPECT_EQ(platform::baseFolder(BaseFolder::ConfigHome), path(QStringLiteral("cfg")));
}

// Setting NORVO_INSTALL_DIR switches the layout: the suite's folders move below that folder even
// though XDG_CONFIG_HOME is set as well.
TEST_F(UserFoldersTest, OneFolderForEverything)
{
    m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("cfg")));
    // The trailing slash must be gone from what installFolder() returns, or paths joined to it
    // would hold two.
    m_env.set("NORVO_INSTALL_DIR", path(QStringLiteral("portable/")));
    EXPECT_TRUE(platform::isSingleFolderLayout());
    EXPECT_EQ(platform::installFolder(), path(QStringLiteral("portable")));
    EXPECT_EQ(platform::installPath(QStringLiteral("norvoSearch")), path(QStringLiteral("portable/norvoSearch")));
    // Cache and State share one folder in this layout, and Partitions lies below cache, where the
    // per-user layout has it below data.
    const struct
    {
        SuiteFolder kind;
        const char *sub;
    } cases[] = {{SuiteFolder::Config, "config"}, {SuiteFolder::Cache, "cache"},
                 {SuiteFolder::Data, "data"},     {SuiteFolder::Apps, "apps"},
                 {SuiteFolder::State, "cache"},   {SuiteFolder::Partitions, "cache/desktopmgr"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sub);
        EXPECT_EQ(platform::suiteFolder(c.kind), path(QStringLiteral("portable/")) + QLatin1String(c.sub));
    }
    // The XDG base folders stay the user's.
    EXPECT_EQ(platform::baseFolder(BaseFolder::ConfigHome), path(QStringLiteral("cfg")));
    // Nothing moves in this layout.
    EXPECT_FALSE(platform::moveOldInstallFiles().attempted);
}

TEST_F(UserFoldersTest, UserFoldersFromUserDirs)
{
    m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("cfg")));
    // One line for each rule of the parser. Once C++ has resolved its escapes, the videos line
    // holds a backslash before each inner quote, and the parser has to remove those backslashes.
    // The Pictures folder is assigned twice on purpose.
    ASSERT_TRUE(write(path(QStringLiteral("cfg/user-dirs.dirs")), "# written by xdg-user-dirs-update\n"
                                                                  "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                                                                  "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                                                                  "XDG_DOWNLOAD_DIR=$HOME/unquoted\n"
                                                                  "XDG_MUSIC_DIR=\"relative/music\"\n"
                                                                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                                  "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"
                                                                  "XDG_VIDEOS_DIR=\"$HOME/with \\\"quote\\\"\"\n"
                                                                  "XDG_TEMPLATES_DIR=\"$HOME/\"\n"));
    // A value that is not understood costs only its own line: Download and Music fall back to
    // their defaults while the lines around them still count. Templates loses the slash after
    // $HOME and becomes the home folder itself.
    const struct
    {
        UserFolder kind;
        QString expected;
        const char *why;
    } cases[] = {
        {UserFolder::Desktop, m_home + QStringLiteral("/桌面"), "$HOME form"},
        {UserFolder::Documents, QStringLiteral("/srv/docs"), "absolute form"},
        {UserFolder::Download, m_home + QStringLiteral("/Downloads"), "unquoted value: default"},
        {UserFolder::Music, m_home + QStringLiteral("/Music"), "relative value: default"},
        {UserFolder::Pictures, m_home + QStringLiteral("/Fotos"), "the last assignment wins"},
        {UserFolder::Videos, m_home + QStringLiteral("/with \"quote\""), "escaped quotes"},
        {UserFolder::Templates, m_home, "disabled: the home folder itself"},
        {UserFolder::PublicShare, m_home + QStringLiteral("/Public"), "missing line: default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(platform::userFolder(c.kind), c.expected);
    }
    // The same process asks again after the file is gone. The answer changes from the folder named
    // in the file to the default, so an earlier result must not be kept.
    QFile::remove(path(QStringLiteral("cfg/user-dirs.dirs")));
    EXPECT_EQ(platform::userFolder(UserFolder::Desktop), m_home + QStringLiteral("/Desktop"));
}

TEST_F(UserFoldersTest, SearchListsDropRelativeAndRepeatedEntries)
{
    m_env.set("XDG_DATA_HOME", path(QStringLiteral("data")));
    // Five entries, of which two stay: /usr/share is kept, rel/share is relative, the next is
    // empty, /usr/share/ repeats the first once its slash is dropped, and /opt/share is kept. The
    // user's data folder comes before them in the result.
    m_env.set("XDG_DATA_DIRS", QStringLiteral("/usr/share:rel/share::/usr/share/:/opt/share"));
    EXPECT_EQ(platform::dataFolders(), (QStringList{path(QStringLiteral("data")), QStringLiteral("/usr/share"),
                                                    QStringLiteral("/opt/share")}));
    // With both config variables unset, the list consists of the two defaults, the user's folder
    // first.
    EXPECT_EQ(platform::configFolders(),
              (QStringList{m_home + QStringLiteral("/.config"), QStringLiteral("/etc/xdg")}));
}

// The answer has to come from the mode bits and not from an access check, which would tell root
// that the read-only folder is writable. The bits change between the calls while the path stays
// the same, so they are read each time.
TEST_F(UserFoldersTest, UpdatableByThePermissionBitsOfTheInstallFolder)
{
    const QString install = path(QStringLiteral("install"));
    QDir().mkpath(install);
    m_env.set("NORVO_INSTALL_DIR", install);
    const struct
    {
        QFile::Permissions permissions;
        bool updatable;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true},
        // As a package leaves it; root, who may write anyway, gets the same answer.
        {QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther, false},
    };
    for (const auto &c : cases) {
        // Prints Qt's flag value as a decimal number, not the octal mode: the first case, 0x7000,
        // shows as 28672.
        SCOPED_TRACE(int(c.permissions));
        ASSERT_TRUE(QFile::setPermissions(install, c.permissions));
        EXPECT_EQ(platform::installFolderUpdatable(), c.updatable);
    }
    QFile::setPermissions(install, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A folder that does not exist has no bits to read and counts as not updatable, instead of as
    // one that could be created.
    m_env.set("NORVO_INSTALL_DIR", path(QStringLiteral("missing")));
    EXPECT_FALSE(platform::installFolderUpdatable());
    // The package manager's part of the tree, whoever may write it.
    EXPECT_FALSE(platform::programFolderUpdatable(QStringLiteral("/usr/lib")));
}

// PackageManaged is decided by the path and the other two answers by the folder itself. That is
// why /usr/lib/norvo gets its answer without existing, while a missing folder elsewhere is
// NotWritable.
TEST_F(UserFoldersTest, APackagedFolderIsToldApartFromOneTheUserCannotWrite)
{
    using Access = platform::ProgramFolderAccess;
    const QString writable = path(QStringLiteral("prefix/lib/norvo"));
    const QString readOnly = path(QStringLiteral("read-only/lib/norvo"));
    QDir().mkpath(writable);
    QDir().mkpath(readOnly);
    ASSERT_TRUE(
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Paths are cleaned before they are compared, so /usr/lib/../lib/norvo counts as
    // /usr/lib/norvo. /usr/local is exempt from the rule for /usr, but only as a whole path
    // component: /usr/localised merely starts with the same letters and stays PackageManaged.
    const struct
    {
        QString folder;
        Access access;
    } cases[] = {
        {writable, Access::Updatable},
        {readOnly, Access::NotWritable},
        {path(QStringLiteral("missing")), Access::NotWritable},
        {QStringLiteral("/usr/lib/norvo"), Access::PackageManaged}, // also before it is unpacked
        {QStringLiteral("/usr/lib"), Access::PackageManaged},
        {QStringLiteral("/usr/lib/../lib/norvo"), Access::PackageManaged},
        {QStringLiteral("/usr/local/no-such-norvo"), Access::NotWritable},
        {QStringLiteral("/usr/localised/norvo"), Access::PackageManaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(platform::programFolderAccess(c.folder), c.access);
        // The yes-or-no form must agree with the detailed one: both NotWritable and PackageManaged
        // mean false.
        EXPECT_EQ(platform::programFolderUpdatable(c.folder), c.access == Access::Updatable);
    }
    // The install folder's variant has to give the same answer for the folder the variable names.
    m_env.set("NORVO_INSTALL_DIR", readOnly);
    EXPECT_EQ(platform::installFolderAccess(), Access::NotWritable);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Sets up an old install folder and, apart from it, the four XDG homes below u/. NORVO_INSTALL_DIR
// stays unset and the tests pass m_install as an argument; setting the variable would choose the
// one-folder layout, in which nothing moves.
class OldFilesMoveTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it creates the home folder and clears the XDG variables, which would
        // undo the values set below if it came later.
        UserFoldersTest::SetUp();
        m_install = path(QStringLiteral("install"));
        QDir().mkpath(m_install);
        m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("u/config")));
        m_env.set("XDG_CACHE_HOME", path(QStringLiteral("u/cache")));
        m_env.set("XDG_DATA_HOME", path(QStringLiteral("u/data")));
        m_env.set("XDG_STATE_HOME", path(QStringLiteral("u/state")));
    }
    // The path a file has in the old install tree; suitePath() gives the place it should move to.
    QString old(const QString &relative) const { return m_install + QLatin1Char('/') + relative; }

    QString m_install;
};

TEST_F(OldFilesMoveTest, EveryFileReachesItsFolderOnce)
{
    // The old cache folder is split up: desktopmgr goes to Partitions, the log and the dumps go to
    // State, and only the rest, such as userhead.png, stays a cache file. The other three folders
    // map one to one.
    const struct
    {
        const char *old;
        SuiteFolder kind;
        const char *relative;
    } files[] = {
        {"config/settings.ini", SuiteFolder::Config, "settings.ini"},
        {"config/user.ini", SuiteFolder::Config, "user.ini"},
        {"cache/desktopmgr/desktop_app.ini", SuiteFolder::Partitions, "desktop_app.ini"},
        {"cache/userhead.png", SuiteFolder::Cache, "userhead.png"},
        {"cache/updater.log", SuiteFolder::State, "updater.log"},
        {"cache/DumpFile/20260101-101010.dmp", SuiteFolder::State, "DumpFile/20260101-101010.dmp"},
        {"data/searchIndex.db", SuiteFolder::Data, "searchIndex.db"},
        {"apps/clock/clock", SuiteFolder::Apps, "clock/clock"},
    };
    for (const auto &f : files)
        ASSERT_TRUE(write(old(QLatin1String(f.old)), QByteArray("content of ") + f.old));
    // A big file goes over in several blocks.
    const QByteArray big(3 * 1024 * 1024 + 17, 'i');
    // Replaces the short searchIndex.db written by the loop. Its 3 * 1048576 + 17 = 3145745 bytes
    // end in a partial block, so a copy that drops or pads the tail is noticed.
    ASSERT_TRUE(write(old(QStringLiteral("data/searchIndex.db")), big));
    // A moved program must still start, so the executable bit has to come along; it is checked
    // after the move.
    ASSERT_TRUE(QFile::setPermissions(old(QStringLiteral("apps/clock/clock")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        QFile::setPermissions(old(QStringLiteral("config/user.ini")), QFile::ReadOwner | QFile::WriteOwner));
    // The program itself stays.
    ASSERT_TRUE(write(old(QStringLiteral("norvo")), "program"));

    const platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    // The eight files of the table. Neither the folders nor the program file beside them are
    // counted.
    EXPECT_EQ(result.moved, int(std::size(files)));
    EXPECT_EQ(result.kept, 0);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    for (const auto &f : files) {
        SCOPED_TRACE(f.old);
        const QString target = platform::suitePath(f.kind, QLatin1String(f.relative));
        // The index is the only entry of kind Data, so the kind alone tells which content to
        // expect.
        EXPECT_EQ(read(target), QByteArray(f.kind == SuiteFolder::Data ? big : QByteArray("content of ") + f.old));
        EXPECT_FALSE(QFileInfo::exists(old(QLatin1String(f.old))));
    }
    EXPECT_TRUE(QFileInfo(platform::suitePath(SuiteFolder::Apps, QStringLiteral("clock/clock"))).isExecutable());
    // The mask leaves just the read bits of group and others. None may appear, since the old file
    // was its owner's alone.
    EXPECT_EQ(QFileInfo(platform::suitePath(SuiteFolder::Config, QStringLiteral("user.ini"))).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    // The emptied folders have to go as well, not only the files in them.
    for (const char *sub : {"config", "cache", "data", "apps"})
        EXPECT_FALSE(QFileInfo::exists(old(QLatin1String(sub)))) << sub;
    EXPECT_EQ(read(old(QStringLiteral("norvo"))), QByteArray("program"));

    // Once: a folder that appears again later is left alone.
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), "written by an older version again"));
    // Asking again after a complete move does nothing, although config/ exists once more. The copy
    // in the user's folder keeps the text that was moved first.
    EXPECT_FALSE(platform::moveOldInstallFiles(m_install).attempted);
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini"))),
              QByteArray("content of config/settings.ini"));
}

TEST_F(OldFilesMoveTest, TheCardListNamesThePartitionFilesWhereTheyAreNow)
{
    const QByteArray oldCards = QFile::encodeName(old(QStringLiteral("cache/desktopmgr/")));
    // Two entries name files in the old partition folder and DataPath names a folder elsewhere.
    // Only the first two may change in the move, so a rewrite that is too broad shows up in
    // DataPath.
    const QByteArray settings = "[CardList]\n1\\path=" + oldCards + "desktop_app.ini\n2\\path=" + oldCards
                                + "desktop_custom_1.ini\nsize=2\n[Generals]\nDataPath=/srv/NorvoData\n";
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), settings));
    ASSERT_TRUE(write(old(QStringLiteral("cache/desktopmgr/desktop_custom_1.ini")), "[Generals]\n"));
    // Not a settings file: copied as it is.
    ASSERT_TRUE(write(old(QStringLiteral("data/notes.txt")), oldCards));
    const QByteArray newCards = QFile::encodeName(platform::suiteFolder(SuiteFolder::Partitions)) + '/';
    // An interrupted start already wrote this one's copy, with the new paths.
    ASSERT_TRUE(write(old(QStringLiteral("config/copied.ini")), "a=" + oldCards + "x.ini\n"));
    // The copy differs from the old file by the rewritten path. The move must compare it with the
    // text it would write itself; against the raw old bytes it would look like a file of the
    // user's, and the old one would be kept.
    ASSERT_TRUE(write(platform::suitePath(SuiteFolder::Config, QStringLiteral("copied.ini")),
                      "a=" + newCards + "x.ini\n"));

    const platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // settings.ini, desktop_custom_1.ini, notes.txt and copied.ini. The last counts as moved
    // although its copy was already there and only the old file had to be removed.
    EXPECT_EQ(result.moved, 4);
    EXPECT_EQ(result.kept, 0);
    EXPECT_FALSE(QFileInfo::exists(old(QStringLiteral("config/copied.ini"))));
    // Both card paths now start with the new partition folder, and the rest of the text is the
    // same byte for byte.
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini"))),
              "[CardList]\n1\\path=" + newCards + "desktop_app.ini\n2\\path=" + newCards
                  + "desktop_custom_1.ini\nsize=2\n[Generals]\nDataPath=/srv/NorvoData\n");
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(newCards) + QStringLiteral("desktop_custom_1.ini")));
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Data, QStringLiteral("notes.txt"))), oldCards);
}

TEST_F(OldFilesMoveTest, AnInterruptedMoveFinishesAndLosesNothing)
{
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), "old settings"));
    ASSERT_TRUE(write(old(QStringLiteral("config/frequent.json")), "[1]"));
    ASSERT_TRUE(write(old(QStringLiteral("config/autoshutdown.json")), "{}"));
    // The last start copied settings.ini and stopped before removing it.
    ASSERT_TRUE(write(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini")), "old settings"));
    // The user's folder already holds another frequent.json: it wins, the
    // old one stays where it is.
    ASSERT_TRUE(write(platform::suitePath(SuiteFolder::Config, QStringLiteral("frequent.json")), "[2]"));
    // A data folder that cannot be made (a file in its place) fails the move of data/.
    ASSERT_TRUE(write(old(QStringLiteral("data/database.db")), "messages"));
    // A plain file where the suite's data folder should be makes creating that folder fail, for
    // root too, which a folder without write permission would not.
    ASSERT_TRUE(write(path(QStringLiteral("u/data/norvo")), "in the way"));

    // One failing folder must not stop the others: the files of config/ are still handled, and the
    // call reports the failure in its error text.
    platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    EXPECT_EQ(result.moved, 2); // settings.ini (already copied) and autoshutdown.json
    EXPECT_EQ(result.kept, 2);  // frequent.json and database.db
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(old(QStringLiteral("config/settings.ini"))));
    EXPECT_EQ(read(old(QStringLiteral("config/frequent.json"))), QByteArray("[1]"));
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("frequent.json"))), QByteArray("[2]"));
    // The source may be removed only once its copy is complete. As no copy could be made, the old
    // file has to be there unchanged.
    EXPECT_EQ(read(old(QStringLiteral("data/database.db"))), QByteArray("messages"));

    // The next start, with the obstacle gone, completes the move.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("u/data/norvo"))));
    // The first run ended with an error, so the move counts as unfinished and is attempted again.
    // What had already moved is not counted a second time: only database.db is left to move.
    result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    EXPECT_EQ(result.moved, 1);
    // The conflicting frequent.json is still in the old folder, yet no error is reported: a file
    // kept back for the user's newer one counts as settled.
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Data, QStringLiteral("database.db"))), QByteArray("messages"));
    EXPECT_EQ(read(old(QStringLiteral("config/frequent.json"))), QByteArray("[1]"));
    // A run without an error ends the matter, even with frequent.json left in the old folder.
    EXPECT_FALSE(platform::moveOldInstallFiles(m_install).attempted);
}

TEST_F(OldFilesMoveTest, AFolderTheUserCannotWriteIsNotTouched)
{
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), "shipped"));
    ASSERT_TRUE(QFile::setPermissions(old(QStringLiteral("config")), QFile::ReadOwner | QFile::ExeOwner));
    // Root passes this check in spite of the mode bits, and then the case cannot be shown.
    const bool writable = QFileInfo(old(QStringLiteral("config"))).isWritable();
    // With a writable folder the move is not run at all, and an empty result takes its place until
    // the skip below.
    const platform::OldFilesMove result =
        writable ? platform::OldFilesMove() : platform::moveOldInstallFiles(m_install);
    // Restored before the skip and the checks can leave the test: settings.ini cannot be deleted
    // from a folder without the write bit, and the temporary tree has to be removable.
    QFile::setPermissions(old(QStringLiteral("config")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable)
        GTEST_SKIP() << "this user may write every folder (root)";
    EXPECT_FALSE(result.attempted);
    EXPECT_EQ(read(old(QStringLiteral("config/settings.ini"))), QByteArray("shipped"));
    // Not even the empty target folder may be made when the old folder is left alone.
    EXPECT_FALSE(QFileInfo::exists(platform::suiteFolder(SuiteFolder::Config)));
}

// The partition folder of an older version, in the cache, and the files
// that name it.
class PartitionFolderMoveTest : public OldFilesMoveTest
{
protected:
    // Also called by the test that kills the move, to build the tree anew for each case. The
    // members are therefore assigned and not appended to, and setting the variables again is
    // harmless because they are restored in reverse order.
    void SetUp() override
    {
        OldFilesMoveTest::SetUp();
        // Cache and data folder of the per-user layout; the install folder plays no part in this
        // move.
        m_old = path(QStringLiteral("u/cache/norvo/desktopmgr"));
        m_new = path(QStringLiteral("u/data/norvo/desktopmgr"));
        const QByteArray o = QFile::encodeName(m_old) + '/';
        // Two of the files name the old folder in JsonPath, one of them with an ending other than
        // .ini, so the rewrite cannot go by that ending alone. The JSON files have no such path
        // and must arrive unchanged, and the last file is 3 MiB to make its copy a long one.
        m_files = {
            {"desktop_app.ini", "[Generals]\nJsonPath=" + o + "desktop_app.json\nTitle=应用\n"},
            {"desktop_app.json", "{\"items\":[\"/home/u/Desktop/a b.txt\"]}"},
            {"desktop_todo_guest.json", "{\"data\":[{\"id\":\"1\",\"content\":\"买菜\"}]}"},
            {"desktop_docs.ini.split.bak", "[Generals]\nJsonPath=" + o + "desktop_docs.json\n"},
            {"desktop_custom_1.ini", QByteArray(3 * 1024 * 1024, 'c')},
        };
        for (const auto &f : m_files)
            ASSERT_TRUE(write(m_old + QLatin1Char('/') + QLatin1String(f.first), f.second));
        // The settings lie outside the partition folder but name two files in it, so they have to
        // be rewritten together with the move.
        m_settings = "[CardList]\n1\\path=" + o + "desktop_app.ini\n2\\path=" + o
                     + "desktop_custom_1.ini\nsize=2\n[Generals]\nDataPath=/srv/NorvoData\n";
        ASSERT_TRUE(write(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini")), m_settings));
    }
    // What each file holds once it names the new folder.
    QByteArray moved(const QByteArray &text) const
    {
        // Works on a copy, as replace() changes the array it is called on. With the slash
        // included, only paths below the old folder match; DataPath in the settings stays as it
        // is.
        return QByteArray(text).replace(QFile::encodeName(m_old) + '/', QFile::encodeName(m_new) + '/');
    }
    // Every file of the old folder is in the new one with the new paths,
    // the old folder is gone, and no temporary file is left anywhere.
    void expectMoved()
    {
        for (const auto &f : m_files) {
            SCOPED_TRACE(f.first);
            EXPECT_EQ(read(m_new + QLatin1Char('/') + QLatin1String(f.first)), moved(f.second));
        }
        EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini"))),
                  moved(m_settings));
        EXPECT_FALSE(QFileInfo::exists(m_old));
        // Temporary names start with a dot, so without QDir::Hidden the list would be empty
        // whatever was left behind.
        EXPECT_EQ(QDir(m_new).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(QDir(platform::suiteFolder(SuiteFolder::Config))
                      .entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
    // Gives every temporary file below `folder` the age of one left by an
    // earlier start.
    static void ageTemporaries(const QString &folder)
    {
        // A temporary file that has just been written is taken for one whose writer may still be
        // at work and is left alone. Setting its time back by 60 seconds lets the move treat it as
        // abandoned without the test having to wait.
        QDirIterator it(folder, {QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
    }

    QString m_old;
    QString m_new;
    // File name and original bytes of each file in the old folder; moved() turns the bytes into
    // what is expected after the move.
    QList<QPair<const char *, QByteArray>> m_files;
    // The text of settings.ini before the move, with the old paths.
    QByteArray m_settings;
};

TEST_F(PartitionFolderMoveTest, TheFirstStartMovesItOutOfTheCacheWithThePathsItsFilesName)
{
    // A writer of the older version was killed in the old folder.
    ASSERT_TRUE(write(m_old + QStringLiteral("/.desktop_app.ini.1f2e3d.tmp"), "half"));
    // Made old so that it counts as abandoned. It must neither be carried over nor keep the old
    // folder from being removed.
    ageTemporaries(m_old);
    // The new folder is the answer even before the move; the old place is not used as a fallback.
    EXPECT_EQ(platform::suiteFolder(SuiteFolder::Partitions), m_new);

    const platform::OldFilesMove result = platform::moveOldPartitionFolder();
    EXPECT_TRUE(result.attempted);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // Five files. The abandoned temporary file and the rewritten settings.ini are not counted.
    EXPECT_EQ(result.moved, int(m_files.size()));
    EXPECT_EQ(result.kept, 0);
    expectMoved();
    // The new folder is created closed to the group and to others, whatever the old one allowed.
    EXPECT_EQ(QFileInfo(m_new).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // Once: nothing is left to move.
    EXPECT_FALSE(platform::moveOldPartitionFolder().attempted);
}

TEST_F(PartitionFolderMoveTest, NothingMovesInTheOneFolderLayoutOrFromALink)
{
    m_env.set("NORVO_INSTALL_DIR", path(QStringLiteral("portable")));
    EXPECT_FALSE(platform::moveOldPartitionFolder().attempted);
    m_env.set("NORVO_INSTALL_DIR", QString());
    // The cache and the data folder named alike: the folder is where it belongs.
    m_env.set("XDG_DATA_HOME", path(QStringLiteral("u/cache")));
    // Source and target are now the same folder, u/cache/norvo/desktopmgr. Moving it onto itself
    // could lose the files, so the call must see this and do nothing.
    EXPECT_FALSE(platform::moveOldPartitionFolder().attempted);
    // Compared with the original bytes and not with moved(): a call that does nothing must not
    // rewrite paths either.
    for (const auto &f : m_files)
        EXPECT_EQ(read(m_old + QLatin1Char('/') + QLatin1String(f.first)), f.second) << f.first;
    m_env.set("XDG_DATA_HOME", path(QStringLiteral("u/data")));
    // A link in the cache's place is the user's arrangement, not our folder.
    ASSERT_TRUE(QDir().rename(m_old, path(QStringLiteral("elsewhere"))));
    // The first argument is the existing folder, the second the link that takes its place.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), m_old));
    EXPECT_FALSE(platform::moveOldPartitionFolder().attempted);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere/desktop_app.ini"))));
    // No target folder is made, so the refusal comes before the first change on disk.
    EXPECT_FALSE(QFileInfo::exists(m_new));
}

// The move is killed at each of its steps in turn; the next start finishes
// it and nothing is lost or left behind.
TEST_F(PartitionFolderMoveTest, AMoveKilledAtAnyStepIsFinishedByTheNextStart)
{
    // The move reports its steps by name, and nth picks the report at which it is killed:
    // {"copying", 4} lets three such reports pass and strikes at the fourth. With five files,
    // {"copied", 5} is the last copy.
    const struct
    {
        const char *step;
        int nth;
    } cases[] = {
        {"rewritten", 1},                // settings.ini names the new folder, nothing moved yet
        {"copying", 1},                  // the first copy half written
        {"copied", 1},                   // the first copy complete, its source still there
        {"copying", 4},                  // a later copy half written
        {"copied", 3},    {"copied", 5}, // every copy complete, the last source still there
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.nth));
        // Removes what the previous case moved before SetUp() writes the old tree again. Leftovers
        // in the new folder would make the next case start from a move already done.
        ASSERT_TRUE(QDir(path(QStringLiteral("u"))).removeRecursively());
        SetUp();
        // The move runs in a child process, because SIGKILL ends the whole process. The hook is
        // set only in the child's memory, so the parent's move further down runs without it.
        const pid_t child = ::fork();
        if (child == 0) {
            int seen = 0;
            platform::setMoveStepHookForTesting([&](const char *step) {
                // The count goes up only when the name matches, as && does not evaluate its right
                // side otherwise. SIGKILL can be neither caught nor cleaned up after, so the files
                // stay exactly as they are at that step.
                if (qstrcmp(step, c.step) == 0 && ++seen == c.nth)
                    ::raise(SIGKILL);
            });
            platform::moveOldPartitionFolder();
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If the wanted step never came, the child ended by itself with _exit(0). That would test
        // nothing, so it is a failure here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the move ended before the step";
        // The half-written copy was made moments ago and would pass for a live writer's file; the
        // next start has to see it as abandoned.
        ageTemporaries(path(QStringLiteral("u")));

        // The number of moved files depends on how far the child got, so only the error, the kept
        // files and the final state are checked.
        const platform::OldFilesMove result = platform::moveOldPartitionFolder();
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(result.kept, 0);
        expectMoved();
    }
}

// The suite's files and folders are its user's alone: what it writes, and
// what an older version left open, tightened at the start; nothing outside
// its folders changes, and no link is followed out of them.
class SuitePermissionsTest : public OldFilesMoveTest
{
protected:
    void SetUp() override
    {
        OldFilesMoveTest::SetUp();
        m_env.set("NORVO_REGISTRY_ROOT", QString());
        // A mask of 022 would give new files 0644 and new folders 0755, so a result of 0600 or
        // 0700 shows that the suite closed them itself. umask() returns the previous mask, which
        // is needed later.
        m_savedMask = ::umask(022);
    }
    // The mask belongs to the whole process, so it has to be put back for the tests that follow;
    // this runs after a failed assertion too.
    void TearDown() override { ::umask(m_savedMask); }
    // Uses lstat(), so for a link it gives the mode of the link and not of its target. The setuid,
    // setgid and sticky bits are included, which lets a mode such as 02755 be told from 0755. On
    // failure the result is -1, which equals no mode.
    static int modeOf(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
    // chmod() sets the mode as given, without applying the umask. The mode is octal.
    static bool setMode(const QString &path, int mode)
    {
        return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
    }

    mode_t m_savedMask = 022;
};

TEST_F(SuitePermissionsTest, WhatTheSuiteWritesIsItsUsersAlone)
{
    const struct
    {
        SuiteFolder kind;
        const char *relative;
    } files[] = {
        {SuiteFolder::Config, "settings.ini"},
        {SuiteFolder::Config, "settings.ini.broken"},
        {SuiteFolder::Partitions, "desktop_todo_13800000000.json"},
        {SuiteFolder::Partitions, "desktop_app.ini"},
        {SuiteFolder::Partitions, "desktop_app.json"},
        {SuiteFolder::Data, "searchIndex.db"},
        {SuiteFolder::Apps, "clock/manifest.json"},
        {SuiteFolder::State, "norvo.log"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.relative);
        const QString folder = QFileInfo(platform::suitePath(f.kind, QLatin1String(f.relative))).path();
        // For a plain name the path is ".", which stands for the suite folder itself; for
        // clock/manifest.json it is "clock", so the subfolder is created and checked.
        ASSERT_FALSE(platform::ensureSuiteFolder(f.kind, QFileInfo(QLatin1String(f.relative)).path()).isEmpty());
        EXPECT_EQ(modeOf(folder), 0700);
        const QString file = platform::suitePath(f.kind, QLatin1String(f.relative));
        ASSERT_TRUE(platform::writeFileAtomically(file, "private"));
        EXPECT_EQ(modeOf(file), 0600);
        // An older version's open file keeps only its owner's bits when rewritten.
        ASSERT_TRUE(setMode(file, 0644));
        ASSERT_TRUE(platform::writeFileAtomically(file, "private again"));
        EXPECT_EQ(modeOf(file), 0600);
    }
    // The registry's hives.
    ASSERT_TRUE(platform::Registry::setValue(platform::RegistryHive::CurrentUser,
                                             QStringLiteral("Software\\Norvo"), QStringLiteral("Version"),
                                             QStringLiteral("1.0")));
    const QStringList hives = QDir(platform::Registry::rootPath()).entryList(QDir::Files);
    // With no hive listed, the loop below would pass without checking one.
    ASSERT_FALSE(hives.isEmpty());
    for (const QString &hive : hives)
        EXPECT_EQ(modeOf(platform::Registry::rootPath() + QLatin1Char('/') + hive), 0600) << hive.toStdString();
    EXPECT_EQ(modeOf(platform::Registry::rootPath()), 0700);
    // An update's files are unpacked in the closed cache with the bits the
    // installed programs get; what the suite writes for the user's other
    // programs keeps the umask too.
    const QString staged = platform::suitePath(SuiteFolder::Cache, QStringLiteral("update_temp/norvo"));
    ASSERT_FALSE(platform::ensureSuiteFolder(SuiteFolder::Cache, QStringLiteral("update_temp")).isEmpty());
    EXPECT_EQ(modeOf(platform::suiteFolder(SuiteFolder::Cache)), 0700);
    ASSERT_TRUE(platform::writeFileAtomically(staged, "program"));
    // A new file's 0666 less the mask 022 is 0644: here the umask decides, although the cache
    // folder around the file is 0700.
    EXPECT_EQ(modeOf(staged), 0644);
    // Below the XDG data folder but beside the suite's own, so the rule for private files does not
    // reach it.
    const QString entry =
        platform::baseFolder(BaseFolder::DataHome) + QStringLiteral("/applications/norvo.desktop");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
    ASSERT_TRUE(platform::writeFileAtomically(entry, "[Desktop Entry]\n"));
    EXPECT_EQ(modeOf(entry), 0644);
}

TEST_F(SuitePermissionsTest, TheStartClosesWhatAnOlderVersionLeftOpen)
{
    const QString outside = path(QStringLiteral("outside.txt"));
    ASSERT_TRUE(write(outside, "someone else's"));
    ASSERT_TRUE(setMode(outside, 0644));
    // Lies next to the suite's data folder, not in it, to show that the work stops at the suite's
    // folders.
    const QString other = path(QStringLiteral("u/data/other-program/notes.txt"));
    ASSERT_TRUE(write(other, "another program's"));
    const QString data = platform::suiteFolder(SuiteFolder::Data);
    const QString partitions = platform::suiteFolder(SuiteFolder::Partitions);
    const QString config = platform::suiteFolder(SuiteFolder::Config);
    const QString state = platform::suiteFolder(SuiteFolder::State);
    // Group and other bits go and the owner's stay: 0755 becomes 0700 for a program, which can
    // still be run. 02755 loses its setgid bit as well. For 0044 nothing would be left, so the
    // owner gets the read bit, 0400. update_temp keeps its modes, since the files in it are
    // unpacked with the bits they get when installed.
    const struct
    {
        QString path;
        bool folder;
        int before;
        int after;
    } entries[] = {
        {config, true, 0755, 0700},
        {config + QStringLiteral("/settings.ini"), false, 0644, 0600},
        {config + QStringLiteral("/registry"), true, 0775, 0700},
        {config + QStringLiteral("/registry/HKCU.ini"), false, 0664, 0600},
        {config + QStringLiteral("/user.ini"), false, 0600, 0600},
        {config + QStringLiteral("/frequent.json"), false, 0044, 0400},
        {data, true, 0755, 0700},
        {data + QStringLiteral("/database.db"), false, 0644, 0600},
        {partitions, true, 0755, 0700},
        {partitions + QStringLiteral("/desktop_todo_guest.json"), false, 0666, 0600},
        {partitions + QStringLiteral("/desktop_todo_guest.json.broken"), false, 0644, 0600},
        {data + QStringLiteral("/apps"), true, 0755, 0700},
        {data + QStringLiteral("/apps/clock"), true, 02755, 0700},
        {data + QStringLiteral("/apps/clock/clock"), false, 0755, 0700},
        {platform::suiteFolder(SuiteFolder::Cache), true, 0755, 0700},
        {platform::suitePath(SuiteFolder::Cache, QStringLiteral("update_temp")), true, 0755, 0755},
        {platform::suitePath(SuiteFolder::Cache, QStringLiteral("update_temp/norvo")), false, 0755, 0755},
        {state, true, 0755, 0700},
        {state + QStringLiteral("/updater.log"), false, 0644, 0600},
    };
    for (const auto &e : entries) {
        if (e.folder)
            ASSERT_TRUE(QDir().mkpath(e.path));
        else
            ASSERT_TRUE(write(e.path, "x"));
    }
    // A second pass, once the whole tree stands: the modes are then exactly those of the table,
    // whatever the umask gave at creation.
    for (const auto &e : entries)
        ASSERT_TRUE(setMode(e.path, e.before)) << e.path.toStdString();
    // Links inside lead out of the suite's folders: they are not followed.
    ASSERT_TRUE(QFile::link(outside, partitions + QStringLiteral("/link-to-outside")));
    // A link to a folder as well as one to a file: walking into it would change the other
    // program's files, and changing the mode through the first would close outside.txt.
    ASSERT_TRUE(
        QFile::link(path(QStringLiteral("u/data/other-program")), data + QStringLiteral("/link-to-folder")));
    const int baseBefore = modeOf(path(QStringLiteral("u/data")));

    const platform::SuiteFolderTidy tidy = platform::tidySuiteFolders();
    // The unchanged entries, user.ini and the two of update_temp, are not counted, which leaves 16
    // of the 19.
    EXPECT_EQ(tidy.tightened, int(std::count_if(std::begin(entries), std::end(entries),
                                                [](const auto &e) { return e.before != e.after; })));
    for (const auto &e : entries)
        EXPECT_EQ(modeOf(e.path), e.after) << e.path.toStdString();
    EXPECT_EQ(modeOf(outside), 0644);
    // This file and its folder were given no mode of their own: 0644 and 0755 are what the mask of
    // 022 left them.
    EXPECT_EQ(modeOf(other), 0644);
    EXPECT_EQ(modeOf(path(QStringLiteral("u/data/other-program"))), 0755);
    EXPECT_EQ(modeOf(path(QStringLiteral("u/data"))), baseBefore); // the XDG base folder is the user's
    // A second run finds nothing to change, so the start can repeat it each time.
    EXPECT_EQ(platform::tidySuiteFolders().tightened, 0);
}

// Temporary files of writes and moves that were killed: the next start
// removes those whose writer is gone, whatever target they belonged to.
TEST_F(SuitePermissionsTest, TheStartSweepsTemporaryFilesOfInterruptedWrites)
{
    const QString partitions = platform::suiteFolder(SuiteFolder::Partitions);
    // The writer's form is a dot, the target's name, a hexadecimal part and .tmp. Here the target
    // desktop_app.ini exists; for the file in apps/clock there is none, and it must be swept all
    // the same.
    const QString stale = partitions + QStringLiteral("/.desktop_app.ini.1a2b3c4d.tmp");
    const QString beside = platform::suitePath(SuiteFolder::Data, QStringLiteral("apps/clock/.clock.ff.tmp"));
    const QString fresh = partitions + QStringLiteral("/.desktop_docs.ini.77.tmp");
    const QString notOurs = partitions + QStringLiteral("/.notes.tmp");
    const QString locked = partitions + QStringLiteral("/.desktop_file.ini.88.tmp");
    for (const QString &file : {stale, beside, fresh, notOurs, locked})
        ASSERT_TRUE(write(file, QByteArray(1000, 't')));
    ASSERT_TRUE(write(partitions + QStringLiteral("/desktop_app.ini"), "[Generals]\n"));
    // Leaves out only the fresh file. The other four are old enough, so it is the name alone that
    // saves .notes.tmp and the lock alone that saves the last one.
    for (const QString &file : {stale, beside, notOurs, locked}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    // A live writer holds its lock.
    const int fd = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An flock() lock belongs to this opening of the file, so the sweep, which opens the file
    // anew, meets it even within the same process. It has to be held until tidySuiteFolders() has
    // returned.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    const platform::SuiteFolderTidy tidy = platform::tidySuiteFolders();
    ::close(fd);
    // The two abandoned files of 1000 bytes each, one in the partition folder and one deeper down
    // in apps/clock, give 2000 bytes.
    EXPECT_EQ(tidy.swept, 2);
    EXPECT_EQ(tidy.sweptBytes, 2000);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(beside));
    EXPECT_TRUE(QFileInfo::exists(fresh));   // its writer may just have made it
    EXPECT_TRUE(QFileInfo::exists(notOurs)); // not of the writer's form
    EXPECT_TRUE(QFileInfo::exists(locked));
    EXPECT_EQ(read(partitions + QStringLiteral("/desktop_app.ini")), QByteArray("[Generals]\n"));
}

} // namespace
