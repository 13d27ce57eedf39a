// Plays the main program in the setup programs' tests: publishes a
// top-level window the way the main window does and quits when it receives
// the quit request (WM_COPYDATA with dwData 0x11223344), unless started
// with "--stay". Each request adds a line to "<its folder>/quit-requests";
// "<its folder>/listening" appears once the window is published. It never
// runs longer than a minute.
#include "platform/windowmessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool stay = QCoreApplication::arguments().contains(QStringLiteral("--stay"));
    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    auto touch = [&](const QString &name, const QByteArray &line) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(line);
    };
    platform::publishWindow(QStringLiteral("Qt5QWindowIcon"), QStringLiteral("诺沃桌面"),
                            [&](const platform::WindowMessage &m) -> qint64 {
                                if (m.message == 0x004A && m.copyDataId == 0x11223344u) {
                                    touch(QStringLiteral("quit-requests"), "quit\n");
                                    if (!stay)
                                        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
                                }
                                return 0;
                            });
    touch(QStringLiteral("listening"), "1\n");
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}
