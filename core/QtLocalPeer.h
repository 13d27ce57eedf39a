#pragma once

// One end of the single-instance channel. The first instance of a program
// takes the lock file and serves a local socket; every later start connects,
// sends one text and ends.
//
// Wire format (every client speaks it, the context-menu extension too): a
// 4-byte big-endian length (at most 1,048,576) and that many bytes of UTF-8;
// the server answers the three bytes "ack" once the whole message is in. The
// socket lives in the user's private runtime folder and is reachable by the
// same user only; its name is pipeName(), the same in every client.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QtLockedFile;

class QtLocalPeer : public QObject
{
    Q_OBJECT

public:
    // Longest message the server accepts, in bytes.
    static constexpr quint32 kMaxMessageBytes = 0x100000;
    // Time a client has to deliver its whole message, in ms.
    static constexpr int kMessageDeadlineMs = 3000;

    QtLocalPeer(QObject *parent, const QString &appId);
    ~QtLocalPeer() override;

    // "qtsingleapp-<6 chars of the id>-<crc16 hex>-<session hex>".
    static QString pipeName(const QString &appId);
    // The socket path of pipeName() in the user's runtime folder.
    static QString serverPath(const QString &appId);

    // True when another instance holds the lock. The first call that takes
    // the lock makes this process the server.
    bool isClient();
    // Sends one message to the running instance; true when it answered "ack".
    bool sendMessage(const QString &message, int timeoutMs);

    QString applicationId() const { return m_id; }
    QString lockFilePath() const;
    // Gives up the server role: stops listening, unlocks and removes the lock
    // file, so that a process started next becomes the first instance.
    void releaseServer();

Q_SIGNALS:
    void messageReceived(const QString &message);

protected Q_SLOTS:
    void receiveConnection();

private:
    void readFromConnection(QLocalSocket *socket);

    QString m_id;
    QString m_socketName;
    QLocalServer *m_server = nullptr;
    QtLockedFile *m_lockFile = nullptr;
};
