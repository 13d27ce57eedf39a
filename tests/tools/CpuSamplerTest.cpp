// The CPU sampler of the window catcher: over a made-up process whose times
// the test sets, and over real child processes, one busy (bounded by a CPU
// time limit, so it can never spin on) and one asleep.

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeForeignWindows.h"
#include "tools/catcher/QTaskGetCPUUsage.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr quint64 kSecond = 1'000'000'000;

quint64 processors()
{
    return quint64(qMax(1, QThread::idealThreadCount()));
}

// Runs a sampler on `handle` and ends it at the end of the scope. Its
// signals come from its own thread and are collected here, queued to the
// test's thread.
struct SamplerRun
{
    explicit SamplerRun(platform::ProcessHandlePtr handle)
        : sampler(std::move(handle))
    {
        QObject::connect(&sampler, &QTaskGetCPUUsage::sigUpdateCPUUsage, &context,
                         [this](double usage) { values.append(usage); });
        QObject::connect(&sampler, &QTaskGetCPUUsage::sigTaskFinished, &context,
                         [this](const platform::ProcessHandlePtr &process) { finished.append(process); });
        sampler.start(QThread::InheritPriority);
    }
    ~SamplerRun()
    {
        sampler.slotExit();
        sampler.wait(5000);
    }
    bool waitForValues(int count, int msec)
    {
        return QTest::qWaitFor([&]() { return values.size() >= count; }, msec);
    }
    bool waitForFinish(int msec)
    {
        return QTest::qWaitFor([&]() { return !finished.isEmpty(); }, msec);
    }

    QObject context;
    QTaskGetCPUUsage sampler;
    QList<double> values;
    QList<platform::ProcessHandlePtr> finished;
};

} // namespace

TEST(CpuSampler, ValuesAreTheMachineShareOverTheTimeBetweenSamples)
{
    testsupport::FakeForeignWindows fake;
    const auto process = fake.addProcess(100, QStringLiteral("/opt/ad/popup"));
    process->busyNs = 5 * kSecond;
    process->wallNs = 50 * kSecond;
    SamplerRun run(fake.openProcess(100));

    // Half a second of one processor's time over the next second.
    QTest::qWait(100);
    process->busyNs = 5 * kSecond + kSecond / 2;
    process->wallNs = 51 * kSecond;
    ASSERT_TRUE(run.waitForValues(1, 3000));
    EXPECT_NEAR(run.values.at(0), 50.0 / double(processors()), 0.01);

    // Two processors' worth over two seconds.
    process->busyNs = 5 * kSecond + kSecond / 2 + 4 * kSecond;
    process->wallNs = 53 * kSecond;
    ASSERT_TRUE(run.waitForValues(2, 3000));
    EXPECT_NEAR(run.values.at(1), 200.0 / double(processors()), 0.01);
    EXPECT_TRUE(run.finished.isEmpty());
}

TEST(CpuSampler, AnIdleProcessShowsZeroAndAStillClockGivesNoValue)
{
    testsupport::FakeForeignWindows fake;
    const auto process = fake.addProcess(100, QString());
    // A process that has not used any time yet still gets its values.
    process->busyNs = 0;
    process->wallNs = 7 * kSecond;
    SamplerRun run(fake.openProcess(100));
    // The clock of the samples stands still: no span, no value.
    EXPECT_FALSE(run.waitForValues(1, 900));
    process->wallNs = 8 * kSecond;
    ASSERT_TRUE(run.waitForValues(1, 2000));
    EXPECT_EQ(run.values.at(0), 0.0);
}

TEST(CpuSampler, FinishesAtOnceWhenTheProcessExitsAndSoonWhenTold)
{
    testsupport::FakeForeignWindows fake;
    const auto first = fake.addProcess(100, QString());
    const auto second = fake.addProcess(101, QString());
    {
        SamplerRun run(fake.openProcess(100));
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        first->running = false;
        ASSERT_TRUE(run.waitForFinish(2000));
        EXPECT_LT(clock.elapsed(), 500);
        // It names its handle, which is the one it was given.
        EXPECT_EQ(run.finished.at(0), run.sampler.process());
    }
    {
        SamplerRun run(fake.openProcess(101));
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        run.sampler.slotExit();
        ASSERT_TRUE(run.waitForFinish(2000));
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(second->running);
    }
}

TEST(CpuSampler, ABusyChildShowsAboutOneProcessorsShare)
{
    // "yes" writes as fast as it can; the CPU time limit ends it after 20
    // seconds of work whatever happens to this test.
    testsupport::ChildProcess busy(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("ulimit -t 20; exec yes")});
    ASSERT_GT(busy.pid(), 0);
    const platform::ProcessHandlePtr handle = platform::foreignWindows().openProcess(busy.pid());
    ASSERT_TRUE(handle);
    SamplerRun run(handle);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.waitForValues(1, 3000));
    // The first value spans about half a second.
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(run.waitForValues(3, 5000));
    const double share = 100.0 / double(processors());
    // Other tests may share the processors, and on a loaded machine the
    // child gets only a small part of one; the value must still be of the
    // right size: more than a fiftieth of one processor (a fraction where a
    // percentage is due would be a hundredth at most), at most one (with
    // the clock ticks' rounding).
    for (int i = 1; i < run.values.size(); ++i) {
        EXPECT_GT(run.values.at(i), share * 0.02) << i;
        EXPECT_LE(run.values.at(i), share * 1.1) << i;
    }
    busy.process.kill();
    ASSERT_TRUE(run.waitForFinish(2000));
}

TEST(CpuSampler, ASleepingChildShowsNearlyNothing)
{
    testsupport::ChildProcess asleep(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    const platform::ProcessHandlePtr handle = platform::foreignWindows().openProcess(asleep.pid());
    ASSERT_TRUE(handle);
    SamplerRun run(handle);
    ASSERT_TRUE(run.waitForValues(1, 3000));
    EXPECT_GE(run.values.at(0), 0.0);
    EXPECT_LT(run.values.at(0), 2.0);
}
