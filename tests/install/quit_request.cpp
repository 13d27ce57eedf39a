// Test tool: asks the main program of process <pid> to quit the way the
// uninstaller does (the quit request to its published window) and waits
// until the window has handled it. Exit code 0 when it did, 1 when no
// window of that process appeared within 60 s.
//
//   norvo_test_quit_request <pid>
#include "platform/windowmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {
// The values of the quit request (WM_COPYDATA with its own id).
constexpr quint32 kCopyData = 0x004A;
constexpr quint32 kQuitRequestId = 0x11223344u;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 pid = argc > 1 ? QByteArray(argv[1]).toLongLong() : 0;
    if (pid <= 0) {
        std::fprintf(stderr, "usage: norvo_test_quit_request <pid>\n");
        return 2;
    }
    platform::WindowMessage quit;
    quit.message = kCopyData;
    quit.copyDataId = kQuitRequestId;
    QElapsedTimer timer;
    timer.start();
    // The window is published once the program has built it.
    while (timer.elapsed() < 60000) {
        for (const platform::RemoteWindow &w : platform::findWindows(QStringLiteral("norvo"))) {
            if (w.pid == pid && platform::sendWindowMessage(w, quit, 10000))
                return 0;
        }
        QThread::msleep(100);
    }
    std::fprintf(stderr, "norvo_test_quit_request: no window of process %lld answered\n", pid);
    return 1;
}
