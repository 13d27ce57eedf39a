/*
 * Runs a worker thread that polls its exit flag and checks that slotExitThread ends its loop.
 */
#include "core/Tasks/QTaskAppBase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A worker that loops until it is asked to stop.
class LoopingTask : public QTaskAppBase
{
public:
    std::atomic<int> rounds{0};

protected:
    void run() override
    {
        while (!isExitRequested()) {
            ++rounds;
            msleep(1);
        }
    }
};

} // namespace

TEST(QTaskAppBase, ExitRequestEndsTheWorkerLoop)
{
    LoopingTask task;
    EXPECT_FALSE(task.isExitRequested());
    QSignalSpy finished(&task, &QThread::finished);
    task.start();
    EXPECT_FALSE(finished.wait(200)); // still looping
    EXPECT_TRUE(task.isRunning());

    // The task object belongs to the test's thread, not to the worker it runs, so this queued call
    // is delivered only when finished.wait() below runs the event loop.
    QMetaObject::invokeMethod(&task, "slotExitThread", Qt::QueuedConnection);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
    EXPECT_TRUE(task.isExitRequested());
    EXPECT_TRUE(task.wait(10000));
    EXPECT_GT(task.rounds.load(), 0);
}
