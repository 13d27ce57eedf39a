#pragma once

// Window messages between the suite's own programs: a program publishes its
// top-level windows (class name and title) and other programs of the same
// user find them and send or post them numbered messages with two
// parameters and, for WM_COPYDATA, an id and a data block.
//
// On Linux every process that publishes a window listens on a local socket
// named after the program and its process id, in the user's private
// runtime folder ("<runtime>/norvo-windows/<program>.<pid>"). Peers of
// another user are refused. A message to a window of the calling process is
// handled without a socket.
//
// Handlers run on the thread that published the window (the GUI thread);
// the sending calls may be made from any thread and block it until the
// receiver answered or the time-out ran out.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace platform {

struct WindowMessage
{
    quint32 message = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;      // a number: pointers do not cross processes
    quint64 copyDataId = 0; // WM_COPYDATA: dwData
    QByteArray copyData;    // WM_COPYDATA: the data block (cbData bytes)
};

struct RemoteWindow
{
    qint64 pid = 0;
    QString program;      // the program's file name
    quint64 windowId = 0; // unique within the process
    QString className;
    QString title;
};

using WindowMessageHandler = std::function<qint64(const WindowMessage &)>;

// Makes a window reachable from other processes; its id (0 when the
// messenger could not be set up, for example without a runtime folder).
quint64 publishWindow(const QString &className, const QString &title, WindowMessageHandler handler);
void withdrawWindow(quint64 windowId);

// Every published window of the user's processes (this one included), in
// no particular order. Processes that do not answer within `timeoutMs` are
// left out.
QList<RemoteWindow> topLevelWindows(int timeoutMs = 2000);
// The windows whose class name and title are exactly these (an empty
// title matches any).
QList<RemoteWindow> findWindows(const QString &className, const QString &title = QString(), int timeoutMs = 2000);

// Delivers the message and waits until the window handled it; false when
// it could not be delivered or no answer came within `timeoutMs`.
bool sendWindowMessage(const RemoteWindow &window, const WindowMessage &message, int timeoutMs,
                       qint64 *result = nullptr);
// Delivers the message to the window's queue without waiting for it to be
// handled; false when it could not be delivered.
bool postWindowMessage(const RemoteWindow &window, const WindowMessage &message, int timeoutMs = 2000);

// The folder that holds the sockets (empty without a private runtime folder).
QString windowMessengerFolder();

} // namespace platform
