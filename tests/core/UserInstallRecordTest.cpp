// What the main program's first start records for the user of an installed
// suite: the registry values, the uninstall entry where the user may update
// the install, and the desktop shortcut once.
#include "core/UserInstallRecord.h"
#include "core/InstallRecord.h"
#include "platform/base/registry.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryHive;

namespace {

// The desktop shortcut is compared with these bytes, so it has to be an exact copy of the menu
// entry.
const char kEntry[] = "[Desktop Entry]\nType=Application\nName=Norvo\nExec=/p/bin/norvo\n";

// Builds an installed layout in a temporary folder: programs in prefix/lib/norvo and the menu
// entry in prefix/share/applications, two levels up and down again from the programs. The desktop
// folder lies beside the prefix.
class UserInstallRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefix = m_dir.scratchPath() + QStringLiteral("/prefix");
        m_programs = m_prefix + QStringLiteral("/lib/norvo");
        m_desktop = m_dir.scratchPath() + QStringLiteral("/桌面");
        QDir().mkpath(m_programs);
        QDir().mkpath(m_desktop);
        ASSERT_TRUE(m_dir.writeFile(m_prefix + QStringLiteral("/share/applications/norvo.desktop"), kEntry));
        // The user's desktop folder, as xdg-user-dirs names it.
        ASSERT_TRUE(m_dir.writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"),
                                    "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n"));
    }
    void TearDown() override
    {
        // Gives the write bit back that the packaged test takes away. It is done here because an
        // ASSERT can end that test early, and the folder must be removable afterwards.
        QFile::setPermissions(m_programs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Folder, display name and address stay the same between calls, so two calls in one test
    // differ only by the version.
    userinstall::Outcome record(const QString &version = QStringLiteral("3.07.009"))
    {
        return userinstall::recordForUser(m_programs, version, QStringLiteral("诺沃宝盒"),
                                          QStringLiteral("https://example.org/"));
    }
    // The file is named after the display name that record passes in.
    QString shortcut() const { return m_desktop + QStringLiteral("/诺沃宝盒.desktop"); }
    // The install path and version are kept for the current user, while the uninstall entry below
    // is read from the machine-wide hive.
    static QString userValue(const char *name)
    {
        return Registry::stringValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QLatin1String(name));
    }
    static QString uninstallValue(const char *name)
    {
        return Registry::stringValue(RegistryHive::LocalMachine, InstallRecord::UninstallEntryKey(),
                                     QLatin1String(name));
    }

    testsupport::TempInstallDir m_dir;
    QString m_prefix;
    QString m_programs;
    QString m_desktop;
};

TEST_F(UserInstallRecordTest, TheFirstStartRecordsAndMakesTheShortcutOnce)
{
    EXPECT_EQ(userinstall::installedMenuEntry(m_programs),
              m_prefix + QStringLiteral("/share/applications/norvo.desktop"));
    // The first call finds nothing recorded, so all three parts of the outcome are expected to be
    // true.
    userinstall::Outcome first = record();
    EXPECT_TRUE(first.recorded);
    EXPECT_TRUE(first.uninstallEntry);
    EXPECT_TRUE(first.shortcut);
    EXPECT_EQ(userValue("AppPath"), m_programs);
    EXPECT_EQ(userValue("Version"), QStringLiteral("3.07.009"));
    EXPECT_EQ(uninstallValue("UninstallString"), m_programs + QStringLiteral("/Uninstall"));
    EXPECT_EQ(uninstallValue("DisplayVersion"), QStringLiteral("3.07.009"));
    EXPECT_EQ(m_dir.readFile(shortcut()), QByteArray(kEntry));
    EXPECT_TRUE(QFileInfo(shortcut()).isExecutable());

    // The next start finds everything in place.
    const userinstall::Outcome again = record();
    // Path and version equal what is stored, so nothing is written and the call reports false.
    EXPECT_FALSE(again.recorded);
    EXPECT_FALSE(again.shortcut);

    // A shortcut the user deleted stays deleted; an update changes the version only.
    ASSERT_TRUE(QFile::remove(shortcut()));
    const userinstall::Outcome updated = record(QStringLiteral("3.08.001"));
    // Only the version differs, 3.07.009 against 3.08.001, and that is enough for the values to be
    // written again.
    EXPECT_TRUE(updated.recorded);
    EXPECT_FALSE(updated.shortcut);
    EXPECT_FALSE(QFileInfo::exists(shortcut()));
    EXPECT_EQ(userValue("Version"), QStringLiteral("3.08.001"));
    EXPECT_EQ(uninstallValue("DisplayVersion"), QStringLiteral("3.08.001"));
}

TEST_F(UserInstallRecordTest, APackagedInstallGetsNoUninstallEntry)
{
    // As a package leaves it (root, who may write anyway, is treated alike).
    ASSERT_TRUE(QFile::setPermissions(m_programs,
                                      QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // The owner can't write to the program folder now, so the user can't update this install and
    // no uninstall entry is made. The user's own values and the shortcut don't depend on that.
    const userinstall::Outcome outcome = record();
    EXPECT_TRUE(outcome.recorded);
    EXPECT_FALSE(outcome.uninstallEntry);
    EXPECT_TRUE(outcome.shortcut);
    EXPECT_TRUE(uninstallValue("UninstallString").isEmpty());
    EXPECT_EQ(userValue("AppPath"), m_programs);
}

TEST_F(UserInstallRecordTest, NoShortcutWithoutAnInstalledMenuEntry)
{
    // Programs run from a build folder, or a desktop folder the user removed.
    const struct
    {
        const char *why;
        QString folder;
        bool removeDesktop;
    } cases[] = {
        {"no share/applications beside", m_dir.path(), false},
        {"no desktop folder", m_programs, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Takes away what the previous turn recorded, so that this turn has something to write and
        // recorded can be expected to be true.
        Registry::removeValue(RegistryHive::CurrentUser, InstallRecord::UserKey(), QStringLiteral("AppPath"));
        // The desktop folder isn't made again, so a case that removes it has to stay at the end of
        // the table.
        if (c.removeDesktop)
            QDir(m_desktop).removeRecursively();
        const userinstall::Outcome outcome = userinstall::recordForUser(c.folder, QStringLiteral("3.07.009"),
                                                                        QStringLiteral("诺沃宝盒"), QString());
        // A missing shortcut is no failure of the whole: the registry values are still written.
        EXPECT_TRUE(outcome.recorded);
        EXPECT_FALSE(outcome.shortcut);
        EXPECT_FALSE(QFileInfo::exists(shortcut()));
    }
}

} // namespace
