// The folder helper: the suite's folders in both layouts, the XDG base and
// user folders, and the one-time move of an older version's files out of
// the install folder.
#include "platform/base/userfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::BaseFolder;
using platform::SuiteFolder;
using platform::UserFolder;

namespace {

// Sets (or, with a null value, unsets) environment variables for one test
// and restores them afterwards.
class ScopedEnvironment
{
public:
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
        m_saved.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

class UserFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_home);
        m_env.set("HOME", m_home);
        for (const char *name : {"NORVO_INSTALL_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            m_env.set(name, QString());
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    static bool write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_dir;
    QString m_home;
    ScopedEnvironment m_env;
};

TEST_F(UserFoldersTest, SuiteFoldersPerUser)
{
    m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("cfg")));
    m_env.set("XDG_CACHE_HOME", path(QStringLiteral("cch")) + QStringLiteral("/")); // cleaned
    m_env.set("XDG_DATA_HOME", QStringLiteral("relative/data"));                    // ignored
    m_env.set("XDG_STATE_HOME", QString::fromLatin1(""));                           // ignored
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
    };
    EXPECT_FALSE(platform::isSingleFolderLayout());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(platform::suiteFolder(c.kind), c.expected);
        EXPECT_EQ(platform::suitePath(c.kind, QStringLiteral("a/../b.ini")),
                  c.expected + QStringLiteral("/b.ini"));
        EXPECT_FALSE(QFileInfo::exists(c.expected)); // asking creates nothing
    }
    EXPECT_EQ(platform::ensureSuiteFolder(SuiteFolder::State, QStringLiteral("DumpFile")),
              m_home + QStringLiteral("/.local/state/norvo/DumpFile"));
    EXPECT_TRUE(QFileInfo(m_home + QStringLiteral("/.local/state/norvo/DumpFile")).isDir());
    EXPECT_EQ(platform::baseFolder(BaseFolder::ConfigHome), path(QStringLiteral("cfg")));
}

TEST_F(UserFoldersTest, OneFolderForEverything)
{
    m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("cfg")));
    m_env.set("NORVO_INSTALL_DIR", path(QStringLiteral("portable/")));
    EXPECT_TRUE(platform::isSingleFolderLayout());
    EXPECT_EQ(platform::installFolder(), path(QStringLiteral("portable")));
    EXPECT_EQ(platform::installPath(QStringLiteral("norvoSearch")), path(QStringLiteral("portable/norvoSearch")));
    const struct
    {
        SuiteFolder kind;
        const char *sub;
    } cases[] = {{SuiteFolder::Config, "config"},
                 {SuiteFolder::Cache, "cache"},
                 {SuiteFolder::Data, "data"},
                 {SuiteFolder::Apps, "apps"},
                 {SuiteFolder::State, "cache"}};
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
    ASSERT_TRUE(write(path(QStringLiteral("cfg/user-dirs.dirs")), "# written by xdg-user-dirs-update\n"
                                                                  "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                                                                  "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                                                                  "XDG_DOWNLOAD_DIR=$HOME/unquoted\n"
                                                                  "XDG_MUSIC_DIR=\"relative/music\"\n"
                                                                  "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                                  "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n"
                                                                  "XDG_VIDEOS_DIR=\"$HOME/with \\\"quote\\\"\"\n"
                                                                  "XDG_TEMPLATES_DIR=\"$HOME/\"\n"));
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
    QFile::remove(path(QStringLiteral("cfg/user-dirs.dirs")));
    EXPECT_EQ(platform::userFolder(UserFolder::Desktop), m_home + QStringLiteral("/Desktop"));
}

TEST_F(UserFoldersTest, SearchListsDropRelativeAndRepeatedEntries)
{
    m_env.set("XDG_DATA_HOME", path(QStringLiteral("data")));
    m_env.set("XDG_DATA_DIRS", QStringLiteral("/usr/share:rel/share::/usr/share/:/opt/share"));
    EXPECT_EQ(platform::dataFolders(), (QStringList{path(QStringLiteral("data")), QStringLiteral("/usr/share"),
                                                    QStringLiteral("/opt/share")}));
    EXPECT_EQ(platform::configFolders(),
              (QStringList{m_home + QStringLiteral("/.config"), QStringLiteral("/etc/xdg")}));
}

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
        SCOPED_TRACE(int(c.permissions));
        ASSERT_TRUE(QFile::setPermissions(install, c.permissions));
        EXPECT_EQ(platform::installFolderUpdatable(), c.updatable);
    }
    QFile::setPermissions(install, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.set("NORVO_INSTALL_DIR", path(QStringLiteral("missing")));
    EXPECT_FALSE(platform::installFolderUpdatable());
    // The package manager's part of the tree, whoever may write it.
    EXPECT_FALSE(platform::programFolderUpdatable(QStringLiteral("/usr/lib")));
}

TEST_F(UserFoldersTest, APackagedFolderIsToldApartFromOneTheUserCannotWrite)
{
    using Access = platform::ProgramFolderAccess;
    const QString writable = path(QStringLiteral("prefix/lib/norvo"));
    const QString readOnly = path(QStringLiteral("read-only/lib/norvo"));
    QDir().mkpath(writable);
    QDir().mkpath(readOnly);
    ASSERT_TRUE(
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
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
        EXPECT_EQ(platform::programFolderUpdatable(c.folder), c.access == Access::Updatable);
    }
    m_env.set("NORVO_INSTALL_DIR", readOnly);
    EXPECT_EQ(platform::installFolderAccess(), Access::NotWritable);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class OldFilesMoveTest : public UserFoldersTest
{
protected:
    void SetUp() override
    {
        UserFoldersTest::SetUp();
        m_install = path(QStringLiteral("install"));
        QDir().mkpath(m_install);
        m_env.set("XDG_CONFIG_HOME", path(QStringLiteral("u/config")));
        m_env.set("XDG_CACHE_HOME", path(QStringLiteral("u/cache")));
        m_env.set("XDG_DATA_HOME", path(QStringLiteral("u/data")));
        m_env.set("XDG_STATE_HOME", path(QStringLiteral("u/state")));
    }
    QString old(const QString &relative) const { return m_install + QLatin1Char('/') + relative; }

    QString m_install;
};

TEST_F(OldFilesMoveTest, EveryFileReachesItsFolderOnce)
{
    const struct
    {
        const char *old;
        SuiteFolder kind;
        const char *relative;
    } files[] = {
        {"config/settings.ini", SuiteFolder::Config, "settings.ini"},
        {"config/user.ini", SuiteFolder::Config, "user.ini"},
        {"cache/desktopmgr/desktop_app.ini", SuiteFolder::Cache, "desktopmgr/desktop_app.ini"},
        {"cache/updater.log", SuiteFolder::State, "updater.log"},
        {"cache/DumpFile/20260101-101010.dmp", SuiteFolder::State, "DumpFile/20260101-101010.dmp"},
        {"data/searchIndex.db", SuiteFolder::Data, "searchIndex.db"},
        {"apps/clock/clock", SuiteFolder::Apps, "clock/clock"},
    };
    for (const auto &f : files)
        ASSERT_TRUE(write(old(QLatin1String(f.old)), QByteArray("content of ") + f.old));
    // A big file goes over in several blocks.
    const QByteArray big(3 * 1024 * 1024 + 17, 'i');
    ASSERT_TRUE(write(old(QStringLiteral("data/searchIndex.db")), big));
    ASSERT_TRUE(QFile::setPermissions(old(QStringLiteral("apps/clock/clock")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(
        QFile::setPermissions(old(QStringLiteral("config/user.ini")), QFile::ReadOwner | QFile::WriteOwner));
    // The program itself stays.
    ASSERT_TRUE(write(old(QStringLiteral("norvo")), "program"));

    const platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    EXPECT_EQ(result.moved, int(std::size(files)));
    EXPECT_EQ(result.kept, 0);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    for (const auto &f : files) {
        SCOPED_TRACE(f.old);
        const QString target = platform::suitePath(f.kind, QLatin1String(f.relative));
        EXPECT_EQ(read(target), QByteArray(f.kind == SuiteFolder::Data ? big : QByteArray("content of ") + f.old));
        EXPECT_FALSE(QFileInfo::exists(old(QLatin1String(f.old))));
    }
    EXPECT_TRUE(QFileInfo(platform::suitePath(SuiteFolder::Apps, QStringLiteral("clock/clock"))).isExecutable());
    EXPECT_EQ(QFileInfo(platform::suitePath(SuiteFolder::Config, QStringLiteral("user.ini"))).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    for (const char *sub : {"config", "cache", "data", "apps"})
        EXPECT_FALSE(QFileInfo::exists(old(QLatin1String(sub)))) << sub;
    EXPECT_EQ(read(old(QStringLiteral("norvo"))), QByteArray("program"));

    // Once: a folder that appears again later is left alone.
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), "written by an older version again"));
    EXPECT_FALSE(platform::moveOldInstallFiles(m_install).attempted);
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("settings.ini"))),
              QByteArray("content of config/settings.ini"));
}

TEST_F(OldFilesMoveTest, TheCardListNamesThePartitionFilesWhereTheyAreNow)
{
    const QByteArray oldCards = QFile::encodeName(old(QStringLiteral("cache/desktopmgr/")));
    const QByteArray settings = "[CardList]\n1\\path=" + oldCards + "desktop_app.ini\n2\\path=" + oldCards
                                + "desktop_custom_1.ini\nsize=2\n[Generals]\nDataPath=/srv/NorvoData\n";
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), settings));
    ASSERT_TRUE(write(old(QStringLiteral("cache/desktopmgr/desktop_custom_1.ini")), "[Generals]\n"));
    // Not a settings file: copied as it is.
    ASSERT_TRUE(write(old(QStringLiteral("data/notes.txt")), oldCards));
    const QByteArray newCards =
        QFile::encodeName(platform::suitePath(SuiteFolder::Cache, QStringLiteral("desktopmgr/"))) + '/';
    // An interrupted start already wrote this one's copy, with the new paths.
    ASSERT_TRUE(write(old(QStringLiteral("config/copied.ini")), "a=" + oldCards + "x.ini\n"));
    ASSERT_TRUE(write(platform::suitePath(SuiteFolder::Config, QStringLiteral("copied.ini")),
                      "a=" + newCards + "x.ini\n"));

    const platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.moved, 4);
    EXPECT_EQ(result.kept, 0);
    EXPECT_FALSE(QFileInfo::exists(old(QStringLiteral("config/copied.ini"))));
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
    ASSERT_TRUE(write(path(QStringLiteral("u/data/norvo")), "in the way"));

    platform::OldFilesMove result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    EXPECT_EQ(result.moved, 2); // settings.ini (already copied) and autoshutdown.json
    EXPECT_EQ(result.kept, 2);  // frequent.json and database.db
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(old(QStringLiteral("config/settings.ini"))));
    EXPECT_EQ(read(old(QStringLiteral("config/frequent.json"))), QByteArray("[1]"));
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Config, QStringLiteral("frequent.json"))), QByteArray("[2]"));
    EXPECT_EQ(read(old(QStringLiteral("data/database.db"))), QByteArray("messages"));

    // The next start, with the obstacle gone, completes the move.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("u/data/norvo"))));
    result = platform::moveOldInstallFiles(m_install);
    EXPECT_TRUE(result.attempted);
    EXPECT_EQ(result.moved, 1);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(read(platform::suitePath(SuiteFolder::Data, QStringLiteral("database.db"))), QByteArray("messages"));
    EXPECT_EQ(read(old(QStringLiteral("config/frequent.json"))), QByteArray("[1]"));
    EXPECT_FALSE(platform::moveOldInstallFiles(m_install).attempted);
}

TEST_F(OldFilesMoveTest, AFolderTheUserCannotWriteIsNotTouched)
{
    ASSERT_TRUE(write(old(QStringLiteral("config/settings.ini")), "shipped"));
    ASSERT_TRUE(QFile::setPermissions(old(QStringLiteral("config")), QFile::ReadOwner | QFile::ExeOwner));
    const bool writable = QFileInfo(old(QStringLiteral("config"))).isWritable();
    const platform::OldFilesMove result =
        writable ? platform::OldFilesMove() : platform::moveOldInstallFiles(m_install);
    QFile::setPermissions(old(QStringLiteral("config")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable)
        GTEST_SKIP() << "this user may write every folder (root)";
    EXPECT_FALSE(result.attempted);
    EXPECT_EQ(read(old(QStringLiteral("config/settings.ini"))), QByteArray("shipped"));
    EXPECT_FALSE(QFileInfo::exists(platform::suiteFolder(SuiteFolder::Config)));
}

} // namespace
