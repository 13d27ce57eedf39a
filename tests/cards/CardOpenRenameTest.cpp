// Opening a card's items (a recording process backend sees every start),
// shortcuts whose target is gone, and renames on disk.
#include "tests/cards/DesktopCardFixture.h"

#include "platform/base/mounts.h"
#include "platform/base/trash.h"
#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/RecordingProcesses.h"
#include "widgets/QLineEditKx.h"

#include <QItemSelectionModel>

namespace {

// Acts on real cards over files in a scratch desktop folder, then checks started programs, dialog
// texts and the disk. A card test creates its files, builds a card and publishes the listing,
// which gives the card its rows; it then opens or renames a row, or hands over an item freshly
// read from disk. The mount source and the trash confirmation are hooks outside this object, so
// they are set for a test and cleared again before the base deletes the cards. How a new path is
// formed is checked apart, in a table that needs no card.
class CardOpenRenameTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        DesktopCardTest::SetUp();
        // Answers yes in place of a prompt, so that a link which the card decides to trash really
        // ends up in the trash folder.
        platform::setTrashConfirmation([](const QStringList &, quintptr) { return true; });
    }
    void TearDown() override
    {
        // Empty functions take both hooks out again; otherwise the mount table or the automatic
        // yes of one test would reach the next.
        platform::setMountSource({});
        platform::setTrashConfirmation({});
        DesktopCardTest::TearDown();
    }

    // One fixed file system, or the desktop on a removable stick.
    void mountDesktop(bool removable)
    {
        // Symbolic links are resolved here, so the mount point names the real folder even when the
        // scratch path runs through a link. The result is empty for a folder that does not exist,
        // so the desktop must have been created before.
        const QString desktop = QFileInfo(m_desktop).canonicalFilePath();
        // Both values are captured by copy because the source is called after this function has
        // returned. With removable set it lists two mounts, "/" and the desktop; a path like
        // targets/gone.txt on the desktop lies under both, and the longer mount point is the
        // stick.
        platform::setMountSource([desktop, removable] {
            platform::MountInfo root;
            root.mountPoint = QStringLiteral("/");
            QList<platform::MountInfo> mounts{root};
            if (removable) {
                platform::MountInfo stick;
                stick.mountPoint = desktop;
                stick.removable = true;
                mounts << stick;
            }
            return mounts;
        });
    }

    // Takes the first row whose base name matches, so report.txt is looked up as "report". Null
    // means that the card has no such row.
    DesktopFileRow *rowNamed(QDialogDesktopCard *card, const QString &baseName)
    {
        for (DesktopFileRow *row : card->rows()) {
            if (row->fileData().baseName == baseName)
                return row;
        }
        return nullptr;
    }

    // Each test gets a fresh fixture object, so the counts of starts begin at zero.
    testsupport::ProcessRecorder processes;
};

TEST_F(CardOpenRenameTest, DoubleClickOpensTheItemWithItsDefaultProgram)
{
    // In a URL, '#' would begin a fragment and '?' a query. A path that was parsed as one would
    // reach the program cut off after "report ".
    const QString report = make(QStringLiteral("report #1?.txt"));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    ASSERT_EQ(shown(files), QStringList{"report #1?"});
    DesktopFileRow *row = files->rows().first();
    const QRect rect = files->listView()->visualRect(files->listView()->fileModel()->indexOf(row));
    // A double click arrives as an ordinary click followed by the double-click event, so both are
    // sent. The single start expected below shows that the pair opens the item once, not twice.
    QTest::mouseClick(files->listView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(files->listView()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(processes.starts[0].arguments, QStringList{report}) << "the file's own path, no URL parsing";
}

TEST_F(CardOpenRenameTest, SpecialRowsOpenTheirPlaces)
{
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    for (DesktopFileRow *row : apps->rows()) {
        // The checks by index below rely on the row order: the computer's start is recorded first
        // and the recycle bin's second.
        if (row->specialId() == DesktopFileRow::Computer || row->specialId() == DesktopFileRow::RecycleBin)
            apps->openItem(row);
    }
    ASSERT_EQ(processes.starts.size(), 2);
    EXPECT_EQ(processes.starts[0].program, QStringLiteral("xdg-open"));
    EXPECT_EQ(processes.starts[1].arguments, QStringList{"trash:///"});

    // The control panel is the desktop's settings program (the user's own
    // entry of the first name looked for comes before any installed one).
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // The entry has to exist before the control panel row is opened. The program in its Exec line
    // is expected back as the one started, without xdg-open in between.
    ASSERT_TRUE(
        m_dir.writeFile(data + QStringLiteral("/applications/org.gnome.Settings.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Settings\nExec=/usr/bin/systemsettings\n"));
    for (DesktopFileRow *row : apps->rows()) {
        if (row->specialId() == DesktopFileRow::ControlPanel)
            apps->openItem(row);
    }
    ASSERT_EQ(processes.starts.size(), 3);
    EXPECT_EQ(processes.starts[2].program, QStringLiteral("/usr/bin/systemsettings"));
}

TEST_F(CardOpenRenameTest, ABrokenShortcutOffersTheTrashOnlyWhenItsTargetIsCertainlyGone)
{
    make(QStringLiteral("targets/"));
    const QString goneTarget = m_desktop + QStringLiteral("/targets/gone.txt");
    const QString goneParent = m_desktop + QStringLiteral("/no-such-folder/gone.txt");
    const QString broken = m_desktop + QStringLiteral("/broken");
    const QString orphan = m_desktop + QStringLiteral("/orphan");
    // Both links are created dangling, which the system allows. They differ in one point: the
    // folder of the first target exists, that of the second does not.
    ASSERT_TRUE(QFile::link(goneTarget, broken));
    ASSERT_TRUE(QFile::link(goneParent, orphan));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();

    // A target is certainly gone when its path is absolute and its folder is there without it. If
    // the folder is missing as well, as with no-such-folder, the whole place may just be out of
    // reach, and a relative path does not say where to look.
    EXPECT_TRUE(QDialogDesktopCard::isTargetCertainlyMissing(goneTarget));
    EXPECT_FALSE(QDialogDesktopCard::isTargetCertainlyMissing(goneParent)) << "its folder is gone too";
    EXPECT_FALSE(QDialogDesktopCard::isTargetCertainlyMissing(m_desktop)) << "it exists";
    EXPECT_FALSE(QDialogDesktopCard::isTargetCertainlyMissing(QStringLiteral("gone.txt"))) << "relative";

    {
        // Neither link may raise a question here. 6 is the answer that trashes the link, as the
        // last block shows, so a question asked by mistake would also take away the link that the
        // later blocks need.
        mountDesktop(true);
        testsupport::MessageBoxAnswers boxes(6);
        files->openFileItem(itemFor(broken));
        EXPECT_TRUE(boxes.texts.isEmpty()) << "a target on a removable drive may come back";
        files->openFileItem(itemFor(orphan));
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    // From here on "/" is the only mount and it is not removable, so a pulled-out drive no longer
    // explains the missing target.
    mountDesktop(false);
    {
        // With 7 the question is declined. isSymLink looks at the link itself and stays true for a
        // dangling one, where exists would follow it and report false.
        testsupport::MessageBoxAnswers boxes(7);
        files->openFileItem(itemFor(broken));
        ASSERT_EQ(boxes.texts, QStringList{"此快捷方式的目标已不存在,是否将快捷方式移到回收站？"});
        EXPECT_EQ(boxes.titles, QStringList{"快捷方式"});
        EXPECT_EQ(boxes.flags, QList<int>{0x24});
        EXPECT_TRUE(QFileInfo(broken).isSymLink()) << "kept";
    }
    {
        testsupport::MessageBoxAnswers boxes(6);
        files->openFileItem(itemFor(broken));
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_FALSE(QFileInfo(broken).isSymLink()) << "in the trash";
        EXPECT_TRUE(QFileInfo(platform::homeTrashFolder() + QStringLiteral("/files/broken")).isSymLink());
    }
}

// The answer can come long after the question, so the card has to compare the link with what it
// asked about before it moves anything.
TEST_F(CardOpenRenameTest, AShortcutReplacedWhileTheQuestionIsOpenIsKept)
{
    mountDesktop(false);
    make(QStringLiteral("targets/"));
    const QString link = m_desktop + QStringLiteral("/broken");
    ASSERT_TRUE(QFile::link(m_desktop + QStringLiteral("/targets/gone.txt"), link));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    QStringList texts;
    // Runs in place of the dialog's own loop, that is, while the question is open. The first call
    // swaps the link for another dangling one, so the path and the kind stay the same and just the
    // target differs. The second call is the notice about the change and swaps nothing.
    QDialogEx::setExecAnswer([&](QDialogEx *dialog) {
        // The cast is unchecked and relies on both dialogs being message dialogs.
        texts << static_cast<MessageDialog *>(dialog)->messagePlainText();
        if (texts.size() == 1) {
            QFile::remove(link);
            QFile::link(m_desktop + QStringLiteral("/targets/other.txt"), link);
        }
        return 6;
    });
    files->openFileItem(itemFor(link));
    // The answer refers to local variables, so it is removed before they go out of scope.
    QDialogEx::setExecAnswer({});
    EXPECT_EQ(texts, (QStringList{"此快捷方式的目标已不存在,是否将快捷方式移到回收站？",
                                  "快捷方式或目标已发生变化，请重试。"}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The result is computed from the item and the typed name alone, so these paths need not exist. An
// empty result means that the name is refused.
TEST(CardRename, TheNewPathKeepsTheSuffixOfFilesAndStaysInTheFolder)
{
    // A link to a folder carries both flags, and the link flag decides: Proj.lnk renamed to Work
    // becomes Work.lnk, while the plain folder Notes.old gives up its whole name.
    auto item = [](const QString &path, bool dir, bool link = false) {
        QFileData d;
        d.path = path;
        d.isDir = dir;
        d.isLink = link;
        return d;
    };
    struct Case
    {
        const char *name;
        QFileData item;
        QString newName;
        QString expected;
    };
    // The suffix is looked for in the last path component, so the dot in u.v adds nothing to
    // NOTES. The case /d/x/x would catch a replacement by text search, which could change the
    // folder instead of the file.
    const Case cases[] = {
        {"file keeps its suffix", item("/d/report.txt", false), "final", "/d/final.txt"},
        {"folder takes the name whole", item("/d/Notes.old", true), "Archive.new", "/d/Archive.new"},
        {"link to a folder keeps its suffix", item("/d/Proj.lnk", true, true), "Work", "/d/Work.lnk"},
        {"only the last suffix", item("/d/a.tar.gz", false), "b", "/d/b.gz"},
        {"a dot above is no suffix", item("/home/u.v/Desktop/README", false), "NOTES", "/home/u.v/Desktop/NOTES"},
        {"the folder's name in the path twice", item("/d/x/x", false), "y", "/d/x/y"},
        {"a slash is refused", item("/d/report.txt", false), "../report", ""},
        {"dot is refused", item("/d/Notes", true), ".", ""},
        {"dot dot is refused", item("/d/Notes", true), "..", ""},
        {"empty is refused", item("/d/Notes", true), "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QDialogDesktopCard::renamedPath(c.item, c.newName), c.expected) << c.name;
}

TEST_F(CardOpenRenameTest, F2RenamesOnDiskAndTheRowFollows)
{
    const QString report = make(QStringLiteral("report.txt"));
    make(QStringLiteral("zeta.txt"));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    ASSERT_EQ(shown(files), (QStringList{"report", "zeta"}));
    DesktopFileRow *row = rowNamed(files, QStringLiteral("report"));
    DesktopFileView *view = files->listView();
    const QModelIndex index = view->fileModel()->indexOf(row);
    // The key needs a row to act on, so the row becomes both the current one and the sole
    // selection, as after a click.
    view->setCurrentIndex(index);
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(view, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEditKx *>(view->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    // Just the base name is typed; the suffix comes back by itself, and final ends up as
    // final.txt.
    editor->setText(QStringLiteral("final"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The rename may finish after the key press has returned. The disk is looked at once the view
    // has left editing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->editingRow() == nullptr; }, 5000));

    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(m_desktop + QStringLiteral("/final.txt")));
    // No listing has been published since the rename, so the card itself has updated the row, and
    // the pointer taken before still refers to it.
    EXPECT_EQ(row->fileData().path, m_desktop + QStringLiteral("/final.txt"));
    EXPECT_EQ(row->fileData().baseName, QStringLiteral("final"));
    EXPECT_EQ(shown(files), (QStringList{"final", "zeta"}));
}

TEST_F(CardOpenRenameTest, ARefusedRenameShowsWhyAndChangesNothing)
{
    const QString report = make(QStringLiteral("report.txt"));
    make(QStringLiteral("taken.txt"));
    // The folder makes "sub/report" a path that could really be moved to. If the slash were let
    // through, the file would turn up there, which is checked after the loop.
    make(QStringLiteral("sub/"));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    DesktopFileRow *row = rowNamed(files, QStringLiteral("report"));
    ASSERT_NE(row, nullptr);

    struct Case
    {
        QString name;
        QString message;
    };
    const Case cases[] = {
        {"taken", "重命名失败，文件名重复！"},
        {"sub/report", "重命名失败，名称不能包含“/”，也不能是“.”或“..”。"},
        {"..", "重命名失败，名称不能包含“/”，也不能是“.”或“..”。"},
        {".", "重命名失败，名称不能包含“/”，也不能是“.”或“..”。"},
    };
    // The cases share one row and one file, so each depends on the refusal before it having left
    // both untouched. The answers object is made anew each time and holds the texts of its own
    // case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        testsupport::MessageBoxAnswers boxes(1);
        files->renameItem(row, c.name);
        EXPECT_EQ(boxes.texts, QStringList{c.message}) << qPrintable(c.name);
        EXPECT_EQ(boxes.titles, QStringList{"重命名"});
        EXPECT_EQ(boxes.flags, QList<int>{0x10});
        EXPECT_TRUE(QFileInfo::exists(report)) << qPrintable(c.name);
        EXPECT_EQ(row->fileData().path, report);
    }
    EXPECT_FALSE(QFileInfo::exists(m_desktop + QStringLiteral("/sub/report.txt")));
    EXPECT_FALSE(QFileInfo::exists(m_desktop + QStringLiteral("/report")));

    // The file went away meanwhile: the system refuses, the message names it.
    QFile::remove(report);
    // The row still has the old path because no listing followed the removal. "other" is a valid
    // and unused name, so the failure can come only from the rename on disk.
    testsupport::MessageBoxAnswers boxes(1);
    files->renameItem(row, QStringLiteral("other"));
    EXPECT_EQ(boxes.texts, QStringList{"重命名失败，请检查“report”是否被占用。"});
}

} // namespace
