// The flat result list: sections by keyword and state, one flat index over
// the web rows and the local rows, keys, clicks and coalesced refreshes.

#include "search/app/QTableViewKxEx.h"
#include "search/app/WebSearchDemoModel.h"
#include "widgets/WidgetOptions.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Holds a list over a model of five columns and four local rows. A keyword adds two web rows in
// front, so local row r has the flat index 2 + r in the tests below; without a keyword both
// numbers are the same. The model is declared before the list, so it is destroyed after it and the
// list never refers to a dead model.
class FlatResultList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setWidgetOptions(searchProgramWidgetOptions());
        m_local.setColumnCount(5);
        setLocalRows(4);
        m_list.resize(640, 600);
        m_list.setTableModel(m_list.localTable(), &m_local);
        m_list.show();
        // Changes are collected and laid out once from the event loop. The tests wait like this
        // after a change before they look at rows or geometry.
        QTest::qWait(10);
    }
    // The widget options are global, so the defaults are put back for the tests that follow.
    void TearDown() override { setWidgetOptions(WidgetOptions()); }

    void setLocalRows(int rows)
    {
        m_local.setRowCount(rows);
        // Only the name column is filled. The model takes ownership of each item and deletes it
        // with its row.
        for (int r = 0; r < rows; ++r)
            m_local.setItem(r, 1, new QStandardItem(QStringLiteral("file%1.txt").arg(r)));
    }

    void key(int k) { QTest::keyClick(&m_list, Qt::Key(k)); }

    QStandardItemModel m_local;
    QTableViewKxEx m_list;
};

} // namespace

TEST_F(FlatResultList, WithoutKeywordOnlyTheStartHintShowsAndWebRowsDoNotCount)
{
    // A keyword of blanks counts as none, so both rounds expect the same page.
    for (const QString &keyword : {QString(), QStringLiteral("   ")}) {
        SCOPED_TRACE(keyword.toStdString());
        m_list.setKeyword(keyword);
        // Lays out at once instead of waiting for the event loop.
        m_list.updateFlatLayout();
        EXPECT_TRUE(m_list.startHint()->isVisible());
        EXPECT_GE(m_list.startHint()->minimumHeight(), 160);
        EXPECT_FALSE(m_list.webTable()->isVisible());
        EXPECT_FALSE(m_list.localHeader()->isVisible());
        EXPECT_EQ(m_list.webRowCount(), 0);
        EXPECT_EQ(m_list.flatRowCount(), 4);
    }
}

TEST_F(FlatResultList, AKeywordShowsTwoWebRowsAboveTheLocalGroup)
{
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    EXPECT_FALSE(m_list.startHint()->isVisible());
    EXPECT_TRUE(m_list.webHeader()->isVisible());
    EXPECT_EQ(m_list.webRowCount(), 2);
    EXPECT_EQ(m_list.flatRowCount(), 6);
    EXPECT_EQ(m_list.webTable()->height(), 104); // two 48-px rows and the 8-px bottom margin
    EXPECT_LT(m_list.webTable()->geometry().bottom(), m_list.localTable()->geometry().top());
    EXPECT_TRUE(m_list.localTable()->isVisible());
}

TEST_F(FlatResultList, ArrowsHomeAndEndMoveTheActiveRowWithinTheRows)
{
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    QSignalSpy changed(&m_list, &QTableViewKxEx::activeFlatIndexChanged);
    key(Qt::Key_Down);
    EXPECT_EQ(m_list.activeFlatIndex(), 0); // the first web row
    m_list.setActiveFlatIndex(-1, false);
    // With no active row, Up enters from the bottom. Two web rows and four local rows make 5 the
    // last index, which is row 3 of the local table.
    key(Qt::Key_Up);
    EXPECT_EQ(m_list.activeFlatIndex(), 5); // the last local row
    EXPECT_EQ(m_list.localTable()->hoverRow(), 3);
    EXPECT_EQ(m_list.webTable()->hoverRow(), -1);
    // The keys stop at both ends and do not wrap: Down stays on 5 here, and Up stays on 0 below.
    key(Qt::Key_Down);
    EXPECT_EQ(m_list.activeFlatIndex(), 5);
    key(Qt::Key_Home);
    EXPECT_EQ(m_list.activeFlatIndex(), 0);
    // The highlight moves from one table to the other; the table without the active row is reset
    // to -1, so only one row is marked.
    EXPECT_EQ(m_list.webTable()->hoverRow(), 0);
    EXPECT_EQ(m_list.localTable()->hoverRow(), -1);
    key(Qt::Key_Up);
    EXPECT_EQ(m_list.activeFlatIndex(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(m_list.activeFlatIndex(), 5);
    // An index past the end is clamped to the last row and not refused.
    m_list.setActiveFlatIndex(99, false);
    EXPECT_EQ(m_list.activeFlatIndex(), 5);
    m_list.setActiveFlatIndex(2, true);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toInt(), 2);
}

TEST_F(FlatResultList, EnterOpensTheActiveRowAndF2RenamesOnlyLocalRows)
{
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    QSignalSpy opened(&m_list, &QTableViewKxEx::flatRowDoubleClicked);
    QSignalSpy rename(&m_list, &QTableViewKxEx::flatRowRenameRequested);
    key(Qt::Key_Return); // no active row yet
    EXPECT_TRUE(opened.isEmpty());
    m_list.setActiveFlatIndex(3, false);
    key(Qt::Key_Enter);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 3);
    // NoButton tells the receiver that the row was opened by key and not by mouse.
    EXPECT_EQ(opened.at(0).at(1).toInt(), int(Qt::NoButton));

    m_list.setActiveFlatIndex(1, false);
    // The event is built here and not through key(), because its accepted flag is read afterwards.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(&m_list, &f2);
    EXPECT_TRUE(f2.isAccepted()); // consumed on a web row
    EXPECT_TRUE(rename.isEmpty());
    m_list.setActiveFlatIndex(2, false);
    key(Qt::Key_F2);
    ASSERT_EQ(rename.size(), 1);
    EXPECT_EQ(rename.at(0).at(0).toInt(), 2);
}

TEST_F(FlatResultList, AClickOnALocalRowCountsTheWebRowsFirst)
{
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    QSignalSpy changed(&m_list, &QTableViewKxEx::activeFlatIndexChanged);
    QSignalSpy clicked(&m_list, &QTableViewKxEx::flatRowClicked);
    QSignalSpy menu(&m_list, &QTableViewKxEx::flatRowContextMenuRequested);
    // The signals of the inner table are emitted by hand. Local row 3 becomes 2 + 3 = 5. The
    // second click on the same row is reported as a click again, but the active index changes only
    // once.
    emit m_list.localTable()->rowClicked(3, Qt::LeftButton, Qt::NoModifier);
    emit m_list.localTable()->rowClicked(3, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 5);
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 5);
    emit m_list.webTable()->rowContextMenuRequested(1, QPoint(3, 4));
    // Row -1 stands for a click beside the rows. It is dropped, so the one request that gets
    // through is that of web row 1, whose flat index is the same.
    emit m_list.localTable()->rowContextMenuRequested(-1, QPoint(3, 4));
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 1);
}

TEST_F(FlatResultList, ShrinkingRowsMoveTheActiveRowAndNoRowsClearIt)
{
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    m_list.setActiveFlatIndex(5, false);
    QSignalSpy changed(&m_list, &QTableViewKxEx::activeFlatIndexChanged);
    // Two local rows remain, so the flat list has 2 + 2 rows and the active index 5 drops to the
    // last one, 3, which is local row 1.
    m_local.removeRows(2, 2);
    QTest::qWait(10);
    EXPECT_EQ(m_list.activeFlatIndex(), 3);
    EXPECT_EQ(m_list.localTable()->hoverRow(), 1);
    ASSERT_EQ(changed.count(), 1);

    // Without a keyword only local rows count; when they vanish the index is -1, announced once.
    m_list.setKeyword(QString());
    EXPECT_EQ(m_list.activeFlatIndex(), -1); // cleared with the keyword, silently
    // No web rows count now, so flat index 1 is local row 1. This is the second announced change,
    // after the 3 above.
    m_list.setActiveFlatIndex(1, false);
    m_local.removeRows(0, 2);
    QTest::qWait(10);
    EXPECT_EQ(m_list.activeFlatIndex(), -1);
    ASSERT_EQ(changed.count(), 3); // 3, 1, then -1 once
    EXPECT_EQ(changed.last().at(0).toInt(), -1);
}

TEST_F(FlatResultList, TheStatePageFollowsBusyNoResultsAndTheWindowForm)
{
    setLocalRows(0);
    m_list.setViewMode(QTableViewKx::ViewCompact);
    m_list.setKeyword(QStringLiteral(" 报告 "));
    m_list.setBusy(true);
    m_list.setCompactWindow(true);
    QTest::qWait(10);
    // The compact window leaves out the header and the state page of an empty local group, even
    // while a search is running.
    EXPECT_FALSE(m_list.localHeader()->isVisible());
    EXPECT_FALSE(m_list.statePages()->isVisible());

    m_list.setCompactWindow(false);
    // Switching the window form takes effect at once, as do the busy and no-results states below;
    // none of them waits for the event loop.
    EXPECT_TRUE(m_list.localHeader()->isVisible());
    EXPECT_TRUE(m_list.statePages()->isVisible());
    EXPECT_EQ(m_list.statePages()->currentIndex(), 0); // loading
    EXPECT_GE(m_list.statePages()->height(), 72);

    m_list.setBusy(false);
    m_list.setNoResults(true);
    EXPECT_EQ(m_list.statePages()->currentIndex(), 1);
    // The keyword is quoted without its surrounding blanks.
    EXPECT_EQ(m_list.emptyTitle()->text(), QStringLiteral("未找到「报告」相关结果"));
    EXPECT_EQ(m_list.emptyHint()->text(), QStringLiteral("请尝试其他关键字，或使用上方网络搜索"));
}

TEST_F(FlatResultList, RelayoutsWaitForTheEndOfASuspension)
{
    m_list.setViewMode(QTableViewKx::ViewCompact);
    m_list.setCompactWindow(true);
    m_list.setKeyword(QStringLiteral("foo"));
    QTest::qWait(10);
    const int fourRows = m_list.localTable()->height();
    EXPECT_EQ(fourRows, m_list.localTable()->contentHeight()); // the compact window shows only what is needed

    m_list.setLayoutSuspended(true);
    for (int i = 0; i < 3; ++i)
        m_list.requestFlatLayout();
    m_local.setRowCount(6); // a model change in the same turn
    // The event loop runs here, yet neither the three requests nor the two new rows may change the
    // height while the layout is suspended.
    QTest::qWait(10);
    EXPECT_EQ(m_list.localTable()->height(), fourRows);
    m_list.setLayoutSuspended(false);
    // Ending the suspension lays out at once and covers everything that was held back, so no wait
    // is needed before this check.
    EXPECT_GT(m_list.localTable()->height(), fourRows);
    EXPECT_EQ(m_list.localTable()->height(), m_list.localTable()->contentHeight());
    EXPECT_EQ(m_list.flatRowCount(), 8);
}
