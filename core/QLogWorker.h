#pragma once

// Reports numbered usage events to the API host (POST /client/postLog), one
// HTTPS request per event, from its own thread "WebLogThread". Any code on
// any thread calls logEvent or logResultEvent; the worker adds the machine's
// identity (device id, MAC address, version, OS description, account) and
// sends the event as JSON encrypted with the server key.
//
// What callers may rely on:
// - events are sent only between startThread() and stopThread(); events
//   logged before the start or after the stop began are dropped and freed;
// - events are sent one after the other in the order they were logged;
// - nothing is stored, retried or shown: every failure drops the event;
// - requestStop() drops new events, aborts a request in flight and asks the
//   thread to end without waiting; stopThread() does the same and returns
//   after the thread ended.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;

class QLogWorker : public QObject
{
    Q_OBJECT

public:
    static QLogWorker *instance();
    ~QLogWorker() override;

    // Starts "WebLogThread" once; returns the running flag as it was before.
    bool startThread();
    // Drops new events, aborts the request in flight and asks the thread to
    // end once the events queued before have been freed; returns at once.
    void requestStop();
    // requestStop(), then waits for the thread and deletes it.
    void stopThread();
    bool isRunning() const;
    QThread *workerThread() const { return m_thread; }

    static void logEvent(int eventId, const QString &comment);
    static void logResultEvent(int eventId, int result, const QString &comment);

signals:
    // Carries a heap-allocated Json::Value; the receiver owns it.
    void sigSendTextLog(void *root);

private slots:
    void slotProcessTextLog(void *root);

private:
    QLogWorker();
    void postEvent(const QByteArray &text);

    QByteArray pcguid;
    QByteArray pcmacaddr;
    QByteArray pcvs;
    QByteArray pcos;
    QThread *m_thread = nullptr;
    bool m_stopRequested = false; // the thread was asked to end (GUI thread)
    int m_firstRequestDone = 0;   // "WebLogThread" only
};
