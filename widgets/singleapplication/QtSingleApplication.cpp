/*
 * Joins the application to a QtLocalPeer created in the constructor: isRunning and sendMessage go
 * to the peer, and messages it receives come out as this class's messageReceived signal.
 */
#include "QtSingleApplication.h"

#include "core/QtLocalPeer.h"

#include <QWidget>

QtSingleApplication::QtSingleApplication(const QString &appId, int &argc, char **argv)
    : QApplication(argc, argv)
{
    initPeer(appId);
}

void QtSingleApplication::initPeer(const QString &appId)
{
    m_peer = new QtLocalPeer(this, appId);
    connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::messageReceived);
}

bool QtSingleApplication::isRunning()
{
    return m_peer && m_peer->isClient();
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    return m_peer ? m_peer->sendMessage(message, timeout) : false;
}

bool QtSingleApplication::sendMessage(const QString &message)
{
    return sendMessage(message, 5000);
}

void QtSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    // Clears only the minimized bit, so a maximized window comes back maximized; without a window
    // set, the call does nothing.
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
    m_activationWindow->setFocus();
}
