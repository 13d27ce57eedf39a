#pragma once

// The application object of both Qt programs: a QApplication that runs as a
// single instance per user session (see QtLocalPeer) and re-emits the
// messages a later start sends.

#include <QApplication>

class QtLocalPeer;
class QWidget;

class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString &appId, int &argc, char **argv);

    QtLocalPeer *peer() const { return m_peer; }
    // True when another instance holds the lock (this process then only sends).
    bool isRunning();
    void setActivationWindow(QWidget *window) { m_activationWindow = window; }
    QWidget *activationWindow() const { return m_activationWindow; }

public Q_SLOTS:
    bool sendMessage(const QString &message, int timeout);
    bool sendMessage(const QString &message);
    void activateWindow();

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    void initPeer(const QString &appId);

    QtLocalPeer *m_peer = nullptr;
    QWidget *m_activationWindow = nullptr;
};
