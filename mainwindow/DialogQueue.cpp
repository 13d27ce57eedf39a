/*
 * Runs posted jobs one at a time, as soon as isBusy() is false. post() starts a job itself if it
 * is alone and nothing is busy; otherwise m_poll calls runNext() until its turn comes.
 */
#include "mainwindow/DialogQueue.h"

#include <QApplication>
#include <QPointer>

namespace {
// How often a waiting queue looks whether the modal windows have gone.
constexpr int kPollMs = 100;
} // namespace

DialogQueue::DialogQueue(QObject *parent)
    : QObject(parent)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &DialogQueue::runNext);
}

bool DialogQueue::isBusy() const
{
    return m_running || QApplication::activeModalWidget() != nullptr || (m_busyWhile && m_busyWhile());
}

void DialogQueue::post(std::function<void()> job)
{
    if (!job)
        return;
    m_jobs.append(std::move(job));
    if (m_jobs.size() == 1 && !isBusy())
        runNext();
    else if (!m_poll.isActive())
        m_poll.start();
}

void DialogQueue::clear()
{
    m_jobs.clear();
    m_poll.stop();
}

void DialogQueue::runNext()
{
    if (isBusy() || m_jobs.isEmpty()) {
        if (m_jobs.isEmpty())
            m_poll.stop();
        return;
    }
    m_poll.stop();
    // Taken out before it runs, because a job with its own event loop may post to or clear the
    // queue.
    const std::function<void()> job = m_jobs.takeFirst();
    QPointer<DialogQueue> guard(this);
    m_running = true;
    job();
    // The queue may be deleted during the job; no member may be touched then.
    if (!guard)
        return;
    m_running = false;
    if (!m_jobs.isEmpty())
        m_poll.start();
}
