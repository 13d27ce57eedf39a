#include "QtLocalPeer.h"
#include "core/CoreLog.h"

#include "QtLockedFile.h"
#include "platform/base/session.h"
#include "platform/base/userfolders.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

// Per-connection state while a message arrives.
const char kBufferProperty[] = "norvoPeerBuffer";

// When TMPDIR names a folder that does not exist, programs started later
// would fail to make temporary files: the process switches it to the cache
// folder (children inherit it).
void applyTemporaryFolderRule()
{
    const QByteArray tmp = qgetenv("TMPDIR");
    if (!tmp.isEmpty() && !QFileInfo(QFile::decodeName(tmp)).isDir()) {
        const QString cache = platform::suiteFolder(platform::SuiteFolder::Cache);
        QDir().mkpath(cache);
        qputenv("TMPDIR", QFile::encodeName(cache));
    }
}

// The user at the other end is this process's user.
bool peerIsOurUser(const QLocalSocket &socket, uint *uid)
{
    *uid = uint(-1);
    return platform::localPeerUserId(socket.socketDescriptor(), uid) && *uid == platform::currentUserId();
}

} // namespace

QtLocalPeer::QtLocalPeer(QObject *parent, const QString &appId)
    : QObject(parent)
    , m_id(appId)
{
    if (m_id.isEmpty())
        m_id = QCoreApplication::applicationFilePath().toLower();
    applyTemporaryFolderRule();
    m_server = new QLocalServer(this);
    QString problem;
    const QString runtime = platform::userRuntimeDirectory(&problem);
    if (runtime.isEmpty()) {
        m_error = QStringLiteral("no private folder for the single-instance channel: ") + problem;
        qCWarning(lcCore, "%s", qUtf8Printable(m_error));
        return;
    }
    m_socketName = runtime + QLatin1Char('/') + pipeName(m_id);
    // The lock sits beside the socket, in the folder nobody else can enter.
    m_lockFile = new QtLockedFile(m_socketName + QStringLiteral("-lockfile"));
    if (!m_lockFile->open(QIODevice::ReadWrite)) {
        m_error = m_lockFile->errorString();
        qCWarning(lcCore, "the single-instance channel is off: %s", qUtf8Printable(m_error));
    }
}

QtLocalPeer::~QtLocalPeer()
{
    delete m_lockFile;
}

QString QtLocalPeer::pipeName(const QString &appId)
{
    QString id = appId;
    QString prefix;
    if (id.isEmpty()) {
        id = QCoreApplication::applicationFilePath().toLower();
        prefix = id.section(QLatin1Char('/'), -1).left(6);
    } else {
        prefix = id.left(6);
    }
    const QByteArray utf8 = id.toUtf8();
    const quint16 crc = qChecksum(utf8.constData(), uint(utf8.size()));
    return QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-') + QString::number(crc, 16) + QLatin1Char('-')
           + platform::sessionIdText();
}

QString QtLocalPeer::serverPath(const QString &appId)
{
    // Never a bare name: QLocalServer would put that in the shared
    // temporary folder, where another user could bind it first.
    const QString runtime = platform::userRuntimeDirectory();
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + pipeName(appId);
}

QString QtLocalPeer::messagePreview(const QString &message)
{
    if (message.size() <= kLogPreviewChars)
        return message;
    return message.left(kLogPreviewChars) + QStringLiteral("... (%1 characters)").arg(message.size());
}

QString QtLocalPeer::lockFilePath() const
{
    return m_lockFile ? m_lockFile->path() : QString();
}

bool QtLocalPeer::isClient()
{
    if (!m_lockFile || !m_error.isEmpty())
        return false;
    if (m_lockFile->isLocked())
        return false;
    if (!m_lockFile->lock()) {
        if (m_lockFile->lockedElsewhere())
            return true;
        m_error = QStringLiteral("cannot lock %1").arg(m_lockFile->path());
        return false;
    }

    // We hold the lock, so a socket left at our name by a crashed instance is
    // stale: remove it, or a plain listen would fail for good. (With an access
    // option Qt binds beside the name and renames over it, which replaces a
    // leftover too; the removal keeps that from being the only safeguard.)
    QLocalServer::removeServer(m_socketName);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketName))
        qCWarning(lcCore, "QtSingleCoreApplication: listen on local socket failed, %s",
                  qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &QtLocalPeer::receiveConnection, Qt::UniqueConnection);
    return false;
}

void QtLocalPeer::releaseServer()
{
    if (m_server->isListening())
        m_server->close();
    if (m_lockFile && m_lockFile->isOpen()) {
        const bool wasServer = m_lockFile->isLocked();
        m_lockFile->unlock();
        m_lockFile->close();
        if (wasServer)
            QFile::remove(m_lockFile->path());
    }
}

bool QtLocalPeer::sendMessage(const QString &message, int timeoutMs)
{
    if (!isClient())
        return false;

    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        socket.connectToServer(m_socketName, QIODevice::ReadWrite);
        connected = socket.waitForConnected(timeoutMs / 2);
        if (!connected && attempt == 0)
            QThread::msleep(250);
    }
    if (!connected)
        return false;
    uint uid = 0;
    if (!peerIsOurUser(socket, &uid)) {
        qCWarning(lcCore, "the channel's server runs as another user (uid %u); nothing was sent", uid);
        socket.abort();
        return false;
    }

    const QByteArray utf8 = message.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(utf8.size()), frame.data());
    frame.append(utf8);
    socket.write(frame);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    const bool answered = socket.waitForReadyRead(timeoutMs);
    QByteArray reply;
    if (answered) {
        // "ack" may arrive in pieces.
        reply = socket.read(3);
        while (reply.size() < 3 && socket.waitForReadyRead(timeoutMs))
            reply.append(socket.read(3 - reply.size()));
    }
    socket.close();
    return written && answered && reply == "ack";
}

void QtLocalPeer::receiveConnection()
{
    // Messages are read as they arrive instead of with blocking waits, so a
    // slow or silent client never freezes the user interface; each one has
    // an overall deadline after which it is dropped without reply.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        uint uid = 0;
        if (!peerIsOurUser(*socket, &uid)) {
            qCWarning(lcCore, "dropped a connection from another user (uid %u)", uid);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProperty(kBufferProperty, QByteArray());
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kMessageDeadlineMs, socket, [guard] {
            if (guard) {
                guard->abort();
                guard->deleteLater();
            }
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFromConnection(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFromConnection(socket);
    }
}

void QtLocalPeer::readFromConnection(QLocalSocket *socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer.append(socket->readAll());
    if (buffer.size() < 4) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > kMaxMessageBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (quint32(buffer.size() - 4) < length) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const QString message = QString::fromUtf8(buffer.constData() + 4, int(length));
    socket->setProperty(kBufferProperty, QByteArray());
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->write("ack", 3);
    socket->flush();
    socket->disconnectFromServer();
    socket->deleteLater();
    // The receiver acts after this handler has returned.
    QTimer::singleShot(0, this, [this, message] { Q_EMIT messageReceived(message); });
}
