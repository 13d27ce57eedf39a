// Window messages between processes: a published window is found by class
// and title and receives a WM_COPYDATA sent from another process (this test
// program started again as the sender).

#include "platform/windowmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The Windows number of WM_COPYDATA, written out because no Windows header is included. The parent
// and its child test share it, so both sides mean the same message.
constexpr quint32 kCopyData = 0x004A;

} // namespace

TEST(WindowMessages, InProcessSendAndPost)
{
    if (platform::windowMessengerFolder().isEmpty())
        GTEST_SKIP() << "no private runtime folder";
    QList<platform::WindowMessage> received;
    const quint64 id = platform::publishWindow(QStringLiteral("NorvoTestWindow"), QStringLiteral("标题"),
                                               [&received](const platform::WindowMessage &m) {
                                                   // The handler keeps a copy of the message, and its
                                                   // return value travels back to the sender: the 42
                                                   // must turn up in `result` below.
                                                   received.append(m);
                                                   return qint64(42);
                                               });
    ASSERT_NE(id, 0u);
    const auto found = platform::findWindows(QStringLiteral("NorvoTestWindow"), QStringLiteral("标题"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].pid, QCoreApplication::applicationPid());
    EXPECT_TRUE(platform::findWindows(QStringLiteral("NorvoTestWindow"), QStringLiteral("other")).isEmpty());

    platform::WindowMessage m;
    m.message = kCopyData;
    m.copyDataId = 0x11223344;
    qint64 result = 0;
    // No events are processed between this call and the checks, so a send must have run the
    // handler and brought back its answer by the time it returns.
    EXPECT_TRUE(platform::sendWindowMessage(found[0], m, 1000, &result));
    EXPECT_EQ(result, 42);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].copyDataId, 0x11223344u);

    // A post arrives later, through the event loop.
    m.message = 0x0012;
    EXPECT_TRUE(platform::postWindowMessage(found[0], m));
    // Still 1: posting must not call the handler from inside the call. Only the processEvents
    // below raises the count to 2.
    EXPECT_EQ(received.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 2);

    // `found[0]` now describes a window that is gone. A send to it must fail, and a search by
    // class alone must not list it either.
    platform::withdrawWindow(id);
    EXPECT_FALSE(platform::sendWindowMessage(found[0], m, 1000));
    EXPECT_TRUE(platform::findWindows(QStringLiteral("NorvoTestWindow")).isEmpty());
}

// Runs only as the child of CrossProcessCopyData.
TEST(WindowMessagesChild, SendsTheQuitRequest)
{
    // An unset or non-numeric variable reads as 0, so a plain run of the whole program skips this
    // test.
    const qint64 parent = qEnvironmentVariableIntValue("NORVO_WM_PARENT");
    if (parent == 0)
        GTEST_SKIP() << "runs as a child of WindowMessages.CrossProcessCopyData";
    platform::WindowMessage m;
    m.message = kCopyData;
    m.copyDataId = 0x11223344;
    m.copyData = "hello";
    int sent = 0;
    // The search by class can also list windows of other processes, such as a second test run. The
    // pid check keeps the message to the parent that started this child.
    for (const platform::RemoteWindow &w : platform::findWindows(QStringLiteral("NorvoTestMain"))) {
        if (w.pid == parent && platform::sendWindowMessage(w, m, 5000))
            ++sent;
    }
    EXPECT_EQ(sent, 1);
}

TEST(WindowMessages, CrossProcessCopyData)
{
    if (platform::windowMessengerFolder().isEmpty())
        GTEST_SKIP() << "no private runtime folder";
    QList<platform::WindowMessage> received;
    const quint64 id = platform::publishWindow(QStringLiteral("NorvoTestMain"), QStringLiteral("诺沃宝盒"),
                                               [&received](const platform::WindowMessage &m) {
                                                   received.append(m);
                                                   return qint64(1);
                                               });
    ASSERT_NE(id, 0u);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child learns from this variable which process to write to. The rest of the environment
    // is copied because setProcessEnvironment replaces all of it.
    env.insert(QStringLiteral("NORVO_WM_PARENT"), QString::number(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(env);
    // The filter is needed: without it the child would run every test, this one included, and
    // start children of its own.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WindowMessagesChild.SendsTheQuitRequest")});
    ASSERT_TRUE(child.waitForStarted(5000));
    QElapsedTimer timer;
    timer.start();
    // Both calls are needed in turn: processEvents lets this process answer the child while it
    // waits in its send, and waitForFinished notices its exit. One long wait for the child would
    // keep the event loop from running meanwhile.
    while (child.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    // Withdrawn before the ASSERT below, which may leave the function early, because the handler
    // refers to the local `received`.
    platform::withdrawWindow(id);
    // A skipped child test also exits with 0, so the count of received messages is what proves the
    // delivery.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].message, kCopyData);
    EXPECT_EQ(received[0].copyDataId, 0x11223344u);
    EXPECT_EQ(received[0].copyData, QByteArray("hello"));
}
