/*
 * Carries numbered messages between processes over one local socket per process. Publishing a
 * window puts its handler in a mutex-guarded registry and, the first time, creates the Endpoint
 * that listens on the socket. Clients find other processes by listing the socket folder, then open
 * a short-lived connection per request, send one frame and wait for one frame back. The Endpoint
 * collects the bytes, looks the window up in the registry and answers with a window list or with a
 * status and result. Messages to the calling process skip the socket and go to the registry
 * directly.
 */
#include "windowmessages.h"

#include "platform/base/session.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Frame: a 4-byte big-endian length, then a QDataStream body. Requests:
// kind (quint8) and, for sends and posts, the window id and the message.
// Answers: a list of windows, or a status byte and the handler's result.
constexpr quint8 kList = 1;
constexpr quint8 kSend = 2;
constexpr quint8 kPost = 3;
// Both reading sides refuse a longer announced length instead of waiting for its body.
constexpr quint32 kMaxFrame = 4 * 1024 * 1024;

struct Published
{
    QString className;
    QString title;
    WindowMessageHandler handler;
};

class Endpoint;

// State of this process, shared by the public calls and the Endpoint. All fields are accessed
// under `lock`, which is not recursive: no handler may be called while it is held.
struct Registry
{
    QMutex lock;
    QHash<quint64, Published> windows;
    // Starts at 1 because publishWindow returns 0 for failure. Ids are not reused, so an old id
    // cannot reach a newer window.
    quint64 next = 1;
    // Created by the first successful publish and deleted when the application is about to quit.
    Endpoint *endpoint = nullptr;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Becomes the part of the socket name before the process id, and through it RemoteWindow::program.
QString programName()
{
    const QString path = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("program") : name;
}

// A body of 5 bytes becomes the bytes 0, 0, 0, 5 and then the body, 9 bytes in all.
QByteArray frame(const QByteArray &body)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), reinterpret_cast<uchar *>(out.data()));
    return out + body;
}

// The client's side of the framing. It waits on the socket itself and needs no event loop, so it
// works on any thread.
bool readFrame(QLocalSocket &socket, QByteArray *body, int timeoutMs)
{
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    uchar head[4];
    socket.read(reinterpret_cast<char *>(head), 4);
    const quint32 size = qFromBigEndian<quint32>(head);
    if (size > kMaxFrame)
        return false;
    while (socket.bytesAvailable() < qint64(size)) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    *body = socket.read(size);
    return body->size() == int(size);
}

// The order and types of the fields are the wire format: a change here has to be made in
// readMessage too, and in every program that takes part.
void writeMessage(QDataStream &s, const WindowMessage &m)
{
    s << m.message << m.wParam << m.lParam << m.copyDataId << m.copyData;
}

void readMessage(QDataStream &s, WindowMessage &m)
{
    s >> m.message >> m.wParam >> m.lParam >> m.copyDataId >> m.copyData;
}

// The user id comes from the kernel, which recorded it for the connection, and not from anything
// the peer sent. A failed query counts as another user.
bool peerIsSameUser(QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

// Runs a published window's handler on its own thread.
qint64 dispatch(quint64 windowId, const WindowMessage &message, bool *found)
{
    // The handler is copied out and called after the lock is released, so it may itself publish,
    // withdraw or list windows without a deadlock.
    WindowMessageHandler handler;
    {
        QMutexLocker locker(&registry().lock);
        auto it = registry().windows.constFind(windowId);
        if (it == registry().windows.constEnd()) {
            *found = false;
            return 0;
        }
        handler = it->handler;
    }
    *found = true;
    // A window published without a handler still counts as found and answers 0.
    return handler ? handler(message) : 0;
}

// The process's listening socket; lives on the thread of the first publish.
class Endpoint : public QObject
{
public:
    Endpoint()
    {
        const QString folder = windowMessengerFolder();
        if (folder.isEmpty())
            return;
        m_path = folder + QLatin1Char('/') + programName() + QLatin1Char('.') + QString::number(getpid());
        // A process that ended without tidying up may have had the same name and id; its leftover
        // file would make listen fail.
        QLocalServer::removeServer(m_path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(m_path)) {
            // Keeps the destructor from removing a socket file that this object does not own.
            // publishWindow sees the failure through listening().
            m_path.clear();
            return;
        }
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (QLocalSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }
    ~Endpoint() override
    {
        m_server.close();
        if (!m_path.isEmpty())
            QLocalServer::removeServer(m_path);
    }
    bool listening() const { return m_server.isListening(); }

private:
    void accept(QLocalSocket *socket)
    {
        // The socket deletes itself once the client hangs up; an abort on a connected socket leads
        // here as well.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            return;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        // Bytes that arrived before readyRead was connected would raise no signal of their own.
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }

    // Runs whenever bytes arrive. An incomplete frame is kept in a property of the socket until
    // the rest comes.
    void serve(QLocalSocket *socket)
    {
        QByteArray buffer = socket->property("norvoBuffer").toByteArray() + socket->readAll();
        if (buffer.size() < 4) {
            socket->setProperty("norvoBuffer", buffer);
            return;
        }
        const quint32 size = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(buffer.constData()));
        if (size > kMaxFrame) {
            socket->abort();
            return;
        }
        // With an announced size of 5 the frame needs 9 bytes; if only 7 are there, they are
        // stored and the next call adds to them.
        if (buffer.size() < int(4 + size)) {
            socket->setProperty("norvoBuffer", buffer);
            return;
        }
        // Cleared before the request is handled, or the next bytes would be appended to fragments
        // already used.
        socket->setProperty("norvoBuffer", QByteArray());
        QDataStream in(buffer.mid(4, int(size)));
        quint8 kind = 0;
        in >> kind;
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        if (kind == kList) {
            QMutexLocker locker(&registry().lock);
            out << quint32(registry().windows.size());
            for (auto it = registry().windows.constBegin(); it != registry().windows.constEnd(); ++it)
                out << it.key() << it->className << it->title;
        } else if (kind == kSend || kind == kPost) {
            quint64 windowId = 0;
            WindowMessage message;
            in >> windowId;
            readMessage(in, message);
            // The body was shorter than the message it should hold, so the connection is dropped
            // without an answer.
            if (in.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            bool found = false;
            {
                QMutexLocker locker(&registry().lock);
                found = registry().windows.contains(windowId);
            }
            if (kind == kPost) {
                // A post is answered before its handler runs: the status only says that the window
                // existed at this moment.
                out << quint8(found ? 1 : 0) << qint64(0);
                if (found) {
                    QMetaObject::invokeMethod(
                        this,
                        [windowId, message] {
                            // The window may be withdrawn before the queued call runs; dispatch
                            // then does nothing, and nobody is left to be told.
                            bool stillThere = false;
                            dispatch(windowId, message, &stillThere);
                        },
                        Qt::QueuedConnection);
                }
            } else {
                // A handler may run an event loop, in which the client can hang up and the socket
                // be deleted. The guard turns null in that case.
                QPointer<QLocalSocket> guard(socket);
                // dispatch looks the window up again and clears `found` if it has gone since the
                // first check.
                const qint64 result = found ? dispatch(windowId, message, &found) : 0;
                if (!guard)
                    return;
                out << quint8(found ? 1 : 0) << result;
            }
        } else {
            socket->abort();
            return;
        }
        socket->write(frame(reply));
        socket->flush();
    }

    QLocalServer m_server;
    QString m_path;
};

// Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it does
// but belongs to someone else.
bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The endpoints of the user's processes: (program, pid, socket path).
struct EndpointFile
{
    QString program;
    qint64 pid = 0;
    QString path;
};

QList<EndpointFile> endpointFiles()
{
    QList<EndpointFile> files;
    const QString folder = windowMessengerFolder();
    if (folder.isEmpty())
        return files;
    // QDir::System is needed because sockets are not regular files and would otherwise be left
    // out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // The last dot separates the id, as program names may contain dots: "my.app.1234" gives
        // "my.app" and 1234. Names without a positive number at the end are skipped.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        bool ok = false;
        const qint64 pid = dot > 0 ? name.mid(dot + 1).toLongLong(&ok) : 0;
        if (!ok || pid <= 0)
            continue;
        if (!processAlive(pid)) {
            QFile::remove(entry.absoluteFilePath()); // left behind by a process that ended
            continue;
        }
        files.append({name.left(dot), pid, entry.absoluteFilePath()});
    }
    return files;
}

// One connection per request. False covers a refused connection, a time-out and a malformed frame
// alike.
bool request(const QString &path, const QByteArray &body, QByteArray *reply, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(frame(body));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    const bool ok = readFrame(socket, reply, timeoutMs);
    socket.disconnectFromServer();
    return ok;
}

// Has to build the same name as the Endpoint constructor does.
QString endpointPath(const RemoteWindow &window)
{
    const QString folder = windowMessengerFolder();
    return folder.isEmpty()
               ? QString()
               : folder + QLatin1Char('/') + window.program + QLatin1Char('.') + QString::number(window.pid);
}

bool deliver(const RemoteWindow &window, const WindowMessage &message, quint8 kind, int timeoutMs, qint64 *result)
{
    if (window.pid == qint64(getpid())) {
        bool found = false;
        if (kind == kPost) {
            {
                // The lock is held while the call is queued because the endpoint is deleted under
                // the same lock. The queued function takes the lock only later, when it runs.
                QMutexLocker locker(&registry().lock);
                found = registry().windows.contains(window.windowId);
                if (found && registry().endpoint) {
                    const quint64 id = window.windowId;
                    QMetaObject::invokeMethod(
                        registry().endpoint,
                        [id, message] {
                            bool stillThere = false;
                            dispatch(id, message, &stillThere);
                        },
                        Qt::QueuedConnection);
                }
            }
            return found;
        }
        const qint64 r = dispatch(window.windowId, message, &found);
        if (result)
            *result = r;
        return found;
    }
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << kind << window.windowId;
        writeMessage(out, message);
    }
    QByteArray reply;
    if (!request(endpointPath(window), body, &reply, timeoutMs))
        return false;
    QDataStream in(reply);
    quint8 status = 0;
    qint64 r = 0;
    in >> status >> r;
    // Status 0 means that the receiver no longer has the window. A reply too short for both values
    // fails the stream check.
    if (in.status() != QDataStream::Ok || status != 1)
        return false;
    if (result)
        *result = r;
    return true;
}

} // namespace

QString windowMessengerFolder()
{
    const QString runtime = userRuntimeDirectory();
    if (runtime.isEmpty())
        return QString();
    const QString folder = runtime + QStringLiteral("/norvo-windows");
    const QByteArray native = QFile::encodeName(folder);
    // An existing folder is the normal case after the first use and is examined below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st;
    // lstat does not follow a symbolic link, so a link in the folder's place is refused, as is a
    // folder of another user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return QString();
    return folder;
}

quint64 publishWindow(const QString &className, const QString &title, WindowMessageHandler handler)
{
    QMutexLocker locker(&registry().lock);
    if (!registry().endpoint) {
        // The endpoint needs the application's event loop to receive anything and its aboutToQuit
        // signal to be removed.
        if (!QCoreApplication::instance())
            return 0;
        auto *endpoint = new Endpoint;
        if (!endpoint->listening()) {
            delete endpoint;
            return 0;
        }
        registry().endpoint = endpoint;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, endpoint, [] {
            // Deleting under the lock and clearing the pointer keeps deliver from queueing a call
            // on a dead endpoint.
            QMutexLocker inner(&registry().lock);
            delete registry().endpoint;
            registry().endpoint = nullptr;
        });
    }
    const quint64 id = registry().next++;
    registry().windows.insert(id, {className, title, std::move(handler)});
    return id;
}

// Posts still queued for the window are dropped, since dispatch no longer finds it. An unknown id
// is ignored.
void withdrawWindow(quint64 windowId)
{
    QMutexLocker locker(&registry().lock);
    registry().windows.remove(windowId);
}

QList<RemoteWindow> topLevelWindows(int timeoutMs)
{
    QList<RemoteWindow> result;
    const qint64 self = getpid();
    for (const EndpointFile &file : endpointFiles()) {
        // Read directly: a request to our own socket from the endpoint's thread would block the
        // very thread that has to answer it.
        if (file.pid == self) {
            QMutexLocker locker(&registry().lock);
            for (auto it = registry().windows.constBegin(); it != registry().windows.constEnd(); ++it)
                result.append({self, file.program, it.key(), it->className, it->title});
            continue;
        }
        QByteArray body;
        QDataStream(&body, QIODevice::WriteOnly) << kList;
        QByteArray reply;
        if (!request(file.path, body, &reply, timeoutMs))
            continue;
        QDataStream in(reply);
        quint32 count = 0;
        in >> count;
        // The count comes from the other process, so the loop also stops as soon as the data runs
        // out, and a half-read entry is not added.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            RemoteWindow w;
            w.pid = file.pid;
            w.program = file.program;
            in >> w.windowId >> w.className >> w.title;
            if (in.status() == QDataStream::Ok)
                result.append(w);
        }
    }
    return result;
}

QList<RemoteWindow> findWindows(const QString &className, const QString &title, int timeoutMs)
{
    QList<RemoteWindow> result;
    const auto all = topLevelWindows(timeoutMs);
    for (const RemoteWindow &w : all) {
        if (w.className == className && (title.isEmpty() || w.title == title))
            result.append(w);
    }
    return result;
}

bool sendWindowMessage(const RemoteWindow &window, const WindowMessage &message, int timeoutMs, qint64 *result)
{
    return deliver(window, message, kSend, timeoutMs, result);
}

bool postWindowMessage(const RemoteWindow &window, const WindowMessage &message, int timeoutMs)
{
    return deliver(window, message, kPost, timeoutMs, nullptr);
}

} // namespace platform
