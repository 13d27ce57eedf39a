#pragma once

// What the scheduled-shutdown tests share: a clock the test moves by hand, a
// throw-away install folder, the recording power backend (no test ever
// powers off, suspends or locks this machine), and a way to let a timer's
// wait be over without waiting for it.

#include "tests/support/MessageBoxAnswers.h"
#include "tests/support/RecordingPower.h"
#include "tests/support/TempInstallDir.h"
#include "tools/shutdown/AutoShutdownClock.h"
#include "tools/shutdown/QAutoShutdownManager.h"
#include "tools/shutdown/QDialogShutdownFloat.h"
#include "tools/shutdown/QDialogToolShutdown.h"
#include "widgets/frameless/MessageDialog.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace testsupport {

class FakeShutdownClock : public AutoShutdownClock
{
public:
    FakeShutdownClock() { AutoShutdownClock::setCurrent(this); }
    ~FakeShutdownClock() override { AutoShutdownClock::setCurrent(nullptr); }

    QDateTime now() const override { return wall; }
    qint64 monotonicMsec() const override { return monotonic; }
    // Time passes: the wall clock and the monotonic count move together.
    void advance(qint64 msec)
    {
        wall = wall.addMSecs(msec);
        monotonic += msec;
    }

    QDateTime wall{QDate(2025, 3, 1), QTime(22, 0, 0)};
    qint64 monotonic = 5'000'000'000; // beyond 32 bits from the start
};

// The timer fires now, as if its wait were over (the fake clock says how
// much time really passed); its own interval and state are left alone.
inline void fireNow(QTimer &timer)
{
    ASSERT_TRUE(timer.isActive());
    QMetaObject::invokeMethod(&timer, "timeout");
}

// Waits until the widget's geometry animations have finished (a slide may be
// two animations in a row); false after five seconds.
inline bool waitForSlides(QWidget *widget)
{
    const bool settled = QTest::qWaitFor(
        [widget]() {
            for (const QAbstractAnimation *a : widget->findChildren<QAbstractAnimation *>())
                if (a->state() == QAbstractAnimation::Running)
                    return false;
            return true;
        },
        5000);
    QCoreApplication::processEvents();
    return settled;
}

class ShutdownFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(install.isValid());
        // Tasks of earlier tests stay with the singleton: forget them.
        QAutoShutdownManager::instance()->stopTask(true);
    }
    void TearDown() override
    {
        // A message box the test left queued is answered here, not in the next test.
        QTest::qWait(5);
        QAutoShutdownManager::instance()->stopTask(true);
    }
    QByteArray taskFile() const { return install.readFile(QStringLiteral("config/autoshutdown.json")); }
    bool taskFileExists() const { return QFile::exists(QAutoShutdownManager::taskFilePath()); }

    TempInstallDir install;
    PowerRecorder power;
    FakeShutdownClock clock;
    // No message box ever waits for a person; by default each is answered
    // with its second button.
    MessageBoxAnswers boxes{QDialogEx::ResultNo};
};

// For tests that open the dialog: it is closed (and deleted) and the panel
// hidden after each test.
class ShutdownWindowsFixture : public ShutdownFixture
{
protected:
    void TearDown() override
    {
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDialogShutdownFloat::instance()->hide();
        ShutdownFixture::TearDown();
    }

    QPointer<QDialogToolShutdown> dialog;
};

} // namespace testsupport
