// The single-instance client: the socket name it computes (the same as the
// programs' server), the bytes it sends, and how long it may keep its
// caller in each way a server can fail.

#include "ShellExtSandbox.h"

#include "shellext/SingleAppPipe.h"

#include "core/QtLocalPeer.h"
#include "platform/base/session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shellext;

namespace {

// The zeroed structure and the limit of one byte less than sun_path keep the name terminated; a
// longer path is cut.
sockaddr_un socketAddress(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(),
                std::min(std::size_t(name.size()), sizeof(address.sun_path) - 1));
    return address;
}

// A listening socket at `address` with room for `backlog` waiting
// connections; system calls only (usable after fork).
int listenAtAddress(const sockaddr_un &address, int backlog)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The chain stops at the first failure, so bind and listen never see an invalid descriptor.
    // bind also fails when the path already exists.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(fd, backlog) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Not for use after fork, because building the address from a QString allocates memory.
int listenAt(const QString &path, int backlog)
{
    return listenAtAddress(socketAddress(path), backlog);
}

// Everything a connection delivers until the client closes it.
QByteArray readToEnd(int fd, int timeoutMs)
{
    // The timeout applies to each wait for data and not to the whole read. End of stream, an error
    // and a timeout all return what has arrived so far.
    QByteArray all;
    char buffer[4096];
    pollfd p = {fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        all.append(buffer, int(n));
    }
    return all;
}

// Returns the milliseconds the caller was held up; the outcome of the send goes to `result`.
qint64 timeSend(const QString &appId, const QString &message, bool *result)
{
    QElapsedTimer timer;
    timer.start();
    *result = SendSingleAppMessage(appId, message);
    return timer.elapsed();
}

// A send can go on in its own thread after the caller was released. Tests call this while their
// sandbox still exists, so that no thread is left working in a runtime folder that has been
// removed.
void waitForSendsToEnd()
{
    QElapsedTimer timer;
    timer.start();
    while (runningPipeSends() > 0 && timer.elapsed() < 10000)
        QThread::msleep(10);
    ASSERT_EQ(runningPipeSends(), 0);
}

TEST(SingleAppPipe, ChecksumIsCrc16X25)
{
    // 0x906E is the published check value of CRC-16/X-25 for these nine digits. Empty input gives
    // 0 because the start value and the final inversion cancel out.
    EXPECT_EQ(crc16X25("123456789"), 0x906E);
    EXPECT_EQ(crc16X25("abc"), 0x9E25);
    EXPECT_EQ(crc16X25(QByteArray()), 0x0000);
}

TEST(SingleAppPipe, NameIsTheServersName)
{
    const QString session = platform::sessionIdText();
    // Ids whose checksums begin with zeros are found, not guessed.
    QString shortChecksumId;
    // A checksum below 0x1000 has at most three hex digits. About one id in sixteen has one, so
    // the search ends long before its limit.
    for (int i = 0; shortChecksumId.isEmpty() && i < 100000; ++i) {
        const QString id = QStringLiteral("id%1").arg(i);
        if (crc16X25(id.toUtf8()) < 0x1000)
            shortChecksumId = id;
    }
    ASSERT_FALSE(shortChecksumId.isEmpty());
    // The ids cover one shorter than six characters, one outside ASCII, one with characters that
    // are awkward in a file name and one with a short checksum.
    for (const QString &id : {QStringLiteral("NorvoClient"), QStringLiteral("NorvoSearch"), QStringLiteral("abc"),
                              QStringLiteral("诺沃桌面程序甲乙"), QStringLiteral("a/b c:d"), shortChecksumId}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(SingleAppPipeName(id), QtLocalPeer::pipeName(id)) << qPrintable(id);
        EXPECT_TRUE(SingleAppPipeName(id).endsWith(QLatin1Char('-') + session));
    }
    EXPECT_TRUE(SingleAppPipeName(QStringLiteral("NorvoClient")).startsWith(QLatin1String("qtsingleapp-NorvoC-")));
    EXPECT_TRUE(SingleAppPipeName(QStringLiteral("NorvoSearch")).startsWith(QLatin1String("qtsingleapp-NorvoS-")));
    // The parts are the prefix, the first six characters of the id, its checksum in hex and the
    // session: "abc" is short enough to stay whole, while "NorvoClient" above becomes "NorvoC".
    EXPECT_EQ(SingleAppPipeName(QStringLiteral("abc")), QStringLiteral("qtsingleapp-abc-9e25-") + session);
    // QString::number() does not pad, and the name must not either, or client and server would
    // look for different sockets.
    const QString crc = QString::number(crc16X25(shortChecksumId.toUtf8()), 16);
    EXPECT_LE(crc.size(), 3);
    EXPECT_EQ(SingleAppPipeName(shortChecksumId), QStringLiteral("qtsingleapp-") + shortChecksumId.left(6)
                                                      + QLatin1Char('-') + crc + QLatin1Char('-') + session);
    // An empty id has no channel, so there is no name and the send is refused.
    EXPECT_EQ(SingleAppPipeName(QString()), QString());
    EXPECT_FALSE(SendSingleAppMessage(QString(), QStringLiteral("active")));
}

TEST(SingleAppPipe, FrameIsByteCountAndUtf8)
{
    // The length is given because the literal would otherwise end at its first zero byte.
    EXPECT_EQ(messageFrame(QString()), QByteArray("\0\0\0\0", 4));
    const QByteArray frame = messageFrame(QStringLiteral("NewCustomCard=D:\\桌面"));
    // The count is in bytes, most significant first: 17 ASCII characters and two characters of
    // three bytes each make 23, which is 0x17.
    EXPECT_EQ(frame.left(4), QByteArray("\0\0\0\x17", 4));
    EXPECT_EQ(frame.mid(4), QByteArray("NewCustomCard=D:\\\xE6\xA1\x8C\xE9\x9D\xA2"));
    EXPECT_EQ(ToUtf8(QString()), QByteArray());
}

TEST(SingleAppPipe, NoServerGivesFalseAtOnce)
{
    ShellExtSandbox sandbox;
    // Starts as the opposite of the expected result, so the check proves that the send has set it.
    bool result = true;
    // 400 ms is less than a single wait of 500 ms, so passing means that the client did not wait
    // for a server to appear.
    EXPECT_LT(timeSend(QStringLiteral("NorvoClient"), QStringLiteral("active"), &result), 400);
    EXPECT_FALSE(result);

    // A socket left behind by a program that is gone.
    const int stale = listenAt(singleAppPipePath(QStringLiteral("NorvoClient")), 1);
    ASSERT_GE(stale, 0);
    ::close(stale);
    EXPECT_LT(timeSend(QStringLiteral("NorvoClient"), QStringLiteral("active"), &result), 400);
    EXPECT_FALSE(result);
    waitForSendsToEnd();
}

TEST(SingleAppPipe, ServerThatReadsAndClosesWithoutReplyCountsAsDelivered)
{
    ShellExtSandbox sandbox;
    const int listener = listenAt(singleAppPipePath(QStringLiteral("NorvoSearch")), 4);
    ASSERT_GE(listener, 0);
    QByteArray received;
    std::thread server([&] {
        pollfd p = {listener, POLLIN, 0};
        // The limit lets the thread end, and join() return, even if no client ever connects.
        if (::poll(&p, 1, 5000) != 1)
            return;
        const int connection = ::accept(listener, nullptr, nullptr);
        // Returns once the client closes its side. `received` is read by the test only after
        // join(), so it needs no lock.
        received = readToEnd(connection, 3000);
        ::close(connection);
    });
    bool result = false;
    timeSend(QStringLiteral("NorvoSearch"), QStringLiteral("active"), &result);
    server.join();
    ::close(listener);
    EXPECT_TRUE(result);
    // The literal is split because "a" and "c" are hex digits and would be taken into the \x06
    // escape. The frame is 4 bytes of count and 6 of text.
    EXPECT_EQ(received, QByteArray("\0\0\0\x06"
                                   "active",
                                   10));
    waitForSendsToEnd();
}

TEST(SingleAppPipe, TheProgramsOwnServerReceivesTheMessage)
{
    ShellExtSandbox sandbox;
    QtLocalPeer peer(nullptr, QStringLiteral("NorvoClient"));
    ASSERT_FALSE(peer.isClient()) << qPrintable(peer.errorString());
    QSignalSpy received(&peer, &QtLocalPeer::messageReceived);
    // The peer's event loop runs only in received.wait() below, so the send must succeed before
    // the server has answered.
    EXPECT_TRUE(SendSingleAppMessage(QStringLiteral("NorvoClient"), QStringLiteral("NewCustomCard=/srv/桌面")));
    ASSERT_TRUE(received.wait(3000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("NewCustomCard=/srv/桌面"));
    // An empty message is still a message: a frame with a count of zero and one more signal.
    EXPECT_TRUE(SendSingleAppMessage(QStringLiteral("NorvoClient"), QString()));
    ASSERT_TRUE(received.wait(3000));
    EXPECT_EQ(received.at(1).at(0).toString(), QString());
    waitForSendsToEnd();
}

TEST(SingleAppPipe, BusyServerIsGivenUpAfterTwoWaitsAndAPause)
{
    ShellExtSandbox sandbox;
    const QString path = singleAppPipePath(QStringLiteral("NorvoClient"));
    // Backlog 0 holds one waiting connection; with it taken the queue is full.
    const int listener = listenAt(path, 0);
    ASSERT_GE(listener, 0);
    std::vector<int> fillers;
    // Non-blocking connections are added until one is refused, which shows that the queue is full.
    // They stay open, and nothing accepts them, so the client under test meets a server that
    // exists but has no room.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_un address = socketAddress(path);
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        if (!connected) {
            ::close(fd);
            break;
        }
        fillers.push_back(fd);
    }
    ASSERT_FALSE(fillers.empty());
    bool result = true;
    const qint64 elapsed = timeSend(QStringLiteral("NorvoClient"), QStringLiteral("active"), &result);
    EXPECT_FALSE(result);
    // Two waits of 500 ms and a pause of 50 ms, within the caller's 1500 ms.
    EXPECT_GE(elapsed, 2 * kPipeWaitMs + kRetryPauseMs - 30);
    EXPECT_LT(elapsed, kSendTimeoutMs + 300);
    waitForSendsToEnd();
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST(SingleAppPipe, StuckServerReleasesTheCallerAfterTheTimeout)
{
    ShellExtSandbox sandbox;
    // Accepts but never reads: a message larger than the socket's buffer
    // cannot be written in full.
    const int listener = listenAt(singleAppPipePath(QStringLiteral("NorvoClient")), 4);
    ASSERT_GE(listener, 0);
    bool result = true;
    // The connection itself succeeds from the backlog; it is the write of 4 MiB that stalls, so
    // the caller's own timeout is what ends the call.
    const qint64 elapsed =
        timeSend(QStringLiteral("NorvoClient"), QString(4 * 1024 * 1024, QLatin1Char('x')), &result);
    EXPECT_FALSE(result);
    // The caller must be held for nearly the full 1500 ms and be free by 2300 ms, whatever the
    // sending thread is still doing.
    EXPECT_GE(elapsed, kSendTimeoutMs - 50);
    EXPECT_LT(elapsed, kSendTimeoutMs + 800);
    // The sending thread gives up on its own and leaves the module unlocked.
    waitForSendsToEnd();
    ::close(listener);
}

// A server of another user never gets the message. Needs root, to play that user.
TEST(SingleAppPipe, ServerOfAnotherUserGetsNothing)
{
    if (::geteuid() != 0) {
        std::cout << "left out without root: ServerOfAnotherUserGetsNothing" << std::endl;
        return;
    }
    ShellExtSandbox sandbox;
    const QString path = singleAppPipePath(QStringLiteral("NorvoClient"));
    // The socket is made by a child that has become another user; it
    // reports what it read through a pipe.
    int report[2];
    // Made before the fork, so that parent and child each hold an end.
    ASSERT_EQ(::pipe(report), 0);
    // A folder the other user can reach, on the file system of the runtime folder.
    QTemporaryDir reachable;
    ::chmod(QFile::encodeName(reachable.path()).constData(), 0711);
    const QByteArray socketDir = QFile::encodeName(reachable.path() + QStringLiteral("/other"));
    ASSERT_EQ(::mkdir(socketDir.constData(), 0700), 0);
    // The folder is handed to the other user because the child can create its socket only where
    // that user may write.
    ASSERT_EQ(::chown(socketDir.constData(), 65534, 65534), 0);
    const QString otherPath = QFile::decodeName(socketDir) + QStringLiteral("/s");
    // Built before the fork, since the child must not allocate memory.
    const sockaddr_un otherAddress = socketAddress(otherPath);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int listener = listenAtAddress(otherAddress, 4);
        if (listener < 0)
            ::_exit(3);
        // Tells the parent that the socket exists and is listening, so the rename cannot come too
        // early.
        if (::write(report[1], "L", 1) != 1)
            ::_exit(4);
        pollfd p = {listener, POLLIN, 0};
        if (::poll(&p, 1, 5000) == 1) {
            // Only system calls after fork: the parent has other threads.
            const int connection = ::accept(listener, nullptr, nullptr);
            char buffer[64];
            pollfd c = {connection, POLLIN, 0};
            // A closed connection also makes poll return 1, but read then gives 0; only real bytes
            // count as data.
            const bool data = ::poll(&c, 1, 1000) == 1 && ::read(connection, buffer, sizeof(buffer)) > 0;
            const char verdict = data ? 'D' : 'E';
            if (::write(report[1], &verdict, 1) != 1)
                ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    char state = 0;
    // Blocks until the child reports. If the child ended early, the read returns 0, since the
    // parent has closed its own write end, and the test stops here.
    ASSERT_EQ(::read(report[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');
    // Moves the listening socket to the path the client computes. A rename keeps the file's owner,
    // so the client meets a live server that belongs to someone else.
    ASSERT_EQ(::rename(QFile::encodeName(otherPath).constData(), QFile::encodeName(path).constData()), 0);
    bool result = true;
    timeSend(QStringLiteral("NorvoClient"), QStringLiteral("active"), &result);
    EXPECT_FALSE(result);
    char verdict = 0;
    // A verdict comes only if the client connected; 'E' then means that it sent nothing over that
    // connection. Without a connection the child ends silently and this read returns 0.
    EXPECT_EQ(::read(report[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'E') << "the other user's server received data";
    ::close(report[0]);
    // Collecting the child's status keeps it from staying behind as a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    waitForSendsToEnd();
}

} // namespace
