// Renaming a launcher that names itself: the card shows its Name in the
// user's language, and a rename writes the new name there (the desktop does
// the same), keeping the file, its other keys and translations and its trust.
#include "tests/cards/DesktopCardFixture.h"

#include "platform/base/desktopentry.h"
#include "platform/fileentry.h"
#include "widgets/QLineEditKx.h"

#include <QItemSelectionModel>

namespace {

// Renames launchers through the card as a user would and then reads the desktop files back from
// disk. Each test run has LANGUAGE set to zh_CN, so the Name[zh_CN] entry is the one shown and the
// one rewritten. renameBy finds a row by its shown name, opens the editor with F2, types and
// commits, and returns once editing is over, so the files can be checked straight after it.
class LauncherRenameTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        DesktopCardTest::SetUp();
        m_language = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", "zh_CN");
    }
    void TearDown() override
    {
        // Puts back the value saved in SetUp, so that later tests in the same process do not run
        // under zh_CN.
        qputenv("LANGUAGE", m_language);
        DesktopCardTest::TearDown();
    }

    // An ASSERT in here leaves only this helper, and the calling test goes on to its own checks.
    void renameBy(QDialogDesktopCard *card, const QString &shownName, const QString &newName)
    {
        DesktopFileRow *row = nullptr;
        for (DesktopFileRow *r : card->rows()) {
            if (r->fileData().baseName == shownName)
                row = r;
        }
        ASSERT_NE(row, nullptr) << qPrintable(shownName);
        DesktopFileView *view = card->listView();
        const QModelIndex index = view->fileModel()->indexOf(row);
        view->setCurrentIndex(index);
        // F2 acts on the view's current state, so the row is made both current and the sole
        // selected one first.
        view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEditKx *>(view->indexWidget(index));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), shownName);
        editor->setText(newName);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->editingRow() == nullptr; }, 5000));
    }

    QByteArray m_language;
};

TEST_F(LauncherRenameTest, TheShownNameIsRenamedInTheLauncher)
{
    // The plain Name, the German one and the Name in the action group are there to show that only
    // Name[zh_CN] changes.
    const QString launcher = make(QStringLiteral("pcmanfm.desktop"),
                                  "# a comment\n[Desktop Entry]\nType=Application\nName=File Manager\n"
                                  "Name[de]=Dateimanager\nName[zh_CN]=文件管理器\nExec=sh\n\n"
                                  "[Desktop Action New]\nName=New Window\nExec=sh -c true\n");
    ASSERT_TRUE(platform::markLauncherTrusted(launcher));
    // Has no Name key, so the card shows it by its file name, "bare".
    const QString bare = make(QStringLiteral("bare.desktop"), "[Desktop Entry]\nType=Application\nExec=sh\n");
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    ASSERT_TRUE(shown(apps).contains(QStringLiteral("文件管理器")));

    renameBy(apps, QStringLiteral("文件管理器"), QStringLiteral("我的文件"));
    EXPECT_TRUE(QFileInfo::exists(launcher)) << "the file keeps its name";
    // Parsed anew from disk, so these checks see what the rename wrote and not what the card
    // remembers.
    const platform::DesktopEntry entry = platform::DesktopEntry::fromFile(launcher);
    EXPECT_EQ(entry.value(QStringLiteral("Name[zh_CN]")), QStringLiteral("我的文件"));
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("File Manager"));
    EXPECT_EQ(entry.value(QStringLiteral("Name[de]")), QStringLiteral("Dateimanager"));
    EXPECT_EQ(entry.exec(), QStringLiteral("sh"));
    EXPECT_TRUE(platform::isTrustedLauncher(launcher)) << "the launcher stays trusted";
    QFile f(launcher);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("# a comment"));
    EXPECT_TRUE(text.contains("[Desktop Action New]\nName=New Window\n"));
    EXPECT_TRUE(shown(apps).contains(QStringLiteral("我的文件")));

    // A launcher without a name of its own is renamed as a file.
    renameBy(apps, QStringLiteral("bare"), QStringLiteral("plain"));
    EXPECT_FALSE(QFileInfo::exists(bare));
    EXPECT_TRUE(QFileInfo::exists(m_desktop + QStringLiteral("/plain.desktop")));
}

} // namespace
