#include "account/QUpdateManager.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(QUpdateManager, AChecksResultComesFromTheEventLoopOncePerLatestRequest)
{
    QUpdateManager *updates = QUpdateManager::instance();
    QSignalSpy results(updates, &QUpdateManager::sigUpdateCheckResult);
    updates->startCheck(0);
    EXPECT_EQ(updates->mode, 0);
    EXPECT_FALSE(updates->showProgress);
    updates->startCheck(1); // replaces the first
    EXPECT_EQ(updates->mode, 1);
    EXPECT_TRUE(updates->showProgress);
    EXPECT_TRUE(updates->checking);
    EXPECT_TRUE(results.isEmpty()); // never inside startCheck
    QTest::qWait(20);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).at(0).toInt(), QUpdateManager::RequestFailed);
    EXPECT_FALSE(updates->checking);
}
