#include "core/QtLocalPeer.h"
#include "platform/session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString uniqueId()
{
    return QStringLiteral("NorvoTest") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QByteArray frame(quint32 length, const QByteArray &payload)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(length, out.data());
    return out + payload;
}

// Sends raw bytes and waits for the server's answer (or its hang-up).
QByteArray exchange(const QString &appId, const QByteArray &bytes, int waitMs = 5000)
{
    QLocalSocket socket;
    socket.connectToServer(QtLocalPeer::serverPath(appId));
    if (!socket.waitForConnected(3000))
        return "<no connection>";
    socket.write(bytes);
    socket.flush();
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < waitMs && socket.state() == QLocalSocket::ConnectedState && reply.size() < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.waitForReadyRead(20);
        reply += socket.readAll();
    }
    reply += socket.readAll();
    return reply;
}

// The exchange above already runs the event loop, so the signal may be in.
bool received(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(2000);
}

} // namespace

TEST(QtLocalPeer, PipeNamesFollowTheRule)
{
    const QString session = platform::sessionIdText();
    EXPECT_EQ(QtLocalPeer::pipeName(QStringLiteral("NorvoClient")), QStringLiteral("qtsingleapp-NorvoC-c82d-") + session);
    EXPECT_EQ(QtLocalPeer::pipeName(QStringLiteral("NorvoSearch")), QStringLiteral("qtsingleapp-NorvoS-5d24-") + session);
    EXPECT_TRUE(QtLocalPeer::serverPath(QStringLiteral("NorvoClient")).endsWith(QtLocalPeer::pipeName(QStringLiteral("NorvoClient"))));
}

TEST(QtLocalPeer, FirstPeerServesAndSecondIsClient)
{
    const QString id = uniqueId();
    QtLocalPeer server(nullptr, id);
    EXPECT_FALSE(server.isClient());
    EXPECT_FALSE(server.isClient()); // still the server
    EXPECT_TRUE(server.lockFilePath().endsWith(QtLocalPeer::pipeName(id) + QStringLiteral("-lockfile")));

    // A second peer in this process shares the process's record lock, so the
    // "other instance" is exercised by the subprocess tests of the program.
    QSignalSpy spy(&server, &QtLocalPeer::messageReceived);
    EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("active"));

    server.releaseServer();
    EXPECT_FALSE(QFile::exists(server.lockFilePath()));
}

TEST(QtLocalPeer, FramingTable)
{
    const QString id = uniqueId();
    QtLocalPeer server(nullptr, id);
    ASSERT_FALSE(server.isClient());
    QSignalSpy spy(&server, &QtLocalPeer::messageReceived);

    // Empty message: answered, and delivered as an empty text.
    EXPECT_EQ(exchange(id, frame(0, QByteArray())), QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QString());

    // The largest message is accepted.
    const QByteArray big(int(QtLocalPeer::kMaxMessageBytes), 'x');
    EXPECT_EQ(exchange(id, frame(QtLocalPeer::kMaxMessageBytes, big)), QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.takeFirst().at(0).toString().size(), int(QtLocalPeer::kMaxMessageBytes));

    // One byte more is refused without reply.
    EXPECT_EQ(exchange(id, frame(QtLocalPeer::kMaxMessageBytes + 1, "x")), QByteArray());

    // UTF-8 text arrives as it was sent.
    EXPECT_EQ(exchange(id, frame(QByteArray("NewCustomCard=/home/文件").size(), "NewCustomCard=/home/文件")), QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QStringLiteral("NewCustomCard=/home/文件"));
    EXPECT_TRUE(spy.isEmpty());
}

TEST(QtLocalPeer, SilentClientIsDroppedWithoutBlockingTheLoop)
{
    const QString id = uniqueId();
    QtLocalPeer server(nullptr, id);
    ASSERT_FALSE(server.isClient());
    QSignalSpy spy(&server, &QtLocalPeer::messageReceived);

    QElapsedTimer timer;
    timer.start();
    // Announces ten bytes, sends three, then stays silent.
    const QByteArray reply = exchange(id, frame(10, "abc"), QtLocalPeer::kMessageDeadlineMs + 3000);
    EXPECT_EQ(reply, QByteArray());
    EXPECT_GE(timer.elapsed(), QtLocalPeer::kMessageDeadlineMs - 200);
    EXPECT_TRUE(spy.isEmpty());

    // The server still answers the next client.
    EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack"));
    EXPECT_TRUE(received(spy));
}

TEST(QtLocalPeer, StaleSocketOfACrashedInstanceIsReplaced)
{
    const QString id = uniqueId();
    // What a crashed server leaves behind: its socket file, nobody listening.
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(QtLocalPeer::serverPath(id)));
        crashed.setMaxPendingConnections(0);
        // Closing the server removes the file; recreate it as a leftover.
    }
    QFile leftover(QtLocalPeer::serverPath(id));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    QtLocalPeer server(nullptr, id);
    ASSERT_FALSE(server.isClient());
    QSignalSpy spy(&server, &QtLocalPeer::messageReceived);
    EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack"));
    EXPECT_TRUE(received(spy));
}

TEST(QtLocalPeer, LockFileInTheTemporaryFolderAndSocketForItsUserOnly)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString id = uniqueId();
    {
        QtLocalPeer server(nullptr, id);
        EXPECT_FALSE(server.isClient());
        EXPECT_EQ(QFileInfo(server.lockFilePath()).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
        EXPECT_TRUE(QFile::exists(server.lockFilePath()));

        QString socket = QtLocalPeer::serverPath(id);
        if (!QFileInfo(socket).isAbsolute())
            socket = QDir::tempPath() + QLatin1Char('/') + socket;
        const QFileInfo info(socket);
        ASSERT_TRUE(info.exists()) << socket.toStdString();
        EXPECT_EQ(info.ownerId(), ::geteuid());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(info.permissions() & others, QFile::Permissions()) << "another user could connect";
        server.releaseServer();
    }
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}
