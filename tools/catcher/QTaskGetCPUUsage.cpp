/*
 * Turns the process's accumulated busy time into percentages by comparing consecutive samples.
 * run() keeps the previous busy and wall readings as locals, so they need no lock; the atomic stop
 * flag is what other threads change. Its waits go through pause(), which cuts them into short
 * slices, and the loop then decides whether to go on.
 */
#include "QTaskGetCPUUsage.h"

#include <algorithm>

QTaskGetCPUUsage::QTaskGetCPUUsage(platform::ProcessHandlePtr process)
    : m_process(std::move(process))
{
    qRegisterMetaType<platform::ProcessHandlePtr>();
}

QTaskGetCPUUsage::~QTaskGetCPUUsage()
{
    // The flag has to be set before wait(), which would otherwise block until the process exits.
    m_stop.exchange(true);
    wait();
}

void QTaskGetCPUUsage::slotExit()
{
    m_stop.exchange(true);
}

void QTaskGetCPUUsage::pause(int msec)
{
    while (msec > 0 && !m_stop.load()) {
        const int step = std::min(msec, kStopCheckMs);
        if (m_process->waitForExit(step))
            return;
        msec -= step;
    }
}

void QTaskGetCPUUsage::run()
{
    const quint64 processors = quint64(std::max(1, QThread::idealThreadCount()));
    bool havePrevious = false;
    quint64 previousBusy = 0;
    quint64 previousWall = 0;
    while (m_process && !m_stop.load()) {
        if (!m_process->isRunning())
            break;
        platform::ProcessCpuTimes times;
        if (!m_process->cpuTimes(&times)) {
            pause(kIntervalMs);
            continue;
        }
        const quint64 busy = times.busyNs / processors;
        if (!havePrevious) {
            havePrevious = true;
            previousBusy = busy;
            previousWall = times.sampledAtNs;
            pause(kFirstSpanMs);
            continue;
        }
        if (times.sampledAtNs <= previousWall) {
            // The clock has not moved on: no span to measure over yet.
            pause(kStopCheckMs);
            continue;
        }
        // Both values are unsigned: a busy total that went down would wrap to a huge difference,
        // so it counts as zero.
        const quint64 spent = busy > previousBusy ? busy - previousBusy : 0;
        const float usage = float(spent) * 100.0f / float(times.sampledAtNs - previousWall);
        previousBusy = busy;
        previousWall = times.sampledAtNs;
        emit sigUpdateCPUUsage(double(usage));
        pause(kIntervalMs);
    }
    emit sigTaskFinished(m_process);
}
