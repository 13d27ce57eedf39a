#pragma once

// What the window catcher tests share: a made-up window list and processes
// (nothing real is read or ended), message boxes answered by the test, and a
// dialog that is closed and deleted after each test.

#include "tests/support/FakeForeignWindows.h"
#include "tests/support/Screenshots.h"
#include "tools/catcher/QDialogToolCatchWindow.h"
#include "tools/catcher/QTaskGetCPUUsage.h"
#include "widgets/frameless/MessageDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

// Every message box is handed to `answer`, which returns its result (6 the
// first button, 7 the second); what each box said is kept.
struct CatcherBoxes
{
    CatcherBoxes()
    {
        QDialogEx::setExecAnswer([this](QDialogEx *dialog) {
            auto *box = qobject_cast<MessageDialog *>(dialog);
            if (!box)
                return int(QDialogEx::ResultClosed);
            texts.append(box->messagePlainText());
            titles.append(box->titleLabel()->text());
            flags.append(box->flags());
            QTest::qWait(10);
            lastBox = renderWidget(box, QColor(QStringLiteral("#C9CED8")));
            return answer ? answer() : int(QDialogEx::ResultNo);
        });
    }
    ~CatcherBoxes() { QDialogEx::setExecAnswer({}); }

    std::function<int()> answer;
    QStringList texts;
    QStringList titles;
    QList<int> flags;
    QImage lastBox; // the last box as it was shown
};

class CatchWindowFixture : public ::testing::Test
{
protected:
    static constexpr quint64 kPopup = 0x2a00007;
    static constexpr qint64 kPopupPid = 4321;

    void TearDown() override
    {
        // A sampler held up by a test goes on.
        gate.release(100);
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QDialogToolCatchWindow *open()
    {
        dialog = new QDialogToolCatchWindow;
        dialog->show();
        return dialog;
    }

    // A pop-up of another program, with its process.
    std::shared_ptr<FakeProcess> addPopup(const QString &path = QStringLiteral("/opt/adware/bin/popup"))
    {
        fake.addWindow(kPopup, QRect(100, 100, 400, 300), kPopupPid, QStringLiteral("限时特惠！点击领取"));
        auto process = fake.addProcess(kPopupPid, path);
        process->memory = 3670016; // 3.5 MiB
        return process;
    }

    bool waitForCpuText(const QString &text, int msec = 3000)
    {
        return QTest::qWaitFor([&]() { return dialog && dialog->cpuValue()->text() == text; }, msec);
    }

    // The sampler of the last catch has taken its first sample: times set
    // from now on count for its first value.
    bool waitForFirstSample()
    {
        return !fake.handles.isEmpty()
               && QTest::qWaitFor([&]() { return fake.handles.last()->cpuReads.load() >= 1; }, 2000);
    }

    // The value that a sampler shows for `percent` of the machine over one second.
    static quint64 busyForPercent(double percent)
    {
        const quint64 processors = quint64(qMax(1, QThread::idealThreadCount()));
        return quint64(percent * 10'000'000.0 + 0.5) * processors;
    }

    FakeForeignWindows fake;
    CatcherBoxes boxes;
    QSemaphore gate;
    QPointer<QDialogToolCatchWindow> dialog;
};

} // namespace testsupport
