#include "account/QUpdateManager.h"
#include "tests/account/UpdateServer.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(QUpdateManager, AChecksResultComesFromItsThreadNeverInsideStartCheck)
{
    UpdateServer server;
    ASSERT_TRUE(server.isValid());
    server.setCheck(503, "busy");
    QUpdateManager *updates = QUpdateManager::instance();
    QSignalSpy results(updates, &QUpdateManager::sigUpdateCheckResult);
    updates->startCheck(0);
    EXPECT_EQ(updates->mode, 0);
    EXPECT_FALSE(updates->showProgress);
    updates->startCheck(1); // a task still checking is not stopped
    EXPECT_EQ(updates->mode, 1);
    EXPECT_TRUE(updates->showProgress);
    EXPECT_TRUE(results.isEmpty()); // never inside startCheck
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 20000));
    EXPECT_EQ(results.at(0).at(0).toInt(), QUpdateManager::RequestFailed);
    EXPECT_EQ(results.at(1).at(0).toInt(), QUpdateManager::RequestFailed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !updates->checking; }, 5000));
}
