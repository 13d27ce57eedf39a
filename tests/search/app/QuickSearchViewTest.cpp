/*
 * Drives the quick search view over the fixture's small tree, from typed text through the wait for
 * the index to the result, the view switch and the shutdown. The fixture's SetUp has put the
 * volumes factory and fresh settings in place before either test creates its view.
 */
#include "SearchAppFixture.h"

#include "search/app/QTextSwitchKx.h"
#include "search/engine/IndexService.h"
#include "widgets/QLineEditKx.h"

#include <QPushButton>
#include <QSignalSpy>

using searchapp::QViewQuickSearch;

using QuickSearchView = SearchAppTest;

TEST_F(QuickSearchView, TypingAndClearingWithinTheDebounceStartsNothing)
{
    QViewQuickSearch view;
    QTest::keyClicks(view.queryEdit(), QStringLiteral("foo"));
    QTest::qWait(100);
    view.queryEdit()->clear();
    // Long enough that a search still pending from the keystrokes would show in the checks below.
    QTest::qWait(500);
    EXPECT_FALSE(view.isBusy());
    EXPECT_FALSE(view.isIndexReady()); // not even the index was asked for
    EXPECT_EQ(view.currentResult(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(view.indexService()->processIndexFilePath()));
}

TEST_F(QuickSearchView, AQueryTypedBeforeTheIndexWaitsForItAndTheNewestOneRuns)
{
    QViewQuickSearch view;
    view.applyKeyword(QStringLiteral("bar"));
    EXPECT_TRUE(view.isBusy());
    EXPECT_EQ(view.statusText(), QStringLiteral("正在准备索引..."));
    // Replaces the waiting keyword. "bar" and "food" match one file each, so the total of 1 cannot
    // tell them apart; queryText() does, and it also shows that the blanks were trimmed.
    view.applyKeyword(QStringLiteral(" food "));
    ASSERT_TRUE(waitFor([&] { return view.currentResult() && !view.isBusy(); }));
    EXPECT_EQ(view.queryText(), QStringLiteral("food"));
    EXPECT_EQ(view.currentResult()->totalCount, 1u);
    EXPECT_TRUE(view.isIndexReady());

    // The switch: detail, written to the settings and announced.
    QSignalSpy mode(&view, &QViewQuickSearch::sigViewModeChanged);
    ASSERT_EQ(view.viewSwitch()->options().value(1), QStringLiteral("详细"));
    view.viewSwitch()->setCurrentIndex(1);
    ASSERT_EQ(mode.size(), 1);
    EXPECT_EQ(mode.at(0).at(0).toInt(), 1);
    EXPECT_EQ(searchapp::QSettingManager::instance()->searchShowMode(), 1);

    view.shutdown();
    EXPECT_TRUE(view.isShutDown());
    EXPECT_EQ(view.indexService(), nullptr);
    view.applyKeyword(QStringLiteral("bar")); // nothing runs any more
    EXPECT_FALSE(view.isBusy());
}
