/*
 * Polls the wallpaper files from a timer that lives on the thread's own stack and event loop. Each
 * tick compares a fresh signature() with the kept one, and wallpaperChanged() goes out on the
 * first equal tick after a difference.
 */
#include "desktop/QWallpaperMonitorThread.h"

#include "desktop/WallpaperSource.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

QWallpaperMonitorThread::QWallpaperMonitorThread(QObject *parent, int intervalMs)
    : QThread(parent)
    , m_intervalMs(intervalMs)
{}

QStringList QWallpaperMonitorThread::signature()
{
    QStringList list;
    for (const QString &path : {wallpaperImagePath(), transcodedWallpaperPath()}) {
        const QFileInfo info(path);
        list << path << QString::number(info.size()) << QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return list;
}

void QWallpaperMonitorThread::run()
{
    QStringList kept;
    bool pending = false;
    QTimer timer;
    auto check = [&] {
        // A quit() that came before the event loop ran is lost; the
        // interruption request is not.
        if (isInterruptionRequested()) {
            quit();
            return;
        }
        const QStringList now = signature();
        if (now != kept) {
            // The kept list is empty just on the first check, which therefore sets the baseline
            // without arming the signal. Signatures A, B, C, C emit once, at the second C.
            pending = !kept.isEmpty();
            kept = now;
        } else if (pending) {
            pending = false;
            emit wallpaperChanged();
        }
    };
    connect(&timer, &QTimer::timeout, check);
    check();
    timer.start(m_intervalMs);
    if (!isInterruptionRequested())
        exec();
}
