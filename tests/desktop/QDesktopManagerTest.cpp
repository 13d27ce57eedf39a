#include "desktop/monitor/QDesktopManager.h"

#include "core/QSettingManager.h"
#include "desktop/monitor/CustomRootMonitorService.h"
#include "desktop/monitor/QTaskDesktopMonitor.h"
#include "tests/desktop/DesktopFolderFixture.h"
#include "tests/support/StuckWatchers.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

class DesktopManager : public DesktopFolderFixture
{
protected:
    void SetUp() override
    {
        DesktopFolderFixture::SetUp();
        QSettingManager::resetInstanceForTests();
    }
    void TearDown() override { QSettingManager::resetInstanceForTests(); }
};

// The whole life of the process-wide manager (it exists once per process):
// the monitor follows Desktop/Enable, listings reach the manager, and the
// quit path ends within its bounds although a watcher is stuck.
TEST_F(DesktopManager, FollowsTheSettingAndShutsDownWithinBounds)
{
    ASSERT_TRUE(touch(desktopPath("doc.txt")));
    QSettingManager *settings = QSettingManager::instance();
    ASSERT_FALSE(settings->isDesktopManagerEnabled());
    QDesktopManager *manager = QDesktopManager::instance();
    QSignalSpy changed(manager, &QDesktopManager::sigDesktopListChanged);

    manager->startMonitor();
    QTaskDesktopMonitor *monitor = manager->monitor();
    ASSERT_TRUE(monitor);
    manager->startMonitor();
    EXPECT_EQ(manager->monitor(), monitor);
    QTest::qWait(800);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(manager->hasListing());

    settings->setDesktopManagerEnabled(true);
    ASSERT_TRUE(changed.wait(15000));
    EXPECT_TRUE(manager->hasListing());
    EXPECT_EQ(fileNames(manager->listing()), QStringList{"doc.txt"});

    CustomRootMonitorService *roots = manager->customRootMonitor();
    ASSERT_TRUE(roots);
    EXPECT_EQ(manager->customRootMonitor(), roots);

    // A custom folder on a file system that does not answer.
    testsupport::StuckWatchers stuck;
    const QString custom = m_install.scratchPath() + QStringLiteral("/custom");
    ASSERT_TRUE(QDir().mkpath(custom));
    roots->addRoot(custom);
    ASSERT_TRUE(stuck.waitHeld());

    QElapsedTimer timer;
    timer.start();
    manager->beginShutdown();
    EXPECT_TRUE(manager->isShuttingDown());
    EXPECT_EQ(manager->customRootMonitor(), nullptr);
    manager->shutdown();
    // Both waits may run out; what follows them is the threads' own work,
    // which a loaded machine can stretch, but never by a stuck watcher's
    // whole life.
    const int schedulingSlackMs = 2000;
    EXPECT_LT(timer.elapsed(),
              CustomRootMonitorService::StopWaitMs + QDesktopManager::MonitorStopWaitMs + schedulingSlackMs);
    EXPECT_EQ(manager->monitor(), nullptr);

    stuck.release();
    const int seen = changed.count();
    manager->requestRescan();
    ASSERT_TRUE(touchFile(desktopPath("late.txt")));
    QTest::qWait(600);
    EXPECT_EQ(changed.count(), seen);
}

} // namespace
