// Where a tool package's file names may lead: only below <install>/apps,
// through real folders (no link on the way, wherever it leads).
#include "tools/data/PackagePaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PackagePaths, NamesStayInsideTheAppsFolderTable)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString install = scratch.filePath(QStringLiteral("install"));
    const QString outside = scratch.filePath(QStringLiteral("outside/deep"));
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("/apps/tool")));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, install + QStringLiteral("/apps/l")));
    ASSERT_TRUE(QFile::link(install + QStringLiteral("/apps/tool"), install + QStringLiteral("/apps/inner")));
    const struct
    {
        const char *name;
        const char *expected; // relative to the install folder; null: refused
    } cases[] = {
        {"apps/tool/x.exe", "apps/tool/x.exe"},
        {"apps/./tool//x.exe", "apps/tool/x.exe"},
        {"apps\\tool\\x.exe", "apps/tool/x.exe"},
        {"apps/new/x.exe", "apps/new/x.exe"},
        {"apps/inner/x.exe", nullptr}, // a link, even one that stays inside
        {"apps/l/x.exe", nullptr},     // a link that leads outside
        {"apps/l/../x.exe", nullptr},  // "l/.." is outside/, not apps/
        {"apps/l/../../install/apps/x.exe", nullptr},
        {"apps/../x.exe", nullptr},
        {"apps", nullptr},
        {"other/x.exe", nullptr},
        {"/abs/apps/x.exe", nullptr},
        {"C:/apps/x.exe", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString got = packageTargetPath(install, QString::fromLatin1(c.name));
        EXPECT_EQ(got, c.expected ? install + QLatin1Char('/') + QLatin1String(c.expected) : QString());
    }
}
