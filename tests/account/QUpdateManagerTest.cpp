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
    // The first check may have answered before the second asked, which then
    // joins no running task: one or two answers, each the server's failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty() && !updates->checking; }, 20000));
    QTest::qWait(100);
    ASSERT_LE(results.size(), 2);
    for (const QList<QVariant> &result : qAsConst(results))
        EXPECT_EQ(result.at(0).toInt(), QUpdateManager::RequestFailed);
}
