#pragma once

// Dialogs that the program opens by itself (at start-up: the hot-key
// conflict box, the update prompt, the first-run guide) take turns: a job
// posted while no modal window is open and none waits runs at once; any
// other waits until every modal window has closed and the jobs before it
// have run. So one box shows at a time, each on its own and clickable,
// instead of one piling on another's local event loop.
//
// GUI thread. Jobs run from the event loop in the order posted (except the
// one that runs at once); a job may run a modal dialog itself.

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

class DialogQueue : public QObject
{
    Q_OBJECT

public:
    explicit DialogQueue(QObject *parent = nullptr);

    void post(std::function<void()> job);
    // Jobs still waiting.
    int pending() const { return m_jobs.size(); }
    // Drops every waiting job (the program quits).
    void clear();
    // A modal window is open, a job runs, or the owner's own condition
    // holds (a tour over the window that takes the user's attention).
    bool isBusy() const;
    void setBusyWhile(std::function<bool()> condition) { m_busyWhile = std::move(condition); }

private:
    void runNext();

    QList<std::function<void()>> m_jobs;
    QTimer m_poll;
    std::function<bool()> m_busyWhile;
    bool m_running = false;
};
