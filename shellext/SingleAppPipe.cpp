/*
 * Delivers one message to a running program over its local socket while limiting how long the
 * caller waits for the sending thread. SendSingleAppMessage() derives the socket path from the app
 * id, probes it once without waiting, and hands the probe's connection and the finished frame to a
 * detached thread in a PipeSendContext. That thread runs PipeSendWorkItem(), which tries the write
 * up to twice, stores the outcome under the context's mutex and signals the caller.
 */
#include "SingleAppPipe.h"

#include "ModuleLock.h"
#include "ShellExtLog.h"

#include "platform/base/session.h"

#include <QFile>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shellext {

// The path, the frame and the probe's socket are set before the thread starts and then used by the
// sending side alone, without the mutex. The mutex guards only done and result.
struct PipeSendContext
{
    QByteArray socketPath; // encoded file name
    QByteArray frame;
    int connectedSocket = -1; // a connection the caller's probe already made
    std::mutex mutex;
    std::condition_variable doneEvent;
    bool done = false;
    bool result = false;

    ~PipeSendContext()
    {
        // Closes the probe's connection if no try took it over; writeOnce() resets the field to -1
        // when it does.
        if (connectedSocket >= 0)
            ::close(connectedSocket);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_runningSends{0};

// Busy means a server is there but cannot take the connection yet, so waiting may help; NoServer
// ends the attempt at once.
enum class ConnectResult { Connected, Busy, NoServer };

// One non-blocking connection attempt to the socket at `path`.
ConnectResult connectOnce(const QByteArray &path, int *socketOut)
{
    *socketOut = -1;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for a terminating null, which the zeroed address supplies. A path
    // as long as sun_path is refused, not cut, since a cut one would name another socket.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(address.sun_path))
        return ConnectResult::NoServer;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ConnectResult::NoServer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
        *socketOut = fd;
        return ConnectResult::Connected;
    }
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // A listening socket whose queue of waiting connections is full.
    return error == EAGAIN ? ConnectResult::Busy : ConnectResult::NoServer;
}

// Connects within `waitMs` while the server stays busy; -1 on failure.
int connectWithin(const QByteArray &path, int waitMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int fd = -1;
        const ConnectResult result = connectOnce(path, &fd);
        if (result == ConnectResult::Connected)
            return fd;
        // The deadline is tested after an attempt, so at least one is made even with a wait of 0.
        if (result == ConnectResult::NoServer || Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Writes all of `frame` within kWriteTimeoutMs; never raises SIGPIPE.
bool writeAll(int fd, const QByteArray &frame)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    qsizetype written = 0;
    while (written < frame.size()) {
        // May accept only part of the frame; the loop goes on from the count written so far.
        const ssize_t n = ::send(fd, frame.constData() + written, std::size_t(frame.size() - written),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += n;
            continue;
        }
        // A full socket buffer or an interrupting signal is no failure; both go on to the wait
        // below, and other errors end the write.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Waits only for the time left of the total. When poll() times out, the loop tries one
        // more send before the deadline check gives up.
        pollfd p = {fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// One try: a connection (the probe's or a new one), the server's user
// checked, the frame written.
bool writeOnce(PipeSendContext *context, bool firstTry)
{
    int fd = -1;
    // Takes the connection out of the context, so that it is closed once, here, and not again by
    // the destructor.
    if (firstTry && context->connectedSocket >= 0) {
        fd = context->connectedSocket;
        context->connectedSocket = -1;
    } else {
        fd = connectWithin(context->socketPath, kPipeWaitMs);
    }
    if (fd < 0)
        return false;
    uint uid = uint(-1);
    // The peer's user is checked before the first byte goes out, and an id that cannot be read
    // counts as a mismatch.
    bool ok = platform::localPeerUserId(fd, &uid) && uid == platform::currentUserId();
    if (!ok)
        qCWarning(lcShellExt, "the single-instance server runs as another user (uid %u); nothing was sent", uid);
    else
        ok = context->frame.isEmpty() || writeAll(fd, context->frame);
    ::close(fd);
    return ok;
}

} // namespace

quint16 crc16X25(const QByteArray &bytes)
{
    // Qt's checksum is this CRC (ISO 3309), as the programs' side computes it.
    return qChecksum(bytes.constData(), uint(bytes.size()));
}

QString SingleAppPipeName(const QString &appId)
{
    if (appId.isEmpty())
        return QString();
    // The checksum covers the whole id, so ids that share their first six units still normally get
    // different names.
    return QStringLiteral("qtsingleapp-") + appId.left(6) + QLatin1Char('-')
           + QString::number(crc16X25(ToUtf8(appId)), 16) + QLatin1Char('-') + platform::sessionIdText();
}

QString singleAppPipePath(const QString &appId)
{
    const QString name = SingleAppPipeName(appId);
    if (name.isEmpty())
        return QString();
    const QString folder = platform::userRuntimeDirectory();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

QByteArray ToUtf8(const QString &text)
{
    return text.toUtf8();
}

QByteArray messageFrame(const QString &message)
{
    const QByteArray utf8 = ToUtf8(message);
    // The length counts UTF-8 bytes, not characters: "abc" becomes 00 00 00 03 61 62 63, and a
    // single "é" has length 2.
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(utf8.size()), frame.data());
    return frame + utf8;
}

bool WritePipeMessage(PipeSendContext *context)
{
    if (!context)
        return false;
    if (writeOnce(context, true))
        return true;
    // The second try opens a new connection and sends the frame from its start, since a partly
    // written frame cannot be continued on another connection. Both tries can take about 500 +
    // 1500 + 50 + 500 + 1500 = 4050 ms, so they may outlast the waiting caller.
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
    return writeOnce(context, false);
}

int PipeSendWorkItem(const std::shared_ptr<PipeSendContext> &context)
{
    if (!context)
        return 1;
    const bool result = WritePipeMessage(context.get());
    {
        // Both fields change under one lock, so a caller that sees done also sees the matching
        // result.
        std::lock_guard<std::mutex> lock(context->mutex);
        context->result = result;
        context->done = true;
    }
    context->doneEvent.notify_all();
    return result ? 0 : 1;
}

int runningPipeSends()
{
    return g_runningSends.load();
}

bool SendSingleAppMessage(const QString &appId, const QString &message)
{
    if (appId.isEmpty())
        return false;
    const QString path = singleAppPipePath(appId);
    if (path.isEmpty())
        return false;

    // A probe that does not wait: no server means the program does not run.
    int probe = -1;
    const QByteArray socketPath = QFile::encodeName(path);
    // A busy server passes this test with probe still -1; the first try then makes its own
    // connection and waits for its turn.
    if (connectOnce(socketPath, &probe) == ConnectResult::NoServer)
        return false;

    std::shared_ptr<PipeSendContext> context;
    try {
        context = std::make_shared<PipeSendContext>();
        context->socketPath = socketPath;
        context->frame = messageFrame(message);
    } catch (const std::bad_alloc &) {
        if (probe >= 0)
            ::close(probe);
        return false;
    }
    context->connectedSocket = probe;

    // Both counts go up before the thread exists, so they cover it even before it first runs. The
    // thread takes them down at its end, or the handler below does when no thread could be
    // started.
    lockModule();
    ++g_runningSends;
    try {
        std::thread([context] {
            PipeSendWorkItem(context);
            --g_runningSends;
            unlockModule();
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: send on this thread.
        --g_runningSends;
        unlockModule();
        return WritePipeMessage(context.get());
    }

    // The predicate is tested before waiting, so a send that has already finished is noticed, and
    // a spurious wakeup does not end the wait. A false after the timeout means only that the send
    // was not done in time; the thread carries on.
    std::unique_lock<std::mutex> lock(context->mutex);
    if (!context->doneEvent.wait_for(lock, std::chrono::milliseconds(kSendTimeoutMs),
                                     [&] { return context->done; }))
        return false;
    return context->result;
}

} // namespace shellext
