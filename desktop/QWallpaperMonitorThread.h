#pragma once

// Notices that the wallpaper changed. Every 750 ms the thread takes a
// signature of the two wallpaper candidates (wallpaperImagePath() and
// transcodedWallpaperPath(): path, size, modification time) and emits
// wallpaperChanged() once the signature has changed and then stayed the
// same for one more tick, so a wallpaper that is being written (a slide
// show) is reported once, after it has settled. The first signature never
// signals.
//
// Stop it with requestInterruption() and quit(); it emits nothing once
// interruption was requested. The signal comes from the thread: receivers on
// the GUI thread get it queued.

#include <QStringList>
#include <QThread>

class QWallpaperMonitorThread : public QThread
{
    Q_OBJECT

public:
    explicit QWallpaperMonitorThread(QObject *parent = nullptr, int intervalMs = 750);

    // The signature of the wallpaper files now (six texts).
    static QStringList signature();

signals:
    void wallpaperChanged();

protected:
    void run() override;

private:
    const int m_intervalMs;
};
