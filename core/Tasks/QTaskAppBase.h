#pragma once

// The base of the program's long-running worker threads that can be asked
// to stop: the owner calls slotExitThread() (from any thread, typically the
// GUI thread through a queued or direct connection), and the worker's run()
// polls isExitRequested() and leaves its loop. The request is never taken
// back. Subclasses write run().

#include <QThread>
#include <atomic>

class QTaskAppBase : public QThread
{
    Q_OBJECT

public:
    explicit QTaskAppBase(QObject *parent = nullptr);

    bool isExitRequested() const { return m_exitRequested.load(std::memory_order_acquire); }

public slots:
    void slotExitThread();

private:
    std::atomic<bool> m_exitRequested{false};
};
