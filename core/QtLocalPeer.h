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
//
// Another local user can neither stand in for the running instance nor keep
// it from starting: the lock file and the socket live only in the private
// runtime folder (platform::userRuntimeDirectory, never a shared folder), a
// lock file that is not this user's own is refused, and both ends check the
// user at the other end of the socket (the server drops a connection from
// another user unanswered, a client sends nothing to a server of another
// user). When no private folder can be had, the channel is off and
// errorString() says why; isClient() is then false and nothing listens.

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
    // Characters of a message that go into a log line.
    static constexpr int kLogPreviewChars = 200;

    QtLocalPeer(QObject *parent, const QString &appId);
    ~QtLocalPeer() override;

    // "qtsingleapp-<6 chars of the id>-<crc16 hex>-<session hex>".
    static QString pipeName(const QString &appId);
    // The socket path of pipeName() in the user's private runtime folder;
    // empty when there is no such folder.
    static QString serverPath(const QString &appId);
    // A message as it may appear in a log line: at most kLogPreviewChars
    // characters, followed by its full length when it was cut.
    static QString messagePreview(const QString &message);

    // Why the channel is off (no private runtime folder, a lock file that is
    // not ours, a lock the system cannot take); empty when it works.
    QString errorString() const { return m_error; }

    // True when another instance holds the lock. The first call that takes
    // the lock makes this process the server. False while errorString() is
    // set: nobody is known to run, and this process does not serve.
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
    QtLockedFile *m_lockFile = nullptr; // null while the channel is off
    QString m_error;
};
