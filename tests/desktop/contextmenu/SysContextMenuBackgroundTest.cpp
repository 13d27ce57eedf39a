// The folder background menu: the folder's verbs, "打开路径", the new-item
// entries with the user's templates, the registered folder-menu extension,
// the caller's verb interception and the fallback without extensions.
#include "tests/support/FakeShellMenu.h"

#include "desktop/contextmenu/ShellMenuPrimitives.h"
#include "desktop/contextmenu/ShellVerbMenu.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/base/comserver.h"
#include "platform/fileclipboard.h"
#include "tests/support/RecordingProcesses.h"
#include "tests/support/TempInstallDir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Drives the folder background menu from the choice of an entry to its effect on disk. The fixture
// makes an empty folder, a templates folder with one document and an empty clipboard, and replaces
// the on-screen menu with a tracker that records the entries and answers with the one named in its
// choose field. Tests set that field, call show and then compare the returned id, the recorded
// texts and the folder's contents. The last test covers freshItemName, which picks the unused
// names for new items, without a menu.
class BackgroundMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears the state an earlier test left in the host, such as a back-off or a stopped
        // apartment, which would make it refuse the menu.
        SysContextMenu::resetForTests();
        ShellMenuPrimitives::setMenuTrackerForTests(
            [this](const platform::MenuModel &menu, QWidget *, const QPoint &) { return m_tracker(menu); });
        m_folder = m_dir.scratchPath() + QStringLiteral("/desk");
        QDir().mkpath(m_folder);
        // The user's templates folder, named in user-dirs.dirs.
        const QString templates = m_dir.scratchPath() + QStringLiteral("/tpl");
        QDir().mkpath(templates);
        QFile t(templates + QStringLiteral("/Report.odt"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("template");
        t.close();
        // Written into the test's home next to the scratch area, so that templatesFolder() finds
        // the folder made above.
        ASSERT_TRUE(m_dir.writeFile(QStringLiteral("../home/.config/user-dirs.dirs"),
                                    "XDG_TEMPLATES_DIR=\"" + QFile::encodeName(templates) + "\"\n"));
        // An earlier test may have left files on the clipboard, and the paste entries would then
        // be enabled.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The tracker closure points into this fixture, so it is taken out before the fixture is
        // destroyed.
        ShellMenuPrimitives::setMenuTrackerForTests({});
        SysContextMenu::setBackgroundMenuBuilderForTests({});
    }

    int show(const SysContextMenu::VerbInterceptor &interceptor = {})
    {
        return SysContextMenu::execBackgroundMenu(&m_owner, QPoint(5, 5), m_folder, interceptor);
    }
    QStringList entries() const
    {
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    testsupport::TempInstallDir m_dir;
    testsupport::ProcessRecorder m_processes;
    testsupport::Tracker m_tracker;
    QWidget m_owner;
    QString m_folder;
};

TEST_F(BackgroundMenuTest, OffersTheFolderVerbsAndCreatesNewItemsUnderFreshNames)
{
    ASSERT_TRUE(QFile::exists(platform::templatesFolder() + QStringLiteral("/Report.odt")));
    m_tracker.choose = QStringLiteral("新建(&W)/文件夹");
    // The folder's verbs are numbered from 100, while "打开路径" has id 1 outside that range.
    EXPECT_EQ(show(), int(100 + ShellBackgroundVerbs::NewFolder));
    EXPECT_EQ(m_tracker.shownTexts.first(), QStringLiteral("打开路径")) << "no open entry: first";
    // Skips "打开路径" at index 0 and takes the next six. An entry of a popup is recorded as the
    // popup's text, a slash and its own text.
    EXPECT_EQ(m_tracker.allTexts.mid(1, 6),
              (QStringList{QStringLiteral("粘贴(&P)"), QStringLiteral("粘贴快捷方式(&S)"),
                           QStringLiteral("新建(&W)/文件夹(&F)"), QStringLiteral("新建(&W)/文本文档"),
                           QStringLiteral("新建(&W)/Report"), QStringLiteral("属性(&R)")}));
    EXPECT_EQ(m_tracker.disabledTexts,
              (QStringList{QStringLiteral("粘贴(&P)"), QStringLiteral("粘贴快捷方式(&S)")}))
        << "nothing on the clipboard";

    // The choice is still the new folder, so this second round has to make "新建文件夹 (2)".
    show();
    m_tracker.choose = QStringLiteral("新建(&W)/文本文档");
    show();
    show();
    m_tracker.choose = QStringLiteral("新建(&W)/Report");
    show();
    const QStringList made = entries();
    // Compared as sets, because the sort order of the names does not matter here. The number
    // stands before the suffix, as in "新建文本文档 (2).txt".
    EXPECT_EQ(QSet<QString>(made.begin(), made.end()),
              (QSet<QString>{QStringLiteral("新建 Report.odt"), QStringLiteral("新建文本文档 (2).txt"),
                             QStringLiteral("新建文本文档.txt"), QStringLiteral("新建文件夹"),
                             QStringLiteral("新建文件夹 (2)")}));
    QFile copied(m_folder + QStringLiteral("/新建 Report.odt"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("template"));
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/新建文件夹")).isDir());

    // "打开路径" opens the folder itself.
    m_tracker.choose = QStringLiteral("打开路径");
    EXPECT_EQ(show(), 1);
    // A single start for the whole test also shows that creating items launched no program.
    ASSERT_EQ(m_processes.starts.size(), 1);
    EXPECT_EQ(m_processes.starts.first().arguments, QStringList{QFileInfo(m_folder).absoluteFilePath()});
}

TEST_F(BackgroundMenuTest, PasteGoesToTheCallerWhenItClaimsTheVerb)
{
    const QString source = m_dir.scratchPath() + QStringLiteral("/note.txt");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(platform::setClipboardFiles({source}, platform::FileTransferMode::Copy));

    QStringList claimed;
    const auto interceptor = [&](const QString &verb) {
        claimed << verb;
        // Returning true claims the verb, and the folder then does not carry it out itself.
        return verb == QLatin1String("paste") || verb == QLatin1String("pastelink");
    };
    m_tracker.choose = QStringLiteral("粘贴(&P)");
    // The id comes back even though the caller claimed the verb, so the result alone does not tell
    // who pasted.
    EXPECT_EQ(show(interceptor), int(100 + ShellBackgroundVerbs::Paste));
    EXPECT_TRUE(m_tracker.disabledTexts.isEmpty());
    m_tracker.choose = QStringLiteral("粘贴快捷方式");
    show(interceptor);
    EXPECT_EQ(claimed, (QStringList{QStringLiteral("paste"), QStringLiteral("pastelink")}));
    // A paste by the folder can finish after show has returned, so a wrong one gets time to appear
    // before the folder is checked.
    QTest::qWait(100);
    EXPECT_TRUE(entries().isEmpty()) << "the caller pastes";

    // Without a claim the folder pastes: a copy, and a link named as a shortcut.
    m_tracker.choose = QStringLiteral("粘贴(&P)");
    show();
    // Polled for up to five seconds, since the copy need not be complete when show returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().contains(QStringLiteral("note.txt")); }, 5000));
    EXPECT_TRUE(QFile::exists(source));
    m_tracker.choose = QStringLiteral("粘贴快捷方式");
    show();
    EXPECT_EQ(QFileInfo(m_folder + QStringLiteral("/note.txt - 快捷方式")).symLinkTarget(), source);
}

TEST_F(BackgroundMenuTest, RefusesAMissingFolderAndFallsBackToTheFolderVerbs)
{
    EXPECT_EQ(SysContextMenu::execBackgroundMenu(&m_owner, QPoint(), m_folder + QStringLiteral("/gone")), -2);
    // A missing owner is refused like a missing folder, with -2 and before the tracker is reached.
    EXPECT_EQ(SysContextMenu::execBackgroundMenu(nullptr, QPoint(), m_folder), -2);
    EXPECT_EQ(m_tracker.shows, 0);

    // A menu object that cannot be built: the folder's own verbs instead.
    SysContextMenu::setBackgroundMenuBuilderForTests([](const QString &) { return nullptr; });
    m_tracker.choose.clear();
    // With no choice set the menu counts as dismissed, so -1 here means it was shown, unlike the
    // -2 above.
    EXPECT_EQ(show(), -1);
    EXPECT_EQ(m_tracker.shows, 1);
    EXPECT_TRUE(m_tracker.allTexts.contains(QStringLiteral("新建(&W)/文件夹(&F)")));
}

TEST_F(BackgroundMenuTest, TheRegisteredFolderMenuExtensionAddsItsEntries)
{
    QString detail;
    // Passing false registers the library; the text left in detail explains a failure in the
    // test's output.
    ASSERT_EQ(platform::callServerRegistration(QStringLiteral(NORVO_SHELLEXT_LIBRARY), false, &detail),
              platform::kHResultOk)
        << qPrintable(detail);
    m_tracker.choose.clear();
    show();
    // The extension's entries are expected behind the folder's last own entry, so the comparison
    // starts after the properties.
    const int properties = m_tracker.allTexts.indexOf(QStringLiteral("属性(&R)"));
    ASSERT_GE(properties, 0);
    EXPECT_EQ(m_tracker.allTexts.mid(properties + 1),
              (QStringList{QStringLiteral("启用诺沃桌面"), QStringLiteral("打开诺沃搜索")}))
        << "the organiser is on by default but the main program does not run";
    EXPECT_GT(m_tracker.shownIds.last(), 100u + ShellBackgroundVerbs::FirstTemplate)
        << "the extension's ids follow the folder's";
}

TEST(FreshItemName, TakesTheFirstFreeNameCountingFilesFoldersAndLinks)
{
    testsupport::TempInstallDir dir;
    const QString folder = dir.scratchPath();
    EXPECT_EQ(freshItemName(folder, QStringLiteral("新建文件夹")), QStringLiteral("新建文件夹"));
    QDir(folder).mkdir(QStringLiteral("新建文件夹"));
    // The target does not exist, and QFile::exists follows links and would report this name as
    // free. The expected "(3)" shows that the link itself is counted.
    QFile::link(folder + QStringLiteral("/missing"), folder + QStringLiteral("/新建文件夹 (2)"));
    EXPECT_EQ(freshItemName(folder, QStringLiteral("新建文件夹")), QStringLiteral("新建文件夹 (3)"))
        << "a dangling link takes its name too";
    // The suffix is passed separately and is part of the returned name, ready to be appended to
    // the folder.
    EXPECT_EQ(freshItemName(folder, QStringLiteral("新建文本文档"), QStringLiteral(".txt")),
              QStringLiteral("新建文本文档.txt"));
}

} // namespace
