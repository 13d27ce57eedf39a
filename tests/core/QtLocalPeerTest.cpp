/*
 * Exercises the single-instance channel over its real local socket: names, message framing, the
 * lock and socket files, the runtime folder that holds them, and the refusal of other users. Most
 * tests build a QtLocalPeer, check that isClient() is false, and then send it raw frames through
 * exchange(), which also runs the event loop the server needs, as both share one thread.
 * RuntimeScope redirects the folders through process-wide settings, so it has to exist before the
 * peer or any path is asked for. Acting as another user means forking a child with a different
 * effective user, which needs root.
 */
#include "core/QtLocalPeer.h"
#include "platform/base/session.h"
#include "platform/base/userfolders.h"
#include "tests/support/TempInstallDir.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QString uniqueId()
{
    // Id128 yields plain hex digits without braces or dashes. A fresh id for each peer keeps its
    // lock and socket apart from those of other tests and of running programs.
    return QStringLiteral("NorvoTest") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A frame is a four-byte big-endian length followed by the payload. The length is passed
// separately so that a test can announce more than it sends: frame(10, "abc") gives 00 00 00 0a 61
// 62 63.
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
    // This succeeds before the server has accepted anything, since the kernel queues the
    // connection on the listening socket; the server itself gets its turn only in the loop below.
    if (!socket.waitForConnected(3000))
        return "<no connection>";
    socket.write(bytes);
    socket.flush();
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    // Ends at three bytes, the length of "ack", at the server's hang-up, or after waitMs. Without
    // processEvents() the server in this same thread would never read the frame, and
    // waitForReadyRead() would wait for nothing.
    while (timer.elapsed() < waitMs && socket.state() == QLocalSocket::ConnectedState && reply.size() < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.waitForReadyRead(20);
        reply += socket.readAll();
    }
    // Bytes that came together with the hang-up are still buffered when the state change ends the
    // loop.
    reply += socket.readAll();
    return reply;
}

// The exchange above already runs the event loop, so the signal may be in.
bool received(QSignalSpy &spy)
{
    // QSignalSpy::wait() waits for a further emission, so calling it for a signal already recorded
    // would run into the timeout and report a failure.
    return !spy.isEmpty() || spy.wait(2000);
}

const QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Used as a mask: permissions() also reports what the current user may do, so comparing the whole
// value with the owner's bits would not work.
const QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                   | QFile::WriteOther | QFile::ExeOther;
// The user "nobody" of Debian.
const uid_t kOtherUid = 65534;

bool giveToOtherUser(const QString &path)
{
    return ::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherUid) == 0;
}

// Rows that play another user need root; elsewhere they are left out, and said so.
bool leftOutWithoutRoot(bool needsRoot, const char *name)
{
    // True means the caller has to skip the row. Rows that don't need root run for everybody.
    if (!needsRoot || ::geteuid() == 0)
        return false;
    std::cout << "left out without root: " << name << std::endl;
    return true;
}

// Points the channel at folders of the test: XDG_RUNTIME_DIR at a private
// "run" folder and the fallback's shared folder at "shared" (mode 1777, as
// /tmp); both are restored afterwards.
class RuntimeScope
{
public:
    // The old value is saved before the body overwrites it. Whether it was set is kept separately,
    // as an empty variable is not the same as an unset one.
    RuntimeScope()
        : m_wasSet(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        , m_saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("run"));
        root.mkpath(QStringLiteral("shared"));
        ::chmod(QFile::encodeName(xdg()).constData(), 0700);
        ::chmod(QFile::encodeName(shared()).constData(), 01777);
        // The folders exist with their final modes by now. They were set with chmod because
        // mkpath() is subject to the umask, which could strip the bits of mode 1777.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg()));
        platform::setRuntimeFallbackRootForTesting(shared());
    }
    ~RuntimeScope()
    {
        // The destructor body runs before m_root is destroyed, so the process-wide settings stop
        // naming these folders before they are deleted.
        platform::setRuntimeFallbackRootForTesting(QString());
        if (m_wasSet)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString xdg() const { return m_root.path() + QStringLiteral("/run"); }
    QString shared() const { return m_root.path() + QStringLiteral("/shared"); }
    // Read and search access for group and others is enough to make the folder count as not
    // private, which pushes the lookup on to the fallback.
    void setXdgOpenToOthers() { ::chmod(QFile::encodeName(xdg()).constData(), 0755); }
    QStringList sharedListing() const
    {
        QStringList out;
        // QDir::System is needed because sockets are listed only with it, and Hidden catches dot
        // files. The result is sorted, as directory order is not fixed and two listings get
        // compared.
        QDirIterator it(shared(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_root;
    bool m_wasSet;
    QByteArray m_saved;
};

// --- raw sockets for a child process, which may use nothing but system calls

void writeText(int fd, const char *text)
{
    const size_t n = std::strlen(text);
    if (::write(fd, text, n) != ssize_t(n))
        return;
}

// Returns 0 only at the end of the stream, when the other side has closed; a timeout and an error
// both give -1.
ssize_t readWithin(int fd, char *buffer, size_t size, int timeoutMs)
{
    pollfd p = {fd, POLLIN, 0};
    // poll() ignores a negative descriptor and would sit out the whole timeout, so that case is
    // answered first. A hang-up also wakes poll(), and read() then reports it as 0.
    if (fd < 0 || ::poll(&p, 1, timeoutMs) != 1)
        return -1;
    return ::read(fd, buffer, size);
}

bool fillAddress(const char *path, sockaddr_un *address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    const size_t n = std::strlen(path);
    // The address was zeroed, so refusing a path that fills sun_path completely leaves at least
    // one zero byte behind it. With the 108 bytes of Linux, 107 characters still fit.
    if (n >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path, n);
    return true;
}

int connectTo(const char *path)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || !fillAddress(path, &address)
        || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0)
        return -1;
    return fd;
}

// Returns a listening descriptor, or -1. The name is unlinked first because bind() fails on an
// existing file, even a socket nobody listens on any more.
int listenAt(const char *path)
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(path);
    if (fd < 0 || !fillAddress(path, &address)
        || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

// Runs `body` in a child process whose effective user is kOtherUid, as the
// kernel records it on the sockets the child connects or listens with, while
// it keeps root's access to files (file-system user 0), so that it reaches
// the test's private folder the way an unchecked socket path would let
// anybody. The parent keeps its event loop running meanwhile; what the child
// writes to `out` comes back.
QByteArray runAsOtherUser(const std::function<void(int out)> &body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "<no pipe>";
    // Only the calling thread exists in the child. A mutex that another thread held at this
    // moment, inside malloc for instance, would stay locked there for good, so body has to keep to
    // plain system calls on data prepared beforehand.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // seteuid() moves the file-system user along with the effective one, so setfsuid(0) has to
        // come after it. The real and saved users are still root, which is what permits going
        // back.
        if (::seteuid(kOtherUid) != 0) {
            writeText(pipeFds[1], "<seteuid failed>");
            ::_exit(1);
        }
        ::setfsuid(0);
        // The _exit() after this keeps the child from returning into the test runner and from
        // running exit handlers or flushing output buffers copied from the parent.
        body(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Ends when the pipe does, which can only be seen because the parent has closed its own write
    // end, or after 20 seconds. A read that merely timed out gives -1 and leads to another round.
    // If fork() failed, the loop is not entered.
    for (bool open = child > 0; open && timer.elapsed() < 20000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buffer[256];
        const ssize_t n = readWithin(pipeFds[0], buffer, sizeof(buffer), 10);
        if (n > 0)
            out.append(buffer, int(n));
        else if (n == 0)
            open = false;
    }
    ::close(pipeFds[0]);
    // The check matters: after a failed fork() child is -1, and kill(-1, SIGKILL) would hit every
    // process the caller may signal. For a child that has already ended the signal does nothing,
    // and waitpid() collects it.
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return out;
}

} // namespace

TEST(QtLocalPeer, PipeNamesFollowTheRule)
{
    const QString session = platform::sessionIdText();
    // The expected names show the parts: the first six letters of the id, "NorvoC" for
    // "NorvoClient", four hex digits that differ between the two ids, and the session text.
    EXPECT_EQ(QtLocalPeer::pipeName(QStringLiteral("NorvoClient")),
              QStringLiteral("qtsingleapp-NorvoC-c82d-") + session);
    EXPECT_EQ(QtLocalPeer::pipeName(QStringLiteral("NorvoSearch")),
              QStringLiteral("qtsingleapp-NorvoS-5d24-") + session);
    EXPECT_TRUE(QtLocalPeer::serverPath(QStringLiteral("NorvoClient"))
                    .endsWith(QtLocalPeer::pipeName(QStringLiteral("NorvoClient"))));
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
    // The length counts the payload only, so "active" is announced as 6 and the four header bytes
    // are left out.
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
    // takeFirst() also empties the spy, so each later check sees only what its own exchange
    // delivered.
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QString());

    // The largest message is accepted.
    const QByteArray big(int(QtLocalPeer::kMaxMessageBytes), 'x');
    EXPECT_EQ(exchange(id, frame(QtLocalPeer::kMaxMessageBytes, big)), QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.takeFirst().at(0).toString().size(), int(QtLocalPeer::kMaxMessageBytes));

    // One byte more is refused without reply, although every announced byte
    // comes: the connection is cut at the length, long before the deadline.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(exchange(id, frame(QtLocalPeer::kMaxMessageBytes + 1, big + 'x')), QByteArray());
    // The time tells two refusals apart, since a server that sat out its deadline would leave an
    // empty reply as well.
    EXPECT_LT(timer.elapsed(), QtLocalPeer::kMessageDeadlineMs - 1000);
    // Gives a wrongly accepted message the chance to be delivered, so that an empty spy means more
    // than a loop that has not run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy.isEmpty());

    // UTF-8 text arrives as it was sent.
    EXPECT_EQ(exchange(id, frame(QByteArray("NewCustomCard=/home/文件").size(), "NewCustomCard=/home/文件")),
              QByteArray("ack"));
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

    // Started before the exchange, so the time covers the whole wait. The exchange is allowed
    // three seconds more than the server's deadline, so that the server's hang-up ends it and not
    // the helper's own limit.
    QElapsedTimer timer;
    timer.start();
    // Announces ten bytes, sends three, then stays silent.
    const QByteArray reply = exchange(id, frame(10, "abc"), QtLocalPeer::kMessageDeadlineMs + 3000);
    EXPECT_EQ(reply, QByteArray());
    // An empty reply alone would also follow from an immediate cut; the lower bound shows that the
    // server waited for the missing seven bytes. The 200 ms leave room for coarse timers.
    EXPECT_GE(timer.elapsed(), QtLocalPeer::kMessageDeadlineMs - 200);
    EXPECT_TRUE(spy.isEmpty());

    // The server still answers the next client.
    EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack"));
    EXPECT_TRUE(received(spy));
}

TEST(QtLocalPeer, StaleSocketOfACrashedInstanceIsReplaced)
{
    // What a crashed server leaves behind: its socket file with nobody
    // listening (a socket bound and closed without unlinking), or any other
    // file at the name.
    for (const bool realSocket : {true, false}) {
        SCOPED_TRACE(testing::Message() << realSocket);
        // Each round gets its own id, so the second doesn't meet files the first one left.
        const QString id = uniqueId();
        const QByteArray path = QFile::encodeName(QtLocalPeer::serverPath(id));
        ASSERT_FALSE(path.isEmpty());
        if (realSocket) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            // Strictly less, so that the zeroed address keeps a terminating byte after the path.
            ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
            ::close(fd);
        } else {
            QFile leftover(QFile::decodeName(path));
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

        QtLocalPeer server(nullptr, id);
        ASSERT_FALSE(server.isClient());
        QSignalSpy spy(&server, &QtLocalPeer::messageReceived);
        // bind() refuses a name that is already taken by a file, so an answer here proves that the
        // leftover was removed first.
        EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack")) << realSocket;
        EXPECT_TRUE(received(spy)) << realSocket;
        server.releaseServer();
    }
}

TEST(QtLocalPeer, LockAndSocketLiveInThePrivateRuntimeFolderOnly)
{
    RuntimeScope runtime;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // qgetenv() returns a null array for an unset variable, which the end of the test uses to
    // choose between unsetting and restoring it.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString id = uniqueId();
    {
        QtLocalPeer server(nullptr, id);
        EXPECT_TRUE(server.errorString().isEmpty()) << qPrintable(server.errorString());
        EXPECT_FALSE(server.isClient());
        EXPECT_EQ(QFileInfo(server.lockFilePath()).absolutePath(), runtime.xdg());
        EXPECT_TRUE(QFile::exists(server.lockFilePath()));
        EXPECT_EQ(QFileInfo(QtLocalPeer::serverPath(id)).absolutePath(), runtime.xdg());
        // Nothing of the channel is in the shared temporary folder.
        EXPECT_EQ(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());

        const QFileInfo info(QtLocalPeer::serverPath(id));
        ASSERT_TRUE(info.exists());
        EXPECT_EQ(info.ownerId(), ::geteuid());
        // On Linux, connecting to a socket file needs write permission on it, so clearing all six
        // group and other bits keeps other ordinary users out.
        EXPECT_EQ(info.permissions() & kOthers, QFile::Permissions()) << "another user could connect";
        server.releaseServer();
        EXPECT_FALSE(QFile::exists(server.lockFilePath()));
    }
    // A TMPDIR that names a missing folder is switched to the suite's cache
    // folder, for the programs started later.
    qputenv("TMPDIR", QFile::encodeName(tmp.path() + QStringLiteral("/gone")));
    {
        testsupport::TempInstallDir install;
        QtLocalPeer peer(nullptr, uniqueId());
        // The variable has changed once the peer is constructed; no call on it is needed first.
        EXPECT_EQ(qEnvironmentVariable("TMPDIR"), platform::suiteFolder(platform::SuiteFolder::Cache));
        EXPECT_TRUE(QFileInfo(qEnvironmentVariable("TMPDIR")).isDir());
    }
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

TEST(QtLocalPeer, ARuntimeFolderThatIsNotPrivateIsRefusedNeverReplaced)
{
    // Has to match the name the fallback gets inside the shared folder, "norvo-0" for root.
    // Otherwise the rows would prepare a folder that nobody looks at.
    const QString own = QStringLiteral("norvo-") + QString::number(::geteuid());
    struct Case
    {
        const char *name;
        bool xdgPrivate;                              // XDG_RUNTIME_DIR is a good folder
        std::function<bool(const QString &)> prepare; // makes <shared>/norvo-<uid>
        // Does two jobs: an empty text marks a row that must be accepted, any other has to appear
        // in both the folder's error and the peer's errorString().
        const char *problem;                          // part of the reason; empty: accepted
        bool needsRoot;
    };
    // The mode is set in a second step because mkpath() applies the umask, and the row "open to
    // others" would otherwise depend on it.
    const auto makeDir = [](const QString &path, QFile::Permissions perms) {
        return QDir().mkpath(path) && QFile::setPermissions(path, perms);
    };
    const Case cases[] = {
        {"XDG_RUNTIME_DIR is private", true, [](const QString &) { return true; }, "", false},
        {"fallback made when missing", false, [](const QString &) { return true; }, "", false},
        {"fallback of ours, private", false, [&](const QString &p) { return makeDir(p, kOwner); }, "", false},
        {"fallback open to others", false, [&](const QString &p) { return makeDir(p, kOwner | kOthers); },
         "open to other users", false},
        {"fallback is a link to a private folder", false,
         [&](const QString &p) {
             // The target is a private folder of the same user, so the link itself is the only
             // thing left to object to.
             return makeDir(p + QStringLiteral(".real"), kOwner) && QFile::link(p + QStringLiteral(".real"), p);
         },
         "is not a folder", false},
        {"fallback is a file", false,
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly);
         },
         "is not a folder", false},
        {"fallback made first by another user", false,
         [&](const QString &p) { return makeDir(p, kOwner) && giveToOtherUser(p); }, "belongs to another user",
         true},
    };
    for (const Case &c : cases) {
        if (leftOutWithoutRoot(c.needsRoot, c.name))
            continue;
        RuntimeScope runtime;
        if (!c.xdgPrivate)
            runtime.setXdgOpenToOthers();
        const QString fallback = runtime.shared() + QLatin1Char('/') + own;
        // Runs before anything asks for the runtime folder, as the lookup creates a missing
        // fallback and the row would come too late.
        ASSERT_TRUE(c.prepare(fallback)) << c.name;
        // Taken after prepare(), so the row's own files are part of it and only what the lookup or
        // the peer adds can make a difference.
        const QStringList sharedBefore = runtime.sharedListing();

        QString error;
        const QString folder = platform::userRuntimeDirectory(&error);
        const QString id = uniqueId();
        QtLocalPeer peer(nullptr, id);
        if (*c.problem == '\0') {
            EXPECT_EQ(folder, c.xdgPrivate ? runtime.xdg() : fallback) << c.name;
            EXPECT_EQ(QFileInfo(folder).permissions() & kOthers, QFile::Permissions()) << c.name;
            EXPECT_TRUE(peer.errorString().isEmpty()) << c.name << qPrintable(peer.errorString());
            EXPECT_FALSE(peer.isClient()) << c.name;
            EXPECT_TRUE(QFileInfo(QtLocalPeer::serverPath(id)).exists()) << c.name;
            peer.releaseServer();
            continue;
        }
        EXPECT_TRUE(folder.isEmpty()) << c.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.problem))) << c.name << ": " << qPrintable(error);
        // The channel is off, and says so; it is not mistaken for a running
        // instance, and it binds nothing anywhere else.
        EXPECT_TRUE(peer.errorString().contains(QString::fromLatin1(c.problem))) << c.name;
        // An empty path is how a caller learns that there is no usable folder, and so no place to
        // connect to.
        EXPECT_TRUE(QtLocalPeer::serverPath(id).isEmpty()) << c.name;
        EXPECT_FALSE(peer.isClient()) << c.name;
        EXPECT_FALSE(peer.sendMessage(QStringLiteral("DesktopManager=Enable"), 500)) << c.name;
        EXPECT_TRUE(peer.lockFilePath().isEmpty()) << c.name;
        EXPECT_EQ(runtime.sharedListing(), sharedBefore) << c.name;
        // Looks for a quiet retreat to the general temporary folder, which the listing of the
        // test's shared folder would not show.
        EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QLatin1Char('/') + QtLocalPeer::pipeName(id))) << c.name;
        const QFileInfo at(fallback);
        // The refused folder must not have been used either. A link is left out, as listing it
        // would show its target instead.
        if (at.isDir() && !at.isSymLink())
            EXPECT_EQ(
                QDir(fallback).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList())
                << c.name;
    }
}

// A relative XDG_RUNTIME_DIR names another folder from every working folder:
// it is ignored like an unset one, so that a start from anywhere reaches
// the first.
TEST(QtLocalPeer, ARelativeRuntimeFolderIsIgnoredSoThatEveryStartReachesTheFirst)
{
    RuntimeScope runtime;
    const QString previous = QDir::currentPath();
    // From here "run" resolves to the scope's private folder, which would pass every other check,
    // so being relative is the only reason to ignore it.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(runtime.xdg()).path()));
    qputenv("XDG_RUNTIME_DIR", "run"); // a private folder, seen from here only
    const QString fallback = runtime.shared() + QStringLiteral("/norvo-") + QString::number(::geteuid());
    QString error;
    EXPECT_EQ(platform::userRuntimeDirectory(&error), fallback) << qPrintable(error);

    const QString id = uniqueId();
    QtLocalPeer server(nullptr, id);
    EXPECT_TRUE(server.errorString().isEmpty()) << qPrintable(server.errorString());
    EXPECT_FALSE(server.isClient());
    QSignalSpy spy(&server, &QtLocalPeer::messageReceived);
    // Moves away between the server's start and the client's. A socket path that depended on the
    // working folder would now point below "shared" and the connection would fail.
    ASSERT_TRUE(QDir::setCurrent(runtime.shared()));
    const QByteArray reply = exchange(id, frame(6, "active"));
    // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
    // would start in a deleted folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(reply, QByteArray("ack"));
    ASSERT_TRUE(received(spy));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("active"));
    server.releaseServer();
}

TEST(QtLocalPeer, ALockFileThatIsNotOursTurnsTheChannelOffInsteadOfMeaningAnotherInstance)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &lock, const QString &elsewhere)> prepare;
        const char *problem;
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [](const QString &lock, const QString &elsewhere) {
             QFile f(elsewhere);
             // The known content lets the end of the test notice whether anything truncated or
             // wrote the file through the link.
             return f.open(QIODevice::WriteOnly) && f.write("theirs") == 6 && QFile::link(elsewhere, lock);
         },
         "cannot open", false},
        {"a file of another user",
         [](const QString &lock, const QString &) {
             QFile f(lock);
             return f.open(QIODevice::WriteOnly) && giveToOtherUser(lock);
         },
         "belongs to another user", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (leftOutWithoutRoot(c.needsRoot, c.name))
            continue;
        RuntimeScope runtime;
        const QString id = uniqueId();
        // Put together by hand because the file must be in place before a peer exists to be asked
        // for lockFilePath(). It relies on the runtime folder set by the scope above.
        const QString lock = QtLocalPeer::serverPath(id) + QStringLiteral("-lockfile");
        const QString elsewhere = runtime.shared() + QStringLiteral("/elsewhere");
        ASSERT_TRUE(c.prepare(lock, elsewhere)) << c.name;

        QtLocalPeer peer(nullptr, id);
        EXPECT_TRUE(peer.errorString().contains(QString::fromLatin1(c.problem)))
            << c.name << ": " << qPrintable(peer.errorString());
        // A lock that can't be taken for this reason must not look like a running instance, or the
        // program would defer to one that isn't there.
        EXPECT_FALSE(peer.isClient()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(QtLocalPeer::serverPath(id))) << c.name << ": nothing may listen";
        // Only the row with the link creates this file.
        if (QFileInfo::exists(elsewhere)) {
            QFile f(elsewhere);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("theirs")) << c.name;
        }
    }
}

TEST(QtLocalPeer, AnotherUserIsNeitherServedNorSentTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    RuntimeScope runtime;

    // The server drops a client of another user without reading its message.
    {
        const QString id = uniqueId();
        QtLocalPeer server(nullptr, id);
        ASSERT_FALSE(server.isClient());
        QSignalSpy spy(&server, &QtLocalPeer::messageReceived);
        const QByteArray path = QFile::encodeName(QtLocalPeer::serverPath(id));
        // Built before the fork, like the path, so the child only reads finished memory. The text
        // is 21 bytes long, matching the announced length.
        const QByteArray message = frame(21, "DesktopManager=Enable");
        const QByteArray report = runAsOtherUser([&](int out) {
            // The child keeps root's file access, so the file modes don't stop it here; what is
            // tested is the server's look at the user behind the connection.
            const int fd = connectTo(path.constData());
            if (fd < 0) {
                writeText(out, "no connection");
                return;
            }
            if (::write(fd, message.constData(), size_t(message.size())) != message.size())
                writeText(out, "short write;");
            char reply[8];
            const ssize_t n = readWithin(fd, reply, sizeof(reply), 4000);
            // Written whether or not an answer came, so a child that was refused differs from one
            // that never got this far. An exact "reply:" also rules out the other messages.
            writeText(out, "reply:");
            if (n > 0 && ::write(out, reply, size_t(n)) != n)
                return;
        });
        EXPECT_EQ(report, QByteArray("reply:"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(spy.isEmpty());
        // The same user is still served.
        EXPECT_EQ(exchange(id, frame(6, "active")), QByteArray("ack"));
        EXPECT_TRUE(received(spy));
    }

    // A client sends nothing to a server of another user, although that one
    // holds the lock and would answer "ack".
    {
        const QString id = uniqueId();
        const QByteArray path = QFile::encodeName(QtLocalPeer::serverPath(id));
        const QByteArray lock = path + "-lockfile";
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // Starts as true, so a sender that gives up before sending fails the check at the end
        // instead of passing it by accident.
        bool delivered = true;
        QByteArray report;
        // The client needs its own thread because runAsOtherUser() keeps this one busy until the
        // child is done. It waits for the byte that says the lock and the socket are in place;
        // coming earlier, it could become the server itself.
        std::thread sender([&] {
            char byte = 0;
            if (readWithin(ready[0], &byte, 1, 10000) != 1)
                return;
            QtLocalPeer client(nullptr, id);
            // Record locks belong to a process, so only a lock held by the child can make this
            // peer a client.
            EXPECT_TRUE(client.isClient());
            delivered = client.sendMessage(QStringLiteral("DesktopManager=Enable"), 3000);
        });
        report = runAsOtherUser([&](int out) {
            // Files are created under the file-system user, here root, so the lock file does not
            // look foreign. That leaves the user recorded on the listening socket as the sign the
            // client has to notice.
            const int lockFd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
            // The zeroed l_start and l_len cover the whole file, to its end however long it grows.
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (lockFd < 0 || ::fcntl(lockFd, F_SETLK, &fl) != 0) {
                writeText(out, "no lock");
                return;
            }
            const int server = listenAt(path.constData());
            if (server < 0) {
                writeText(out, "no listen");
                return;
            }
            if (::write(ready[1], "r", 1) != 1)
                return;
            // A plain accept() would block for good if the client never connects; after eight
            // seconds the child reports that and ends.
            pollfd pending = {server, POLLIN, 0};
            if (::poll(&pending, 1, 8000) != 1) {
                writeText(out, "nobody came");
                return;
            }
            const int connection = ::accept(server, nullptr, nullptr);
            char buffer[64];
            // A hang-up gives 0 and a timeout -1, and both count as having got nothing.
            const ssize_t n = readWithin(connection, buffer, sizeof(buffer), 3000);
            // The answer goes out even when no bytes came, so a client that accepted any "ack"
            // would wrongly report success.
            if (::write(connection, "ack", 3) != 3)
                writeText(out, "(no ack sent) ");
            writeText(out, n > 0 ? "got bytes" : "got nothing");
        });
        // Joined before delivered is read, which the thread writes, and before the pipe it waits
        // on is closed.
        sender.join();
        ::close(ready[0]);
        ::close(ready[1]);
        // (It may not even get its "ack" out: the client has gone.)
        EXPECT_TRUE(report.endsWith("got nothing")) << report.constData();
        EXPECT_FALSE(delivered);
        ::unlink(path.constData());
        ::unlink(lock.constData());
    }
}
