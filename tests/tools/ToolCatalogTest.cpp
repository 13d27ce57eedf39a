// The tool catalogue and the tool manager's launches: rows in table order,
// built-in dialogs found again, programs started with the client version.

#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"
#include "tests/tools/ToolTestUtil.h"
#include "tools/QToolManager.h"
#include "tools/data/PackagePaths.h"
#include "tools/data/ToolManifest.h"
#include "tools/data/UpdateDescription.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tooltest;

namespace {

// A built-in tool's dialog as the manager sees one.
class FakeToolDialog : public QWidget
{
    Q_OBJECT
public:
    // Qt::Window makes this a top-level window although it has a parent. The parent still owns it,
    // so the test can find it among the main window's children, and it goes when that window goes.
    explicit FakeToolDialog(QWidget *parent)
        : QWidget(parent, Qt::Window)
    {
        // Counts constructions, not living dialogs, so a second dialog shows up even if the first
        // one was deleted in between.
        ++made;
    }
    static int made;
};
int FakeToolDialog::made = 0;

} // namespace

TEST(ToolCatalog, RowsInTableOrderAndLookups)
{
    // The ids are gathered in the order of the list and compared in one go after the loop, so a
    // moved, added or lost row fails there. Table order is not numeric order: 101 comes before
    // 100.
    QList<int> ids;
    for (const ToolInfo &row : QToolManager::instance()->toolList()) {
        ids << row.id;
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(row.icon.startsWith(QStringLiteral(":/Img/res/colorsvg/tool-")));
        EXPECT_TRUE(QFileInfo::exists(row.icon)) << row.icon.toStdString();
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_FALSE(row.description.isEmpty());
        // Program and key go together: a downloadable row has both, a built-in one has neither.
        EXPECT_EQ(row.isDownloadable(), !row.program.isEmpty());
        EXPECT_EQ(row.isDownloadable(), !row.key.isEmpty());
        EXPECT_TRUE(QColor::isValidColor(row.backgroundColor));
        EXPECT_TRUE(QColor::isValidColor(row.accentColor));
    }
    EXPECT_EQ(ids, QList<int>({2, 3, 4, 5, 6, 7, 101, 100}));

    const ToolInfo catcher = QToolManager::instance()->toolInfo(101);
    EXPECT_EQ(catcher.name, QStringLiteral("窗口抓取器"));
    EXPECT_EQ(catcher.scenario, QStringLiteral("电脑总弹广告，找不到来源"));
    EXPECT_EQ(catcher.backgroundColor, QStringLiteral("#E3EEFA"));
    EXPECT_EQ(QToolManager::instance()->toolInfo(100).name, QStringLiteral("自动关机助手"));
    EXPECT_TRUE(QToolManager::instance()->toolInfo(100).scenario.isEmpty());
    // 1 and 8 lie just outside the run 2 to 7. An unknown id yields an empty ToolInfo whose id is
    // -1, so callers have to test the id.
    for (int missing : {1, 8, -1}) {
        SCOPED_TRACE(testing::Message() << missing);
        const ToolInfo none = QToolManager::instance()->toolInfo(missing);
        EXPECT_EQ(none.id, -1);
        EXPECT_TRUE(none.name.isEmpty() && none.program.isEmpty());
    }
}

// Every downloadable tool of the catalogue has its program as the entry of
// the shipped tool manifest, below apps/.
TEST(ToolCatalog, TheShippedManifestDescribesEveryDownloadableTool)
{
    testsupport::TempInstallDir dir;
    const ToolManifestData manifest = ToolManifest::loadEmbedded();
    for (const ToolInfo &row : QToolManager::instance()->toolList()) {
        if (!row.isDownloadable())
            continue;
        SCOPED_TRACE(row.id);
        const ToolManifestEntry *entry = manifest.findTool(row.id);
        // Fatal, because the entry is dereferenced below. It ends the whole test, not just this
        // row.
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(pathsEqual(entry->entry, row.program));
        EXPECT_EQ(entry->name, row.name);
        EXPECT_FALSE(packageTargetPath(dir.path(), row.program).isEmpty());
        // A group is only a name here. It has to exist in the manifest's sharedGroups, or the tool
        // would refer to files that nothing lists.
        for (const QString &group : entry->groups)
            EXPECT_TRUE(manifest.sharedGroups.contains(group)) << group.toStdString();
    }
}

TEST(ToolManager, BuiltinToolsOpenOnceAndAreRaisedAfterwards)
{
    RecordingHost host;
    QWidget mainWindow;
    // The manager takes the parent of a built-in dialog from the host, which is why the dialog is
    // looked up below mainWindow further down.
    host.window = &mainWindow;
    QToolManager::instance()->registerBuiltinTool<FakeToolDialog>(100);
    // The counter is static and outlives a test, so it starts from zero here.
    FakeToolDialog::made = 0;
    EXPECT_TRUE(QToolManager::instance()->launchTool(100));
    // The second launch succeeds as well but leaves the count at 1: the dialog that exists is used
    // again.
    EXPECT_TRUE(QToolManager::instance()->launchTool(100));
    EXPECT_EQ(FakeToolDialog::made, 1);
    ASSERT_EQ(mainWindow.findChildren<FakeToolDialog *>().size(), 1);
    EXPECT_TRUE(mainWindow.findChild<FakeToolDialog *>()->isVisible());
    // Nothing registered for the window catcher in this test, no such tool.
    QToolManager::instance()->registerBuiltinTool(101, "NoSuchDialog", {});
    EXPECT_FALSE(QToolManager::instance()->launchTool(101));
    EXPECT_FALSE(QToolManager::instance()->launchTool(8));
}

TEST(ToolManager, AProgramStartsWithTheClientVersionOnlyWhenVerified)
{
    testsupport::TempInstallDir dir;
    testsupport::ProcessRecorder processes;
    // The same bytes are written to disk and hashed into the description, so the two MD5s agree.
    const QByteArray program = "#!/bin/sh\n";
    ASSERT_TRUE(dir.writeFile(QStringLiteral("apps/netfix/netfix"), program));
    const QByteArray description = "<config><file><name>apps\\netfix\\netfix</name><md5>"
                                   + PackageServer::md5Of(program).toLatin1() + "</md5></file></config>";

    // Without a description nothing vouches for the program.
    EXPECT_FALSE(QToolManager::instance()->launchTool(4));
    // Written between two otherwise equal launches, so the description alone turns the refusal
    // into a start. Its name uses backslashes while the file on disk lies under
    // apps/netfix/netfix.
    ASSERT_TRUE(dir.writeFile(QStringLiteral("cache/update_temp/updateconfig.xml"), description));
    EXPECT_TRUE(QToolManager::instance()->launchTool(4));
    // The recorder was already there for the refused launch, so a count of one also shows that the
    // refusal started nothing.
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.at(0).program, dir.filePath(QStringLiteral("apps/netfix/netfix")));
    EXPECT_EQ(processes.starts.at(0).arguments, QStringList({QStringLiteral("NorvoVersion=3.07.009")}));
    EXPECT_EQ(processes.starts.at(0).workingDirectory, dir.filePath(QStringLiteral("apps/netfix")));
    // A refused start is reported as a failure.
    processes.failuresLeft = 1;
    // The MD5 still matches, so this false comes from the start itself and not from the check
    // before it.
    EXPECT_FALSE(QToolManager::instance()->launchTool(4));
}

#include "ToolCatalogTest.moc"
