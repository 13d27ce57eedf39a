// Names from the update description and the manifests are outside input:
// which are refused, which files make up a package, and when a tool program
// may be started.

#include "tests/support/TempInstallDir.h"
#include "tools/data/PackagePaths.h"
#include "tools/data/ToolPackageFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

UpdateFileEntry entry(const QString &name, const QString &md5 = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"))
{
    UpdateFileEntry e;
    e.name = name;
    e.md5 = md5;
    e.url = QStringLiteral("https://127.0.0.1/x");
    return e;
}

} // namespace

TEST(PackagePaths, NamesThatLeaveTheToolsFolderAreRefused)
{
    testsupport::TempInstallDir dir;
    const QString install = dir.path();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("apps/netfix"))));
    // A link inside the tools' folder that points out of it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("apps/escape"))));
    ASSERT_TRUE(QFile::link(install, dir.filePath(QStringLiteral("apps/home"))));

    const struct
    {
        const char *name;
        const char *expected; // relative to the install folder; null: refused
    } cases[] = {
        {"apps\\netfix\\netfix", "apps/netfix/netfix"},
        {"apps/netfix/./netfix.rcc", "apps/netfix/netfix.rcc"},
        {"apps\\\\shared\\lib\\libx.so", "apps/shared/lib/libx.so"},
        {"apps\\tool..name\\a..b", "apps/tool..name/a..b"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"\\apps\\netfix\\netfix", nullptr},
        {"C:\\Windows\\x.dll", nullptr},
        {"\\\\server\\share\\x", nullptr},
        {"apps\\..\\norvo", nullptr},
        {"apps\\netfix\\..\\..\\config\\settings.ini", nullptr},
        {"apps/shared/../../../etc/x", nullptr},
        {"..", nullptr},
        {"norvo", nullptr},                  // the main program: not below apps/
        {"config\\settings.ini", nullptr},
        {"apps", nullptr},
        {"apps\\escape\\settings.ini", nullptr}, // through a link to config/
        {"apps\\home\\norvo", nullptr},          // the main program's file by its canonical path
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = packageTargetPath(install, QString::fromUtf8(c.name));
        if (c.expected)
            EXPECT_EQ(path, dir.filePath(QString::fromUtf8(c.expected)));
        else
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    }
    // The same rules below any folder (the staging folder, the download folder).
    EXPECT_EQ(pathInside(dir.scratchPath(), QStringLiteral("a\\b.exe")), dir.scratchPath() + QStringLiteral("/a/b.exe"));
    EXPECT_TRUE(pathInside(dir.scratchPath(), QStringLiteral("..\\b.exe")).isEmpty());
    EXPECT_TRUE(pathInside(dir.scratchPath(), QStringLiteral("/tmp/b.exe")).isEmpty());
}

TEST(PackagePaths, APackageIsItsGroupsAndFilesLessTheMainInstallation)
{
    testsupport::TempInstallDir dir;
    ToolManifestEntry tool;
    tool.toolId = 4;
    tool.entry = QStringLiteral("apps\\netfix\\netfix");
    tool.groups = QStringList{QStringLiteral("net"), QStringLiteral("unknown"), QStringLiteral("empty")};
    tool.files = QStringList{QStringLiteral("apps\\netfix\\netfix"), QStringLiteral("apps\\netfix\\netfix"),
                  QStringLiteral("norvo"), QStringLiteral("apps\\netfix\\..\\..\\updater")};
    QMap<QString, SharedGroup> groups;
    groups.insert(QStringLiteral("net"), {QStringLiteral("net"), QStringLiteral("apps\\shared\\net")});
    groups.insert(QStringLiteral("empty"), {QStringLiteral("empty"), QString()});
    UpdateFileMap entries;
    // "APPS\..." is another folder than apps/ here: refused like any name
    // outside the tools' folder.
    for (const char *name : {"apps\\Shared\\NET\\probe.dat", "APPS\\shared\\net\\upper.dat", "apps/shared/net/b.dat", "apps\\shared\\net",
                             "apps\\shared\\network\\other.dat", "apps\\shared\\net\\..\\..\\..\\norvo",
                             "norvo", "apps\\shared\\lib\\libx.so"})
        entries.insert(QString::fromLatin1(name), entry(QString::fromLatin1(name)));

    // Sorted ignoring case ("/" before "\\").
    EXPECT_EQ(collectToolFiles(tool, groups, entries, dir.path()),
              QStringList({QStringLiteral("apps/shared/net/b.dat"), QStringLiteral("apps\\netfix\\netfix"),
                           QStringLiteral("apps\\shared\\net"), QStringLiteral("apps\\Shared\\NET\\probe.dat")}));
}

TEST(PackagePaths, AProgramStartsOnlyWithItsDescribedMd5)
{
    testsupport::TempInstallDir dir;
    const QString program = QStringLiteral("apps\\netfix\\netfix");
    ASSERT_TRUE(dir.writeFile(QStringLiteral("apps/netfix/netfix"), QByteArray())); // MD5 d41d8cd9...
    const struct
    {
        const char *label;
        bool described;
        QString md5;
        bool startable;
    } cases[] = {
        {"matching MD5", true, QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"), true},
        {"another MD5", true, QStringLiteral("0123456789abcdef0123456789abcdef"), false},
        {"no MD5", true, QString(), false},
        {"not described", false, QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        UpdateFileMap entries;
        if (c.described)
            entries.insert(program, entry(program, c.md5));
        QString why;
        const QString path = verifiedProgramPath(dir.path(), program, entries, &why);
        EXPECT_EQ(!path.isEmpty(), c.startable) << why.toStdString();
        EXPECT_EQ(why.isEmpty(), c.startable);
    }
    UpdateFileMap entries;
    entries.insert(QStringLiteral("norvo"), entry(QStringLiteral("norvo")));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("norvo"), QByteArray()));
    EXPECT_TRUE(verifiedProgramPath(dir.path(), QStringLiteral("norvo"), entries).isEmpty());
}
