// The drag of card items through the process's drag handler and the desktop
// host, with a fake pointer (the cursor set by the test, the primary button
// overridden) and a system drag replaced by the test: the own phase over the
// cards, the hand-over to the system drag outside them, the return over a
// card, and what other programs receive.
#include "tests/desktop/DesktopHostFixture.h"

#include "cards/QDialogDesktopCard.h"
#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "desktop/monitor/QDesktopManager.h"
#include "platform/mousestate_p.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using testsupport::DesktopHostTest;
using testsupport::TestCard;

namespace {

// Fills in only the path and the shown name, which drops the last suffix alone: "item0.txt" gives
// "item0" and "a.b.txt" would give "a.b".
QFileData itemAt(const QString &path)
{
    QFileData item;
    item.path = path;
    item.baseName = QFileInfo(path).completeBaseName();
    return item;
}

} // namespace

class CardDragHandOverTest : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        QDialogDesktopManager &host = attachedHostWithoutPartitions();
        m_card = new TestCard(CardFilterFiles, true, QRect(50, 50, 200, 150));
        host.addCard(m_card);
        m_card->show();
        m_todo = new TestCard(CardFilterTodo, true, QRect(400, 50, 200, 150));
        host.addCard(m_todo);
        m_todo->show();
        m_handler = QDrapHandler::instance();
        // Stands in for the system drag: it counts the call, keeps the offered paths and runs the
        // test's hook while the handler believes the drag to be under way. Returning true reports
        // a drop.
        m_handler->setSystemDragRunner([this](const QStringList &paths) {
            ++m_runs;
            m_offered = paths;
            if (m_duringSystemDrag)
                m_duringSystemDrag();
            return true;
        });
        m_handler->setSystemDragCanceller([this] { ++m_cancels; });
        // 1 holds the button down, 0 releases it, and -1 in TearDown ends the override.
        platform::setPrimaryMouseButtonOverride(1);
    }
    void TearDown() override
    {
        // The handler belongs to the process and outlives the test. A drag left open is cancelled
        // first, while the test's runner and canceller are still set; then both are removed,
        // because they capture this.
        if (!m_handler->isIdle())
            m_handler->cancelDrag();
        m_handler->setSystemDragRunner({});
        m_handler->setSystemDragCanceller({});
        platform::setPrimaryMouseButtonOverride(-1);
        DesktopHostTest::TearDown();
    }

    QPoint global(const QPoint &hostPoint) const { return m_host->mapToGlobal(hostPoint); }
    // Moves the fake pointer and lets the handler poll once.
    void pointerTo(const QPoint &hostPoint)
    {
        QCursor::setPos(global(hostPoint));
        m_handler->slotTimeout();
    }
    // Starts a drag of count items, named item0.txt, item1.txt and so on, from a point over the
    // file card. The handler must be idle, so a test can't begin a second drag on top of the
    // first.
    void begin(int count = 1)
    {
        QList<QFileData> items;
        for (int i = 0; i < count; ++i)
            items.append(itemAt(m_desktopFolder + QStringLiteral("/item%1.txt").arg(i)));
        QCursor::setPos(global(QPoint(100, 100)));
        ASSERT_TRUE(m_handler->isIdle());
        m_handler->beginDrag(items, QPixmap(), 24, 24, QStringLiteral("item0"));
    }

    TestCard *m_card = nullptr;
    TestCard *m_todo = nullptr;
    QDrapHandler *m_handler = nullptr;
    int m_runs = 0;
    int m_cancels = 0;
    QStringList m_offered;
    // Runs inside the replaced system drag, the only moment at which a test can move the pointer
    // while that drag is on.
    std::function<void()> m_duringSystemDrag;
};

TEST_F(CardDragHandOverTest, DragThatStaysOverTheCardsEndsWithOneReleaseWhileItsItemsAreStillThere)
{
    QSignalSpy moves(m_handler, &QDrapHandler::sigMouseGlobalPos);
    int itemsAtRelease = -1;
    QPoint releasedAt;
    // The items are read inside the signal, since they are gone once the release has been handled.
    // The slot writes to locals of this test, so it is disconnected before they go out of scope.
    const auto connection =
        QObject::connect(m_handler, &QDrapHandler::sigMouseGlobalBtnReleased, m_handler, [&](QPoint pos) {
            itemsAtRelease = m_handler->dragItem()->items().size();
            releasedAt = pos;
        });
    begin(3);
    // With several items the label is the first name followed by the number of items, here 3.
    EXPECT_EQ(m_handler->dragItem()->text(), QStringLiteral("item0，……等3个项目"));
    // Paused means that the system drag is held back while the handler's own phase over the cards
    // runs.
    EXPECT_TRUE(m_handler->isPaused());
    EXPECT_TRUE(m_handler->isRunning());
    pointerTo(QPoint(120, 110));
    // The same point a second time: the poll sees no change and sends no signal, so the count
    // stays at 1.
    pointerTo(QPoint(120, 110));
    EXPECT_EQ(moves.count(), 1) << "only moves are reported";
    platform::setPrimaryMouseButtonOverride(0);
    m_handler->slotTimeout();
    QObject::disconnect(connection);
    EXPECT_EQ(itemsAtRelease, 3);
    EXPECT_EQ(releasedAt, global(QPoint(120, 110)));
    EXPECT_TRUE(m_handler->isIdle());
    EXPECT_FALSE(m_handler->isRunning());
    EXPECT_FALSE(m_handler->dragItem()->isVisible());
    EXPECT_TRUE(m_handler->dragItem()->items().isEmpty());
    // A hand-over waits for the event loop, so the loop runs once here to bring out one that
    // should not have been queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_runs, 0) << "no system drag for a drag inside the cards";
}

TEST_F(CardDragHandOverTest, OverTheTodoCardThePreviewHidesButTheDragGoesOn)
{
    begin();
    pointerTo(QPoint(110, 100));
    EXPECT_TRUE(m_handler->dragItem()->isVisible());
    pointerTo(QPoint(450, 100));
    EXPECT_FALSE(m_handler->dragItem()->isVisible());
    EXPECT_TRUE(m_handler->isPaused());
    EXPECT_TRUE(m_handler->isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_runs, 0);
}

TEST_F(CardDragHandOverTest, LeavingTheCardsStartsExactlyOneSystemDragWithTheItemsPaths)
{
    QSignalSpy released(m_handler, &QDrapHandler::sigMouseGlobalBtnReleased);
    begin(2);
    // Three polls outside the cards before the event loop runs. They must add up to a single
    // hand-over and not queue one each.
    pointerTo(QPoint(700, 400));
    pointerTo(QPoint(710, 410));
    pointerTo(QPoint(720, 420));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_runs > 0; }, 10000));
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_offered, QStringList({m_desktopFolder + QStringLiteral("/item0.txt"),
                                      m_desktopFolder + QStringLiteral("/item1.txt")}));
    // The system drag ended with a drop: the whole drag ends.
    EXPECT_TRUE(m_handler->isIdle());
    EXPECT_EQ(released.count(), 1);
}

TEST_F(CardDragHandOverTest, ComingBackOverACardCancelsTheSystemDragAndTheOwnPhaseGoesOn)
{
    begin();
    bool pausedInside = false;
    // Runs while the system drag is on. At (600, 300) the pointer is still outside both cards and
    // nothing is cancelled; at (120, 120) it is over the file card, which pauses the handler and
    // calls the canceller.
    m_duringSystemDrag = [&] {
        EXPECT_TRUE(m_handler->isOleDragging());
        EXPECT_FALSE(m_handler->isPaused());
        EXPECT_FALSE(m_handler->dragItem()->isVisible());
        pointerTo(QPoint(600, 300));
        EXPECT_EQ(m_cancels, 0);
        pointerTo(QPoint(120, 120));
        pausedInside = m_handler->isPaused();
    };
    pointerTo(QPoint(700, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_runs > 0; }, 10000));
    EXPECT_EQ(m_runs, 1);
    EXPECT_TRUE(pausedInside);
    EXPECT_EQ(m_cancels, 1) << "pausing over a card cancels the system drag";
    // The runner returns true here as well, yet the drag isn't ended, because the handler had
    // already gone back to its own phase.
    EXPECT_FALSE(m_handler->isIdle()) << "the own phase goes on";
    EXPECT_TRUE(m_handler->isRunning());
    EXPECT_TRUE(m_handler->dragItem()->isVisible());

    QSignalSpy released(m_handler, &QDrapHandler::sigMouseGlobalBtnReleased);
    // The release now comes from the handler's own poll, so it is reported once, as in a drag that
    // never left the cards.
    platform::setPrimaryMouseButtonOverride(0);
    m_handler->slotTimeout();
    EXPECT_EQ(released.count(), 1);
    EXPECT_TRUE(m_handler->isIdle());
}

TEST_F(CardDragHandOverTest, ReleaseBeforeTheHandOverRunsStartsNoSystemDrag)
{
    QSignalSpy released(m_handler, &QDrapHandler::sigMouseGlobalBtnReleased);
    begin();
    pointerTo(QPoint(700, 400));
    // The button goes up after the pointer has left the cards but before the event loop has run
    // the queued hand-over.
    platform::setPrimaryMouseButtonOverride(0);
    QTest::qWait(20);
    EXPECT_EQ(m_runs, 0);
    // The hand-over was dropped without ending the drag. That is left to the next poll, which sees
    // the released button and reports it once.
    EXPECT_FALSE(m_handler->isIdle());
    m_handler->slotTimeout();
    EXPECT_EQ(released.count(), 1);
    EXPECT_TRUE(m_handler->isIdle());
}

TEST_F(CardDragHandOverTest, SystemDragOfferedDataNamesTheFilesAsUrls)
{
    // The blank, "#", "%" and "?" all have a meaning in an address, so the names only survive if
    // they are escaped: "a #1.txt" has to become "a%20%231.txt".
    const QStringList paths = {QStringLiteral("/tmp/a #1.txt"), QStringLiteral("/tmp/50% off?.png"), QString()};
    std::unique_ptr<QMimeData> data(QDrapHandler::makeMimeData(paths));
    ASSERT_EQ(data->urls().size(), 2) << "empty paths are left out";
    EXPECT_EQ(data->urls().at(0).toLocalFile(), paths.at(0));
    EXPECT_EQ(data->urls().at(1).toLocalFile(), paths.at(1));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    // File managers read this format as an action on the first line and then one address per line;
    // copy means that the files stay where they are.
    const QByteArray gnome = data->data(QStringLiteral("x-special/gnome-copied-files"));
    EXPECT_TRUE(gnome.startsWith("copy\nfile:///tmp/a%20%231.txt\n")) << gnome.constData();
    EXPECT_EQ(data->text(), paths.at(0) + QLatin1Char('\n') + paths.at(1));
}

// A file dropped by another program (an X drop on the host) over a card's
// folder row reaches the card's drop core and goes into that folder; the
// host answers with a copy so that the program keeps its file to itself.
TEST_F(CardDragHandOverTest, FileDroppedFromAnotherProgramOntoAFolderRowGoesIntoTheFolder)
{
    QDir().mkpath(m_desktopFolder + QStringLiteral("/Inbox"));
    const QString base = QSettingManager::desktopCacheDir() + QStringLiteral("desktop_folder");
    {
        // The inner block ends the settings object before the card below opens the same file.
        QDeskSettingManger s(base + QStringLiteral(".ini"));
        s.setFilterType(CardFilterFolders);
        s.setPos(QPoint(700, 300));
        s.setSize(QSize(256, 300));
        s.setJsonPath(base + QStringLiteral(".json"));
    }
    auto *card = new QDialogDesktopCard(base + QStringLiteral(".ini"), m_host.get());
    m_host->addCard(card);
    card->show();
    QDesktopManager::instance()->resetListingForTests();
    // The listing is read and handed over directly, so the test doesn't depend on when a change in
    // the folder would be noticed. Inbox had to be created before this point.
    QDesktopManager::instance()->slotDesktopChanged(listFolderItems(m_desktopFolder));
    DesktopFileRow *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            row = card->rowForPath(m_desktopFolder + QStringLiteral("/Inbox"));
            return row && row->isInModel();
        },
        10000));
    DesktopFileView *view = card->listView();
    // The row's tile is placed once the card's deferred relayout has run.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !card->isLayoutPending() && view->visualRect(view->fileModel()->indexOf(row)).isValid(); },
        10000));
    // The row's centre is taken from the view to global coordinates and further down to those of
    // the host, which receives the events. The cursor is set to the same point, so both ways of
    // asking for the position agree.
    const QPoint rowCentre =
        view->viewport()->mapToGlobal(view->visualRect(view->fileModel()->indexOf(row)).center());
    const QString source = m_dir.scratchPath() + QStringLiteral("/elsewhere/letter #2.txt");
    ASSERT_TRUE(m_dir.writeFile(source, "letter"));

    QCursor::setPos(rowCentre);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(source)});
    const QPoint at = m_host->mapFromGlobal(rowCentre);
    // The enter event comes first and must be accepted, as in a real drop. Both copy and move are
    // offered, so the copy action checked below is the host's own choice.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_host.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_host.get(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    // The file may arrive after the event has been answered, so it is waited for. The next check
    // rules out that it landed on the desktop beside the folder.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(m_desktopFolder + QStringLiteral("/Inbox/letter #2.txt")); }, 3000));
    EXPECT_FALSE(QFileInfo::exists(m_desktopFolder + QStringLiteral("/letter #2.txt")));
    // The host lets go of the card before it is deleted, so it keeps no pointer to it.
    m_host->removeCard(card);
    card->releaseResources();
    delete card;
}

// The system drag of card items is no drop onto the bare desktop: the host
// refuses it there (released over the desktop it is cancelled).
TEST_F(CardDragHandOverTest, HostRefusesTheCardsOwnSystemDrag)
{
    bool refused = false;
    // The move event is sent from within the replaced system drag, while the handler knows that
    // the dragged items come from the cards.
    m_duringSystemDrag = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_desktopFolder + QStringLiteral("/item0.txt"))});
        QDragMoveEvent move(QPoint(700, 400), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        // Starts out refused, so the event can only end up accepted if the host accepts it.
        move.ignore();
        QApplication::sendEvent(m_host.get(), &move);
        refused = !move.isAccepted();
    };
    ASSERT_TRUE(QFile(m_desktopFolder + QStringLiteral("/item0.txt")).open(QIODevice::WriteOnly));
    begin();
    pointerTo(QPoint(700, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_runs > 0; }, 10000));
    EXPECT_EQ(m_runs, 1);
    // Also fails if the hook never ran, since refused starts as false.
    EXPECT_TRUE(refused);
}
