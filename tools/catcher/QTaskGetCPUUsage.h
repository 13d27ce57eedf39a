#pragma once

// Measures the CPU use of one caught process on a thread of its own, about
// once a second, until the process exits or the owner asks it to stop.
//
// Each value is the share of the whole machine (all processors together) in
// percent, over the time since the sample before: a process keeping one of
// eight processors busy shows about 12.5. The first value comes half a second
// after the start, so that it spans more than a few ticks of the system's
// CPU clock.
//
// Shares the process handle with the window catcher dialog; the last of the
// two to let it go closes it. The owner starts it with
// start(InheritPriority) and deletes it through deleteLater on finished.
// slotExit() may be called from any thread; the sampler then ends within a
// tenth of a second, and at once when the process exits. sigTaskFinished is
// its last signal, in every case.

#include "platform/foreignwindows.h"

#include <QMetaType>
#include <QThread>

#include <atomic>

Q_DECLARE_METATYPE(platform::ProcessHandlePtr)

class QTaskGetCPUUsage : public QThread
{
    Q_OBJECT

public:
    explicit QTaskGetCPUUsage(platform::ProcessHandlePtr process);
    // Stops and waits for the thread when it still runs.
    ~QTaskGetCPUUsage() override;

    platform::ProcessHandlePtr process() const { return m_process; }

    static constexpr int kIntervalMs = 1000; // between two values
    static constexpr int kFirstSpanMs = 500; // before the first value
    static constexpr int kStopCheckMs = 100; // how often a pause looks at the stop flag

public slots:
    void slotExit();

signals:
    void sigUpdateCPUUsage(double cpuUsage);
    void sigTaskFinished(platform::ProcessHandlePtr process);

protected:
    void run() override;

private:
    // Waits `msec`, or less when asked to stop or when the process exits.
    void pause(int msec);

    const platform::ProcessHandlePtr m_process;
    std::atomic<bool> m_stop{false};
};
