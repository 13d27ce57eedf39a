// The menu extension's switch: choosing the newest library of the install
// folder, the registered state read from the classes hive, and a real
// register/unregister round trip through the built library.

#include "desktop/ShellExtensionRegistration.h"

#include "platform/base/registry.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Registry;
using platform::RegistryHive;

namespace {

// Three independent tests drive a library picker and a registration switch from the outside. The
// first feeds folders of empty files to the picker, so file contents cannot influence the choice.
// The second writes the handler key's unnamed value directly and asks whether that counts as
// registered. The third copies one built library under two versioned names, switches registration
// on and off, and reads back the keys. The last two create a TempInstallDir first and rely on the
// handler key being absent at that point.
const QString kHandlerKey = QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu");
const QString kClassId = QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}");

// A failed ASSERT leaves only this helper; the calling test records the failure and carries on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ShellExtensionRegistration, NewestLibraryOfAFolder)
{
    // The expected value is a bare file name, not a path, and an empty string means that no entry
    // qualified.
    struct Case
    {
        const char *what;
        QStringList files;
        QStringList folders;
        QString expected;
    };
    // Version parts must compare as numbers: as text, "1.9" would beat "1.10" because '9' sorts
    // after '1'.
    const QList<Case> cases = {
        {"10 beats 9, and a longer version its prefix",
         {"NorvoMenuShellExtension_1.9.so", "NorvoMenuShellExtension_1.10.so",
          "NorvoMenuShellExtension_1.10.1.so"},
         {},
         "NorvoMenuShellExtension_1.10.1.so"},
        {"between two, the numerically larger",
         {"NorvoMenuShellExtension_1.10.so", "NorvoMenuShellExtension_1.9.so"},
         {},
         "NorvoMenuShellExtension_1.10.so"},
        {"a name without digits loses",
         {"NorvoMenuShellExtension.so", "NorvoMenuShellExtension_0.so"},
         {},
         "NorvoMenuShellExtension_0.so"},
        {"of two without digits the first listed wins",
         {"NorvoMenuShellExtensionA.so", "NorvoMenuShellExtensionB.so"},
         {},
         "NorvoMenuShellExtensionA.so"},
        {"prefix and suffix without regard to case",
         {"norvomenushellextension_2.SO"},
         {},
         "norvomenushellextension_2.SO"},
        {"backups, other names and folders are ignored",
         {"NorvoMenuShellExtension.so.bak", "OtherExtension_9.so", "NorvoMenuShellExtension_1.txt"},
         {"NorvoMenuShellExtension_9.so"},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString &f : c.files)
            touch(dir.filePath(f));
        // The subfolder carries a name that would qualify as version 9, so the empty result shows
        // that a matching name is not enough.
        for (const QString &f : c.folders)
            ASSERT_TRUE(QDir(dir.path()).mkdir(f));
        EXPECT_EQ(FindNewestShellExtensionDll(dir.path()), c.expected);
    }
    EXPECT_EQ(FindNewestShellExtensionDll(QStringLiteral("/nonexistent/norvo-folder")), QString());
}

TEST(ShellExtensionRegistration, RegisteredOnlyWithTheClassIdAsAString)
{
    testsupport::TempInstallDir install;
    ASSERT_TRUE(install.isValid());
    EXPECT_FALSE(isShellExtensionRegistered());
    // The id is stored in lower case while the constant is upper case, so the comparison has to
    // ignore case.
    ASSERT_TRUE(Registry::setValue(RegistryHive::ClassesRoot, kHandlerKey, QString(), kClassId.toLower()));
    EXPECT_TRUE(isShellExtensionRegistered());
    // Both list entries are the right id, so only the value's type can make this fail.
    ASSERT_TRUE(
        Registry::setValue(RegistryHive::ClassesRoot, kHandlerKey, QString(), QStringList{kClassId, kClassId}));
    EXPECT_FALSE(isShellExtensionRegistered());
    ASSERT_TRUE(Registry::setValue(RegistryHive::ClassesRoot, kHandlerKey, QString(), QStringLiteral("{0}")));
    EXPECT_FALSE(isShellExtensionRegistered());
}

TEST(ShellExtensionRegistration, RoundTripThroughTheNewestLibraryOfTheInstallFolder)
{
    testsupport::TempInstallDir install;
    ASSERT_TRUE(install.isValid());
    // Without a library nothing happens.
    setShellExtensionRegistered(true);
    EXPECT_FALSE(isShellExtensionRegistered());

    const QString older = install.filePath(QStringLiteral("NorvoMenuShellExtension_1.9.so"));
    const QString newest = install.filePath(QStringLiteral("NorvoMenuShellExtension_1.10.so"));
    // Both copies have identical contents, so only the path stored at registration can tell which
    // one was picked.
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVO_SHELLEXT_LIBRARY), older));
    ASSERT_TRUE(QFile::copy(QStringLiteral(NORVO_SHELLEXT_LIBRARY), newest));

    setShellExtensionRegistered(true);
    EXPECT_TRUE(isShellExtensionRegistered());
    // The registration names the newest library where it is installed.
    EXPECT_EQ(Registry::stringValue(RegistryHive::ClassesRoot,
                                    QStringLiteral("CLSID\\") + kClassId + "\\InProcServer32", QString()),
              newest);

    setShellExtensionRegistered(false);
    EXPECT_FALSE(isShellExtensionRegistered());
    // Unregistering has to remove the class key as well as the handler entry; otherwise the class
    // would still point at the library.
    EXPECT_FALSE(Registry::keyExists(RegistryHive::ClassesRoot, QStringLiteral("CLSID\\") + kClassId));
}
