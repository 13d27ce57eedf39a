// What a card does with its items: the trash (Delete), the clipboard (copy
// and cut in the formats file managers read, and reading them back for a
// paste).
#include "tests/cards/DesktopCardFixture.h"

#include "cards/views/CardToast.h"
#include "platform/base/trash.h"
#include "platform/fileclipboard.h"
#include "tests/support/Screenshots.h"

#include <QClipboard>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QtEndian>

namespace {

using platform::FileTransferMode;

// A URL that is not a local file becomes an empty string and stays in the list, so a comparison
// fails visibly instead of missing it.
QStringList localFiles(const QList<QUrl> &urls)
{
    QStringList out;
    for (const QUrl &url : urls)
        out << url.toLocalFile();
    return out;
}

// Adds to the card fixture what the clipboard and trash tests need: a desktop folder that Qt
// reports too, a way to select rows by their text, and the removal of the trash hooks.
class CardActionsTest : public DesktopCardTest
{
protected:
    // The cards' desktop is the XDG desktop folder of the test.
    void useDesktopAsXdgDesktop()
    {
        // QStandardPaths looks up the desktop folder in user-dirs.dirs below XDG_CONFIG_HOME, so a
        // file written there redirects it.
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        ASSERT_TRUE(m_dir.writeFile(config + QStringLiteral("/user-dirs.dirs"),
                                    "XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n"));
        // Stops the test when Qt does not report the redirected folder; a paste would otherwise
        // land in another desktop folder.
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), m_desktop);
    }

    void TearDown() override
    {
        // The hooks are process-wide and their lambdas refer to local variables of the finished
        // test, so they must be gone before anything else can call them.
        platform::setTrashFunction({});
        platform::setTrashConfirmation({});
        DesktopCardTest::TearDown();
    }

    // Selects the rows whose display texts are given (only those).
    static void select(QDialogDesktopCard *card, const QStringList &texts)
    {
        // Brings the rows up to date before they are read, since files may have been published
        // just before.
        card->slotUpdateLayout();
        DesktopFileView *view = card->listView();
        // The Select flag below only adds to the selection, so the old one has to be removed
        // first.
        view->selectionModel()->clearSelection();
        for (DesktopFileRow *row : card->rows()) {
            const bool special = row->specialId() != DesktopFileRow::Ordinary;
            // Special rows are addressed by their id in brackets, for example "[1]", so they
            // cannot be mixed up with a file of the same display text. Ordinary rows go by display
            // text, which is "report" for report.txt.
            const QString text = special ? QStringLiteral("[%1]").arg(row->specialId()) : row->displayText();
            if (texts.contains(text))
                view->selectionModel()->select(view->fileModel()->indexOf(row), QItemSelectionModel::Select);
        }
    }
};

// Writes two files in each mode and checks every format by itself, then reads the data back with
// the program's own reader.
TEST(FileClipboard, WritesEveryFormatAndReadsTheModeBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Names that a URL parser would take apart when they were not encoded.
    const QString odd = dir.filePath(QStringLiteral("a#b%20c?d.txt"));
    const QString plain = dir.filePath(QStringLiteral("报告.txt"));
    for (const QString &p : {odd, plain}) {
        SCOPED_TRACE(p.toStdString());
        QFile f(p);
        // The files have to exist, because the reader leaves out paths that are not there.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    for (const FileTransferMode mode : {FileTransferMode::Copy, FileTransferMode::Move}) {
        // The data is never handed to the clipboard, so the test owns it and must delete it.
        std::unique_ptr<QMimeData> data(platform::createFileMimeData({odd, plain}, mode));
        const bool cut = mode == FileTransferMode::Move;
        EXPECT_EQ(localFiles(data->urls()), (QStringList{odd, plain}));
        // The first line is the word "copy" or "cut", followed by one URL per line. Two files
        // therefore give three parts, and a line break at the end would give a fourth.
        const QList<QByteArray> gnome = data->data(platform::gnomeCopiedFilesFormat()).split('\n');
        ASSERT_EQ(gnome.size(), 3);
        EXPECT_EQ(gnome[0], cut ? "cut" : "copy");
        // In the name "a#b%20c?d.txt" the characters #, % and ? must be written as %23, %25 and
        // %3F; otherwise decoding gives a different path.
        EXPECT_EQ(QUrl::fromEncoded(gnome[1]).toLocalFile(), odd);
        EXPECT_EQ(data->data(platform::kdeCutSelectionFormat()), cut ? "1" : "0");
        const QByteArray effect = data->data(platform::preferredDropEffectFormat());
        ASSERT_EQ(effect.size(), 4);
        // The effect is a 32-bit number in little-endian order on every machine: 1 for copy, 2 for
        // move.
        EXPECT_EQ(qFromLittleEndian<quint32>(effect.constData()), cut ? 2u : 1u);

        const platform::ClipboardFiles back = platform::readFileMimeData(data.get());
        EXPECT_EQ(back.paths, (QStringList{odd, plain}));
        EXPECT_EQ(back.mode, mode);
    }
    // With false as third argument the drop effect is left out; the card's own copy command does
    // the same, as a later test shows.
    std::unique_ptr<QMimeData> noEffect(platform::createFileMimeData({plain}, FileTransferMode::Copy, false));
    EXPECT_FALSE(noEffect->hasFormat(platform::preferredDropEffectFormat()));
}

// Each row puts together the formats another program might offer and states the files and the mode
// that a paste must take from them.
TEST(FileClipboard, PasteModeFromWhatOtherProgramsWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("one.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // This file is never created; it stands for an entry that has disappeared since it was copied.
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    const QByteArray url = QUrl::fromLocalFile(file).toEncoded();
    // Builds the four bytes of a drop effect in little-endian order: 2 becomes 02 00 00 00.
    auto effect = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian<quint32>(v, b.data());
        return b;
    };

    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> formats;
        // False leaves out the ordinary URL list, so the paths have to come from the GNOME format
        // alone.
        bool withUrls;
        QStringList paths;
        FileTransferMode mode;
    };
    const QString gnome = platform::gnomeCopiedFilesFormat();
    const QString kde = platform::kdeCutSelectionFormat();
    const QString drop = platform::preferredDropEffectFormat();
    // A complete drop effect decides first: with the move bit 2 set it moves, so 2 and 3 move
    // while 0 and 1 copy. One that is not four bytes long is ignored and the GNOME word counts
    // instead. With no hint at all the paste copies, which leaves the originals in place.
    const Case cases[] = {
        {"plain URL list copies", {}, true, {file}, FileTransferMode::Copy},
        {"GNOME cut moves", {{gnome, "cut\n" + url}}, true, {file}, FileTransferMode::Move},
        {"GNOME copy copies", {{gnome, "copy\n" + url}}, true, {file}, FileTransferMode::Copy},
        {"GNOME list alone gives the files",
         {{gnome, "cut\n" + url + "\n"}},
         false,
         {file},
         FileTransferMode::Move},
        {"KDE cut mark moves", {{kde, "1"}}, true, {file}, FileTransferMode::Move},
        {"KDE mark 0 copies", {{kde, "0"}}, true, {file}, FileTransferMode::Copy},
        {"drop effect move", {{drop, effect(2)}}, true, {file}, FileTransferMode::Move},
        {"drop effect copy", {{drop, effect(1)}}, true, {file}, FileTransferMode::Copy},
        {"drop effect copy|move moves", {{drop, effect(3)}}, true, {file}, FileTransferMode::Move},
        {"drop effect none copies", {{drop, effect(0)}}, true, {file}, FileTransferMode::Copy},
        {"drop effect wins over GNOME",
         {{drop, effect(1)}, {gnome, "cut\n" + url}},
         true,
         {file},
         FileTransferMode::Copy},
        {"short drop effect is ignored",
         {{drop, "\x02"}, {gnome, "cut\n" + url}},
         true,
         {file},
         FileTransferMode::Move},
    };
    for (const Case &c : cases) {
        QMimeData data;
        // Four URLs go in and one path comes out: the missing file and the web address are
        // dropped, and the file listed twice is kept once.
        if (c.withUrls)
            data.setUrls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(missing), QUrl("https://example.org/x"),
                          QUrl::fromLocalFile(file)});
        for (const auto &f : c.formats)
            data.setData(f.first, f.second);
        const platform::ClipboardFiles got = platform::readFileMimeData(&data);
        EXPECT_EQ(got.paths, c.paths) << c.name;
        EXPECT_EQ(got.mode, c.mode) << c.name;
    }
    QMimeData text;
    text.setText(file);
    // The text is the path of an existing file, yet plain text is not taken as a list of files.
    EXPECT_TRUE(platform::readFileMimeData(&text).paths.isEmpty()) << "text is no file list";
    // Null is allowed and reads as an empty list.
    EXPECT_TRUE(platform::readFileMimeData(nullptr).paths.isEmpty());
}

// Goes from the key press through the card's selection to the clipboard, with a special row, a
// hidden row and finally no row in the selection.
TEST_F(CardActionsTest, CopyPutsTheSelectedOrdinaryItemsOnTheClipboardInRowOrder)
{
    const QString b = make(QStringLiteral("b-tool"), "#!/bin/sh\n", true);
    const QString a = make(QStringLiteral("a-tool"), "#!/bin/sh\n", true);
    make(QStringLiteral("c-tool"), "#!/bin/sh\n", true);
    QDialogDesktopCard *apps = makeCard(CardFilterApps);
    publish();
    ASSERT_TRUE(names(apps).contains(QStringLiteral("[computer]")));
    // The texts are given as b before a, so the order a, b expected below can only come from the
    // rows.
    select(apps, {QStringLiteral("[1]"), QStringLiteral("b-tool"), QStringLiteral("a-tool")});

    DesktopFileRow *first = apps->rows().first();
    const QRect firstRect = apps->listView()->visualRect(apps->listView()->fileModel()->indexOf(first));
    // visualRect() is relative to the list's viewport while hasRowAt() expects card coordinates,
    // hence the way over global coordinates.
    const QPoint onRow = apps->mapFromGlobal(apps->listView()->viewport()->mapToGlobal(firstRect.center()));
    EXPECT_TRUE(apps->hasRowAt(onRow));
    EXPECT_FALSE(apps->hasRowAt(QPoint(2, 2))) << "the card's margin";

    QTest::keyClick(apps->listView(), Qt::Key_C, Qt::ControlModifier);
    // The object belongs to the clipboard and is valid only until its content changes, so the
    // checks after later copies fetch it again.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(localFiles(data->urls()), (QStringList{a, b})) << "the computer row stays out";
    EXPECT_FALSE(data->hasFormat(platform::preferredDropEffectFormat()));
    // Without a drop effect the data must still read back as a copy.
    EXPECT_EQ(platform::clipboardFiles().mode, FileTransferMode::Copy);

    // The argument true makes it a cut: same files, but the mode becomes Move.
    apps->putSelectionOnClipboard(true);
    EXPECT_EQ(platform::clipboardFiles().paths, (QStringList{a, b}));
    EXPECT_EQ(platform::clipboardFiles().mode, FileTransferMode::Move);

    // Rows the filter hides are not copied, even while selected.
    apps->slotFilterTextChanged(QStringLiteral("b-"));
    // Both tools are still selected, but a-tool does not match "b-" and is hidden. The user would
    // not expect an invisible file to be copied.
    apps->slotItemCopyFile();
    EXPECT_EQ(localFiles(QGuiApplication::clipboard()->mimeData()->urls()), QStringList{b});

    apps->listView()->selectionModel()->clearSelection();
    apps->slotItemCopyFile();
    // Copying with nothing selected does not leave the previous files on the clipboard, so a later
    // paste cannot bring them back by surprise.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->urls().isEmpty());
}

TEST_F(CardActionsTest, DeleteMovesTheSelectionToTheTrash)
{
    const QString report = make(QStringLiteral("report.txt"));
    const QString kept = make(QStringLiteral("kept.txt"));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    select(files, {QStringLiteral("report")});
    QStringList asked;
    // Takes the place of the confirmation: it records the paths it was asked about and agrees.
    // Returning true lets the deletion go on.
    platform::setTrashConfirmation([&](const QStringList &paths, quintptr) {
        asked = paths;
        return true;
    });

    QTest::keyClick(files->listView(), Qt::Key_Delete);
    // The key press only starts the work; the card is busy until it is done, and the wait below
    // keeps the event loop running for at most five seconds.
    EXPECT_TRUE(files->isRecycleBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->isRecycleBusy(); }, 5000));
    EXPECT_EQ(asked, QStringList{report});
    EXPECT_FALSE(QFileInfo::exists(report));
    // The file that was not selected must survive.
    EXPECT_TRUE(QFileInfo::exists(kept));
    const QString trash = platform::homeTrashFolder();
    // The trash keeps the item in files and a description with the same name plus .trashinfo in
    // info.
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/files/report.txt")));
    QFile info(trash + QStringLiteral("/info/report.txt.trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The Path entry records where the item came from; without it a file manager could not restore
    // it.
    EXPECT_TRUE(info.readAll().contains("Path="));
    EXPECT_EQ(files->toast(), nullptr) << "no message after a success";
}

TEST_F(CardActionsTest, ASecondRecycleWhileOneRunsIsDroppedAndAFailureIsShown)
{
    const QString one = make(QStringLiteral("one.txt"));
    const QString two = make(QStringLiteral("two.txt"));
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();
    // Holds the first run inside the trash function, so it is certain to be still running when the
    // second request arrives.
    QSemaphore release;
    QStringList trashed;
    platform::setTrashFunction([&](const QString &path, QString *, QString *error) {
        // Blocks until the test releases it. recyclePaths() must therefore return without waiting
        // for this function, or the test would hang.
        release.acquire();
        trashed << path;
        if (error)
            *error = QStringLiteral("refused");
        // False together with an error text reports a failure, which is what brings up the toast.
        return false;
    });

    // Three entries for one file: the path itself, the same path with "/." at the end, and an
    // empty one. They must shrink to a single item.
    files->recyclePaths({one, one + QStringLiteral("/."), QString()});
    ASSERT_TRUE(files->isRecycleBusy());
    // Arrives while the card is busy and is dropped, not queued: two.txt never reaches the trash
    // function.
    files->recyclePaths({two});
    // More permits than the one expected call needs, so a surplus call would not hang but appear
    // in the list checked below.
    release.release(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->isRecycleBusy(); }, 5000));
    EXPECT_EQ(trashed, QStringList{one}) << "one path once, and not the second request";
    ASSERT_NE(files->toast(), nullptr);
    EXPECT_TRUE(files->toast()->isVisible());
    EXPECT_EQ(files->toast()->text(), QStringLiteral("部分所选项目未能删除。"));
    // geometry() is relative to the toast's parent, so it is compared with the rectangle of that
    // parent.
    const QRect inCard = files->toast()->geometry();
    EXPECT_TRUE(files->toast()->parentWidget()->rect().contains(inCard)) << "inside the card";
    testsupport::saveScreenshot(testsupport::renderWidget(files, QColor(90, 110, 140)), "card-recycle-failed.png");

    // After this the card must ignore requests, since a run started now would report to a card
    // that is being taken down.
    files->releaseResources();
    files->recyclePaths({two});
    EXPECT_FALSE(files->isRecycleBusy()) << "a torn-down card starts nothing";
}

// Pastes three files with different marks and checks what becomes of the originals, then pastes
// onto a name that is already taken.
TEST_F(CardActionsTest, PasteMovesAfterACutAndCopiesOtherwise)
{
    // The paste goes to the desktop folder, so that folder has to be the test's own before the
    // first key press.
    useDesktopAsXdgDesktop();
    // A folder outside the desktop, so a file turning up there can only come from the paste.
    const QString outside = m_dir.scratchPath() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    auto file = [&](const QString &name) {
        const QString p = outside + QLatin1Char('/') + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
        return p;
    };
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish();

    struct Case
    {
        const char *name;
        FileTransferMode mode;
        // False puts the files on the clipboard without a drop effect, as a program does that
        // offers no such mark.
        bool dropEffect;
        bool movesOriginal;
    };
    const Case cases[] = {
        {"cut", FileTransferMode::Move, true, true},
        {"copy", FileTransferMode::Copy, true, false},
        {"URL list without a mode", FileTransferMode::Copy, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counting up gives each case a new name, so no case meets the file that the one before
        // left on the desktop.
        const QString source = file(QStringLiteral("pasted-%1.txt").arg(++n));
        ASSERT_TRUE(platform::setClipboardFiles({source}, c.mode, c.dropEffect));
        QTest::keyClick(files->listView(), Qt::Key_V, Qt::ControlModifier);
        const QString arrived = m_desktop + QLatin1Char('/') + QFileInfo(source).fileName();
        // The transfer goes on after the key press, so the arrival is waited for; only then does
        // it make sense to look at the original.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(arrived); }, 5000)) << c.name;
        EXPECT_EQ(QFileInfo::exists(source), !c.movesOriginal) << c.name;
    }

    // A name that is taken on the desktop is never replaced.
    const QString again = file(QStringLiteral("pasted-1.txt"));
    // The first case already left a pasted-1.txt on the desktop, so the same name collides now.
    // The newcomer becomes "pasted-1 (2).txt", with the number before the extension.
    ASSERT_TRUE(platform::setClipboardFiles({again}, FileTransferMode::Copy));
    QTest::keyClick(files->listView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(m_desktop + QStringLiteral("/pasted-1 (2).txt")); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(m_desktop + QStringLiteral("/pasted-1.txt")));

    // A clipboard with no existing file pastes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
    // Both calls report false: one finds only text on the clipboard, the other is given an empty
    // list.
    EXPECT_FALSE(files->pasteFiles());
    EXPECT_FALSE(files->pasteClipboardFiles({}));
}

TEST_F(CardActionsTest, TheNameFilterMatchesInSlicesAndChangesTheViewOnceAtTheEnd)
{
    // The entries exist only in this list, not on disk. There are 3000 of them so that the filter
    // may need more than one slice.
    QList<QFileData> listing;
    for (int i = 0; i < 3000; ++i) {
        QFileData item;
        item.path = m_desktop + QStringLiteral("/报告%1.txt").arg(i);
        item.baseName = QStringLiteral("报告%1").arg(i);
        item.suffix = QStringLiteral(".txt");
        listing << item;
    }
    QDialogDesktopCard *files = makeCard(CardFilterFiles);
    publish(listing);
    files->slotFilterTextChanged(QString());
    ASSERT_EQ(files->listView()->fileModel()->rowCount(), 3000);

    // Connected after the rows are in place, so it counts only the removals made by the filter.
    QSignalSpy removed(files->listView()->fileModel(), &QAbstractItemModel::rowsRemoved);
    files->slotFilterTextChanged(QStringLiteral("baogao299"));
    // A fast machine may finish within the first slice, so the unchanged view is checked only
    // while the pass is still running.
    if (files->isFilterPassRunning())
        EXPECT_EQ(files->listView()->fileModel()->rowCount(), 3000) << "the view waits for the last slice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->isFilterPassRunning(); }, 10000));
    QStringList matched;
    for (DesktopFileRow *row : files->listView()->fileModel()->rows())
        matched << row->fileData().baseName;
    // One row for 299 and ten for 2990 to 2999. Names like 报告1299 do not match, because 299 has to
    // follow baogao directly.
    EXPECT_EQ(matched.size(), 11) << "报告299 and 报告2990..2999 by their pinyin";
    EXPECT_TRUE(matched.contains(QStringLiteral("报告299")));
    // In numeric order the hidden rows form two runs, 0 to 298 and 300 to 2989. One signal for
    // each row would make the view update thousands of times.
    EXPECT_LE(removed.count(), 2) << "removals in runs, not one per row";

    // A new text while a pass runs starts over; clearing shows every row at once.
    files->slotFilterTextChanged(QStringLiteral("报告1"));
    // Text of blanks only counts as no filter: it ends the pass just started and shows all rows
    // before the call returns, hence no wait below.
    files->slotFilterTextChanged(QStringLiteral("  "));
    EXPECT_FALSE(files->isFilterPassRunning());
    EXPECT_EQ(files->listView()->fileModel()->rowCount(), 3000);
}

// The uncategorised card shares the desktop as the target of a paste; the cut file must end up
// there and leave its old folder.
TEST_F(CardActionsTest, ThePasteOfTheUncategorisedCardGoesOntoTheDesktop)
{
    useDesktopAsXdgDesktop();
    const QString source = m_dir.scratchPath() + QStringLiteral("/cut.txt");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDialogDesktopCard *uncategorised = makeCard(CardFilterUncollected);
    publish();
    // The file list and mode are passed in directly, so this test does not depend on the system
    // clipboard.
    ASSERT_TRUE(uncategorised->pasteClipboardFiles({{source}, FileTransferMode::Move}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_desktop + QStringLiteral("/cut.txt")); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(source));
}

// Paths are compared in their cleaned form and with regard to case. "/d//A.txt" equals "/d/A.txt",
// "/d/x/../b" and "/d/b/" both become "/d/b", and the empty path is dropped, while "/d/a.txt"
// stays an item of its own. Seven entries become four, in the order of their first appearance.
TEST(CardRecyclePaths, DuplicatesGoOnceAndNamesDifferingInCaseAreTwoItems)
{
    EXPECT_EQ(QDialogDesktopCard::dedupeRecyclePaths(
                  {QStringLiteral("/d/A.txt"), QStringLiteral("/d//A.txt"), QStringLiteral("/d/a.txt"), QString(),
                   QStringLiteral("/d/x/../b"), QStringLiteral("/d/b/"), QStringLiteral("/d/c")}),
              (QStringList{QStringLiteral("/d/A.txt"), QStringLiteral("/d/a.txt"), QStringLiteral("/d/b"),
                           QStringLiteral("/d/c")}));
}

} // namespace
