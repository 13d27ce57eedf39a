// Dragging items between cards through the drag handler, with a fake
// pointer: onto a folder row (the file moves), onto a program (started once
// with the paths), onto the recycle-bin item (trashed without a question),
// onto empty space of the source card (nothing), and the applications
// card's re-order.
#include "tests/cards/DesktopCardFixture.h"

#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/skins/QSkinManager.h"
#include "platform/base/trash.h"
#include "platform/keystate_p.h"
#include "platform/mousestate_p.h"
#include "tests/support/LauncherTrustAnswers.h"
#include "tests/support/RecordingProcesses.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>

// Drives a drag step by step without real mouse input. The drag handler is a shared instance that
// reads the pointer position and an overridden button state on each tick, and the tests call the
// tick themselves. The usual order is startDrag(), moveTo(), release(); hover state and tooltips
// have to be checked between the last two, while the drag is still running.
class CardDragTest : public DesktopCardTest
{
protected:
    void SetUp() override
    {
        DesktopCardTest::SetUp();
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        QDir().mkpath(config);
        // On Linux the desktop folder is looked up in user-dirs.dirs under XDG_CONFIG_HOME, so
        // this entry points that lookup at the test's own desktop. The format wants the path in
        // double quotes.
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + QFile::encodeName(m_desktop) + "\"\n");
        dirs.close();
        // 1 means held and 0 means up. The button has to count as held from the start, because a
        // tick that finds it up ends the drag.
        platform::setPrimaryMouseButtonOverride(1);
        platform::setControlKeyDownOverride(0);
        platform::setShiftKeyDownOverride(0);
        m_handler = QDrapHandler::instance();
        // Replaces the system's own drag and drop with a counter that reports success, so a test
        // can tell whether a drag was handed over to it.
        m_handler->setSystemDragRunner([this](const QStringList &) {
            ++m_systemDrags;
            return true;
        });
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its drag running, and the shared
        // handler would carry it into the next test.
        if (!m_handler->isIdle())
            m_handler->cancelDrag();
        // The runner captures this fixture, which the handler outlives, so it must be taken out
        // before the fixture goes.
        m_handler->setSystemDragRunner({});
        platform::setPrimaryMouseButtonOverride(-1);
        platform::setControlKeyDownOverride(-1);
        platform::setShiftKeyDownOverride(-1);
        // The recycle-bin test installs a callback that refers to a local variable of its own
        // body, which is gone by now.
        platform::setTrashConfirmation({});
        DesktopCardTest::TearDown();
    }

    // visualRect is in viewport coordinates, so the point is mapped from the viewport and not from
    // the view, whose frame or header would shift it.
    static QPoint centreOf(QDialogDesktopCard *card, DesktopFileRow *row)
    {
        DesktopFileView *view = card->listView();
        const QRect r = view->visualRect(view->fileModel()->indexOf(row));
        return view->viewport()->mapToGlobal(r.center());
    }
    // Selects the rows and starts their drag from the first one.
    void startDrag(QDialogDesktopCard *card, const QList<DesktopFileRow *> &rows)
    {
        shown(card);
        DesktopFileView *view = card->listView();
        view->selectionModel()->clearSelection();
        // Select adds to the selection, so after the clear above exactly the given rows are
        // selected.
        for (DesktopFileRow *row : rows)
            view->selectionModel()->select(view->fileModel()->indexOf(row), QItemSelectionModel::Select);
        QCursor::setPos(centreOf(card, rows.first()));
        // Only the first row is passed on; the others join the drag through the selection, which
        // is why the selection is made first. The cursor is already on that row, so the drag
        // begins where a user would have pressed.
        card->startCardDrag(rows.first());
        ASSERT_FALSE(m_handler->isIdle());
    }
    // The cursor is set before the tick, since the tick works out the target from the current
    // position. Calling the slot directly saves waiting for a timer.
    void moveTo(const QPoint &global)
    {
        QCursor::setPos(global);
        m_handler->slotTimeout();
    }
    // One tick with the button up makes the handler drop at the last position. The button then
    // goes back to held, so that a test can start another drag straight away.
    void release()
    {
        platform::setPrimaryMouseButtonOverride(0);
        m_handler->slotTimeout();
        platform::setPrimaryMouseButtonOverride(1);
    }
    // Polls for up to ten seconds and returns as soon as the condition holds. It is meant for file
    // operations that may finish after release() has returned.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

    QDrapHandler *m_handler = nullptr;
    // Stays 0 as long as a drag is handled between the cards alone.
    int m_systemDrags = 0;
};

TEST_F(CardDragTest, TileDroppedOntoAFolderRowOfAnotherCardMovesIntoIt)
{
    const QString doc = make(QStringLiteral("draft.txt"));
    const QString folder = make(QStringLiteral("Projects/"));
    auto *docs = makeCard(CardFilterFiles, QPoint(20, 20));
    auto *folders = makeCard(CardFilterFolders, QPoint(400, 20));
    publish();
    shown(folders);
    DesktopFileRow *source = docs->rowForPath(doc);
    DesktopFileRow *target = folders->rowForPath(folder);
    ASSERT_TRUE(source && target);

    startDrag(docs, {source});
    EXPECT_EQ(m_handler->dragItem()->text(), source->displayText());
    EXPECT_TRUE(QDialogDesktopCard::isPathInCurrentDrag(doc));
    moveTo(centreOf(folders, target));
    // The highlight comes from the tick in moveTo(), before anything is dropped, and has to be
    // gone again after the release.
    EXPECT_TRUE(target->dropHover());
    EXPECT_TRUE(QTooltipsEx::instance(0)->text().contains(QStringLiteral("移动到")));
    EXPECT_TRUE(QTooltipsEx::instance(0)->text().contains(QStringLiteral("Projects")));
    release();
    // Waiting for the new file first and then checking that the old one is gone tells a move from
    // a copy.
    EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(folder + QStringLiteral("/draft.txt")); }));
    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_FALSE(target->dropHover());
    EXPECT_EQ(docs->dragSourceRow(), nullptr);
    EXPECT_EQ(m_systemDrags, 0);
}

TEST_F(CardDragTest, FilesDroppedOntoAProgramStartItOnceWithThePaths)
{
    // Records process starts for the checks below, so it must exist before the drop.
    testsupport::ProcessRecorder processes;
    const QString tool = make(QStringLiteral("viewer"), "#!/bin/sh\n", true);
    const QString a = make(QStringLiteral("a.txt"));
    // The space and the dash in the name show that a path reaches the program as one argument:
    // split at the space it would give "b" and "-x.txt".
    const QString b = make(QStringLiteral("b -x.txt"));
    auto *apps = makeCard(CardFilterApps, QPoint(400, 20));
    auto *files = makeCard(CardFilterFiles, QPoint(20, 20));
    publish();
    shown(apps);
    DesktopFileRow *program = apps->rowForPath(tool);
    ASSERT_TRUE(program);
    startDrag(files, {files->rowForPath(a), files->rowForPath(b)});
    moveTo(centreOf(apps, program));
    EXPECT_TRUE(QTooltipsEx::instance(0)->text().contains(QStringLiteral("打开")));
    release();
    // Two files give a single start with both paths, in the order they were dragged.
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.at(0).program, tool);
    EXPECT_EQ(processes.starts.at(0).arguments, QStringList({a, b}));
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << "nothing moves";
}

TEST_F(CardDragTest, FilesDroppedOntoALauncherStartItAsADoubleClickWouldWithTheFiles)
{
    testsupport::ProcessRecorder processes;
    // The programs the launchers start (the applications card shows a
    // launcher whose program is there).
    const QString programs = m_dir.scratchPath() + QStringLiteral("/opt/my apps");
    // The folder name holds a space, so the Exec lines below must quote the program, and the
    // recorded program must come out without the quotes.
    const QString view = programs + QStringLiteral("/view");
    const QString one = programs + QStringLiteral("/single");
    for (const QString &program : {view, one}) {
        SCOPED_TRACE(program.toStdString());
        ASSERT_TRUE(m_dir.writeFile(program, "#!/bin/sh\n"));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    }
    // %U takes a list of URLs, so one start can serve all the dropped files.
    const QString viewer =
        make(QStringLiteral("Viewer.desktop"),
             "[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + view.toUtf8() + "\" --open %U\n", true);
    // %f takes a single path, so two files need two starts. This launcher is made without the
    // final true that the first one has, and it is the one that asks before starting.
    const QString single =
        make(QStringLiteral("Single.desktop"),
             "[Desktop Entry]\nType=Application\nName=Single\nExec=\"" + one.toUtf8() + "\" %f\n");
    const QString a = make(QStringLiteral("a.txt"));
    const QString b = make(QStringLiteral("b -x.txt"));
    auto *apps = makeCard(CardFilterApps, QPoint(400, 20));
    auto *files = makeCard(CardFilterFiles, QPoint(20, 20));
    publish();
    shown(apps);
    // The rows are looked up anew on each call, so no row pointer is kept from one drop to the
    // next.
    auto dropOnto = [&](const QString &launcher) {
        DesktopFileRow *row = apps->rowForPath(launcher);
        ASSERT_TRUE(row);
        startDrag(files, {files->rowForPath(a), files->rowForPath(b)});
        moveTo(centreOf(apps, row));
        release();
    };
    // Fully encoded, a space becomes %20, so "b -x.txt" ends in "b%20-x.txt".
    auto url = [](const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };

    // A trusted launcher: its Exec line with the files for %U, no shell.
    dropOnto(viewer);
    ASSERT_EQ(processes.starts.size(), 1);
    EXPECT_EQ(processes.starts.at(0).program, view);
    EXPECT_EQ(processes.starts.at(0).arguments, QStringList({QStringLiteral("--open"), url(a), url(b)}));

    // One that is not trusted asks first; no starts nothing.
    processes.starts.clear();
    {
        // The inner block ends this object before the next one is made, so the "no" and the "yes"
        // answers never overlap.
        testsupport::LauncherTrustAnswers answers(false);
        dropOnto(single);
        EXPECT_EQ(answers.asked, QStringList{single});
        EXPECT_TRUE(processes.starts.isEmpty());
    }
    // Yes: once per file for %f.
    testsupport::LauncherTrustAnswers answers(true);
    dropOnto(single);
    // The question comes once for the whole drop, although two starts follow.
    EXPECT_EQ(answers.asked, QStringList{single});
    ASSERT_EQ(processes.starts.size(), 2);
    EXPECT_EQ(processes.starts.at(0).program, one);
    EXPECT_EQ(processes.starts.at(0).arguments, QStringList{a});
    EXPECT_EQ(processes.starts.at(1).arguments, QStringList{b});
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << "nothing moves";
}

TEST_F(CardDragTest, ItemsDroppedOntoTheRecycleBinGoToTheTrashWithoutAQuestion)
{
    int questions = 0;
    // The callback agrees to everything, so the file would reach the trash even if a question were
    // asked; only the counter can show that none was.
    platform::setTrashConfirmation([&](const QStringList &, quintptr) {
        ++questions;
        return true;
    });
    const QString doc = make(QStringLiteral("old.txt"));
    auto *apps = makeCard(CardFilterApps, QPoint(400, 20));
    auto *files = makeCard(CardFilterFiles, QPoint(20, 20));
    publish();
    shown(apps);
    DesktopFileRow *bin = nullptr;
    // The recycle bin is a special item, so it is found by its id and not by a path.
    for (DesktopFileRow *row : apps->rows()) {
        if (row->specialId() == DesktopFileRow::RecycleBin)
            bin = row;
    }
    ASSERT_TRUE(bin);
    startDrag(files, {files->rowForPath(doc)});
    moveTo(centreOf(apps, bin));
    release();
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(doc); }));
    // The trash keeps an info file named after the trashed item, which tells trashing from plain
    // deletion.
    EXPECT_TRUE(QFileInfo::exists(platform::homeTrashFolder() + QStringLiteral("/info/old.txt.trashinfo")));
    EXPECT_EQ(questions, 0);
}

TEST_F(CardDragTest, DropOntoEmptySpaceOfTheSourceCardDoesNothingAndOntoAnotherCardClaimsIt)
{
    const QString a = make(QStringLiteral("a.txt"));
    const QString b = make(QStringLiteral("b.txt"));
    auto *files = makeCard(CardFilterFiles, QPoint(20, 20));
    publish();
    startDrag(files, {files->rowForPath(a), files->rowForPath(b)});
    // The point lies inside the source card, well below its two rows.
    moveTo(files->mapToGlobal(QPoint(120, 380)));
    release();
    // There is no event to wait for when nothing should happen, so a short pause gives an unwanted
    // move time to show up.
    QTest::qWait(100);
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
    EXPECT_EQ(fileNamesOf(files), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(m_handler->isIdle());
    // The preview lets go of its items when the drag ends, even though nothing was dropped
    // anywhere.
    EXPECT_TRUE(m_handler->dragItem()->items().isEmpty());
}

TEST_F(CardDragTest, ApplicationDraggedBeforeAnotherIsReorderedAndSpecialRowsStayFirst)
{
    const QString alpha = make(QStringLiteral("alpha"), "#!/bin/sh\n", true);
    const QString beta = make(QStringLiteral("beta"), "#!/bin/sh\n", true);
    const QString gamma = make(QStringLiteral("gamma"), "#!/bin/sh\n", true);
    auto *apps = makeCard(CardFilterApps);
    publish();
    shown(apps);
    const QStringList before = fileNamesOf(apps);
    ASSERT_EQ(before, QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));

    DesktopFileRow *g = apps->rowForPath(gamma);
    DesktopFileRow *a = apps->rowForPath(alpha);
    startDrag(apps, {g});
    DesktopFileView *view = apps->listView();
    const QRect r = view->visualRect(view->fileModel()->indexOf(a));
    // Three pixels inside the left edge of the tile means "insert before it"; the centre would
    // mean the tile itself.
    const QPoint leftOfAlpha = view->viewport()->mapToGlobal(QPoint(r.left() + 3, r.center().y()));
    moveTo(leftOfAlpha);
    // (-2, -2) stands for no insertion point, as the check after the release confirms.
    EXPECT_NE(apps->dropInsertionCell(), QPoint(-2, -2));
    release();
    EXPECT_EQ(fileNamesOf(apps),
              QStringList({QStringLiteral("gamma"), QStringLiteral("alpha"), QStringLiteral("beta")}));
    // names() lists the special items too, while fileNamesOf() leaves them out, so both are needed
    // to see the whole order.
    EXPECT_EQ(names(apps).mid(0, 3), QStringList({QStringLiteral("[computer]"), QStringLiteral("[recycle]"),
                                                  QStringLiteral("[control]")}));
    EXPECT_EQ(apps->dropInsertionCell(), QPoint(-2, -2));
    // Re-ordering changes only the card's order; the file stays where it is.
    EXPECT_TRUE(QFileInfo::exists(gamma));

    // Into the empty area after the last tile: to the end.
    startDrag(apps, {apps->rowForPath(gamma)});
    moveTo(view->viewport()->mapToGlobal(QPoint(view->viewport()->width() - 4, view->viewport()->height() - 4)));
    // (-1, -1) means append at the end. The order goes from gamma, alpha, beta back to alpha,
    // beta, gamma.
    EXPECT_EQ(apps->dropInsertionCell(), QPoint(-1, -1));
    release();
    EXPECT_EQ(fileNamesOf(apps),
              QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));

    // Before the computer item: the special items stay first.
    DesktopFileRow *computer = apps->rows().first();
    ASSERT_EQ(computer->specialId(), DesktopFileRow::Computer);
    startDrag(apps, {apps->rowForPath(beta)});
    const QRect rc = view->visualRect(view->fileModel()->indexOf(computer));
    moveTo(view->viewport()->mapToGlobal(QPoint(rc.left() + 3, rc.center().y())));
    release();
    // The drop asks for the very first place, but beta lands at index 3, right behind the three
    // special items and ahead of the other applications.
    EXPECT_EQ(names(apps).mid(0, 4), QStringList({QStringLiteral("[computer]"), QStringLiteral("[recycle]"),
                                                  QStringLiteral("[control]"), QStringLiteral("beta")}));

    // Released over its own tile: no change.
    startDrag(apps, {apps->rowForPath(alpha)});
    moveTo(centreOf(apps, apps->rowForPath(alpha)));
    release();
    // mid(3) skips the special items; the order left by the previous drop must still stand.
    EXPECT_EQ(names(apps).mid(3),
              QStringList({QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("gamma")}));
}

// An item dragged inside its own card drops onto a row only when the
// preview lies wholly on that row; the row under the pointer alone is not
// enough.
TEST_F(CardDragTest, AnOwnItemGoesIntoAFolderOnlyWithThePreviewWhollyOnIt)
{
    const struct
    {
        const char *name;
        int dy; // pointer offset from the folder row's centre, in row heights
        bool moves;
    } cases[] = {
        {"preview wholly on the folder row", 0, true},
        {"pointer near the top edge, preview over the row above too", -1, false},
        {"pointer near the bottom edge, preview below the row too", 1, false},
    };
    // The documents card shows files and folders.
    auto *files = makeCard(CardFilterDocuments, QPoint(20, 20));
    DesktopFileView *view = files->listView();
    view->setItemStyle(false); // rows as wide as the card
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both are made anew for each case, since the first case moves the file away and every
        // case ends by removing them.
        const QString doc = make(QStringLiteral("draft.txt"));
        const QString folder = make(QStringLiteral("Projects/"));
        publish();
        shown(files);
        DesktopFileRow *source = files->rowForPath(doc);
        DesktopFileRow *target = files->rowForPath(folder);
        ASSERT_TRUE(source && target);
        startDrag(files, {source});
        // The preview's caption in the card palette's caption colour.
        EXPECT_EQ(m_handler->dragItem()->textColor(),
                  QSkinManager::cardPaletteForSkin(files->skinId()).color(CardPalette::TextSecondary));
        const QRect r = view->visualRect(view->fileModel()->indexOf(target));
        // A preview larger than the row could never lie wholly on it, and the first case would
        // then fail for the wrong reason.
        ASSERT_LE(m_handler->dragItem()->height(), r.height()) << "the preview fits on a row";
        ASSERT_LE(m_handler->dragItem()->width(), r.width());
        // Only the sign of dy counts: 0 is the centre, -1 is two pixels below the top edge and 1
        // two pixels above the bottom edge. The pointer is thus on the folder row in all three
        // cases, and only the preview's overlap differs.
        const int y = c.dy == 0 ? r.center().y() : c.dy < 0 ? r.top() + 2 : r.bottom() - 2;
        const QPoint at = view->viewport()->mapToGlobal(QPoint(r.center().x(), y));
        moveTo(at);
        // The tooltip is shared and may still hold the text of an earlier case, so it counts only
        // while visible.
        EXPECT_EQ(QTooltipsEx::instance(0)->isVisible()
                      && QTooltipsEx::instance(0)->text().contains(QStringLiteral("移动到")),
                  c.moves);
        release();
        if (c.moves)
            EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(folder + QStringLiteral("/draft.txt")); }));
        else
            EXPECT_TRUE(QFileInfo::exists(doc)) << "nothing moved";
        EXPECT_TRUE(m_handler->isIdle());
        QFile::remove(doc);
        QDir(folder).removeRecursively();
        // Publishing after the removal takes the old rows off the card before the next case
        // creates the same names.
        publish();
    }
}

TEST_F(CardDragTest, CardTornDownDuringItsDragEndsTheDragWithoutADrop)
{
    const QString a = make(QStringLiteral("a.txt"));
    auto *files = makeCard(CardFilterFiles, QPoint(20, 20));
    publish();
    startDrag(files, {files->rowForPath(a)});
    // The spy is attached once the drag is running, so it sees only what the teardown causes.
    QSignalSpy released(m_handler, &QDrapHandler::sigMouseGlobalBtnReleased);
    files->releaseResources();
    // No tick is run after the teardown, so releaseResources() itself has to stop the drag and
    // hide the preview.
    EXPECT_TRUE(m_handler->isIdle());
    EXPECT_FALSE(m_handler->isRunning());
    EXPECT_FALSE(m_handler->dragItem()->isVisible());
    // No release signal means that the drag was cancelled and did not end like a let-go button.
    EXPECT_EQ(released.count(), 0);
}
