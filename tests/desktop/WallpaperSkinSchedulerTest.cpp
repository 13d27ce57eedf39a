// The automatic skin's scheduling on its own, over a picture, a generation
// and a toast of the test's: switching it on announces the matched preset,
// switching it off after a change says so, and a result from an older
// picture is dropped.
#include "desktop/WallpaperSkinScheduler.h"

#include "desktop/QTaskWallpaperSkin.h"

#include "cards/skins/QSkinManager.h"
#include "core/QSettingManager.h"

#include "tests/support/TempInstallDir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a scheduler through a Host made of lambdas, so the tests control what it sees and record
// what it says. The picture, generation counter and toast list live in the fixture, while the
// other callbacks give fixed answers. Results reach the shared QSettingManager, where the tests
// read the chosen skin id. Waiting goes through the Qt event loop, and teardown lets a running
// task finish before the scheduler and settings are dropped.
constexpr int kMossId = 7;

class WallpaperSkinSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettingManager::resetInstanceForTests();
        QSettingManager *settings = QSettingManager::instance();
        settings->setDesktopManagerEnabled(true);
        // Starting from 0 makes a switch to kMossId visible as a change.
        settings->setCardSkinId(0);
        m_picture = QPixmap(320, 180);
        m_picture.fill(QColor(46, 120, 60));

        WallpaperSkinScheduler::Host host;
        // The lambdas capture the fixture, so the scheduler must not outlive it; TearDown destroys
        // it while the members still exist.
        host.picture = [this] { return m_picture; };
        host.pictureOk = [] { return true; };
        host.recapturePending = [] { return false; };
        host.generation = [this] { return m_generation; };
        host.newGeneration = [this] { ++m_generation; };
        host.size = [] { return QSize(320, 180); };
        host.cards = [] { return QList<QDialogSkinBase *>(); };
        host.toast = [this](const QString &text) { m_toasts.append(text); };
        m_scheduler = std::make_unique<WallpaperSkinScheduler>(std::move(host));
    }

    void TearDown() override
    {
        m_scheduler->waitForTask();
        m_scheduler.reset();
        QSettingManager::resetInstanceForTests();
    }

    // Both conditions are needed: with no task but a run still wanted, another could start.
    // Returns false if that state is not reached within five seconds.
    bool runEnded()
    {
        return QTest::qWaitFor([this] { return m_scheduler->task() == nullptr && !m_scheduler->isWanted(); },
                               5000);
    }

    testsupport::TempInstallDir m_dir;
    QPixmap m_picture;
    quint64 m_generation = 0;
    QStringList m_toasts;
    std::unique_ptr<WallpaperSkinScheduler> m_scheduler;
};

TEST_F(WallpaperSkinSchedulerTest, SwitchingOnAnnouncesTheMatchAndSwitchingOffAfterAChangeSaysSo)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoWallpaperSkin(true);
    m_scheduler->update(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->cardSkinId() == kMossId; }, 5000));
    // The skin id can change before the run is fully over, so the toasts are compared only after
    // it has ended.
    ASSERT_TRUE(runEnded());
    const QString moss = QString::fromUtf8(QSkinManager::findSkinPreset(kMossId).name);
    // Comparing the whole list also proves that there was exactly one toast.
    EXPECT_EQ(m_toasts, QStringList{QStringLiteral("已为你匹配「%1」皮肤").arg(moss)});

    settings->setAutoWallpaperSkin(false);
    m_scheduler->update(true, false);
    EXPECT_EQ(m_toasts.size(), 1) << "switched off without a change: nothing to say";
    m_scheduler->update(true, true);
    EXPECT_EQ(m_toasts.last(), QStringLiteral("已关闭随壁纸智能换肤"));
}

TEST_F(WallpaperSkinSchedulerTest, AResultFromAnOlderPictureIsDropped)
{
    QSettingManager *settings = QSettingManager::instance();
    settings->setAutoWallpaperSkin(true);
    m_scheduler->request();
    // Starting directly makes the task available at once, without waiting for the event loop to
    // get to the request.
    m_scheduler->start();
    QTaskWallpaperSkin *task = m_scheduler->task();
    ASSERT_NE(task, nullptr);
    // The picture's generation moves on while the task is under way, so its result belongs to an
    // earlier number when the event loop next runs.
    ++m_generation;
    ASSERT_TRUE(task->wait(5000));
    ASSERT_TRUE(runEnded());
    // The picture is green and would otherwise select kMossId, so an unchanged 0 shows the result
    // was discarded.
    EXPECT_EQ(settings->cardSkinId(), 0);
    EXPECT_TRUE(m_toasts.isEmpty());
}

} // namespace
