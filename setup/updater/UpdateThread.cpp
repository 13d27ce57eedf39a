/*
 * Runs the update engine once on a worker thread and lets the GUI thread find, stop and delete it
 * through one process-wide pointer, which the constructor sets and the destructor clears.
 */
#include "UpdateThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

namespace {

std::atomic<UpdateThread *> g_current{nullptr};

} // namespace

UpdateThread::UpdateThread(const QString &exePath, const UpdaterSettings &settings, DuiLib::WindowHandle window,
                           UpdateEngine::Options options)
    : m_engine(m_job, settings, window, std::move(options))
{
    m_job.exePath = exePath;
    setObjectName(QStringLiteral("UpdateThread"));
    g_current = this;
}

UpdateThread::~UpdateThread()
{
    UpdateThread *self = this;
    // Clears the pointer only while it still names this object, so that a thread registered later
    // is not lost.
    g_current.compare_exchange_strong(self, nullptr);
}

UpdateThread *UpdateThread::Current()
{
    return g_current.load();
}

void UpdateThread::run()
{
    try {
        m_result = m_engine.UpdateWorker();
    } catch (...) {
        m_result = -1;
    }
}

bool UpdateThread::Finish(int timeoutMs)
{
    UpdateThread *thread = Current();
    if (!thread)
        return true;
    thread->Engine().RequestStop();
    QElapsedTimer timer;
    timer.start();
    // Waits in slices of 20 ms: one long wait would keep this thread from serving a box of the
    // engine, and the run could not end.
    while (!thread->wait(20)) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    delete thread;
    return true;
}
