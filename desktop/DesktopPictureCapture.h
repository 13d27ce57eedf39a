#pragma once

// The desktop host's picture of the desktop. capture() takes it anew: a
// capture of the desktop's windows where they show the bare wallpaper while
// the icons are hidden, else the root window's background picture (unless
// the user chose a picture), else the wallpaper file composed for the
// primary screen; a capture is checked to be more than black and cut to the
// primary screen. Where nothing gives a picture the previous one stays, or
// the desktop's colour fills in, and the capture is retried after 1, 3 and
// 5 s (armed by startMonitoring). A QWallpaperMonitorThread of its own asks
// for a new capture when the wallpaper changes.
//
// The host owns one DesktopPictureCapture and tells it through
// DesktopPictureCapture::Host whether it is attached and pinned, how large
// the picture to fill in is, and how to clear the screen for a capture of
// the desktop's windows and show itself again. Desktop/Enable is read from
// the settings. The counter generation() rises with every capture and with
// every newGeneration(): a result computed from an older picture (the
// automatic skin's) is void. GUI thread only.

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWallpaperMonitorThread;

class DesktopPictureCapture : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // The host sits in the desktop layer.
        std::function<bool()> attached;
        // The host is pinned above the other windows: a capture then only
        // notes that one is wanted.
        std::function<bool()> pinned;
        // The size of the colour fill when there is no picture at all.
        std::function<QSize()> fillSize;
        // Before a capture of the desktop's windows: hides the wallpaper
        // window, the desktop icons and the host, in that order.
        std::function<void()> clearScreen;
        // After a capture that left a picture: shows the host and hides the
        // desktop icons once it is on the screen.
        std::function<void()> showHost;
        // After a capture that found the host no longer attached.
        std::function<void()> hideHost;
        // The host repaints (after a capture that no caller of capture()
        // follows with a repaint: a retry, a wallpaper change).
        std::function<void()> repaint;
    };

    explicit DesktopPictureCapture(Host host, QObject *parent = nullptr);
    ~DesktopPictureCapture() override;

    // Takes the picture anew; emits pictureChanged when a new one is in
    // place and succeeded when the capture left a picture. Nothing unless
    // attached with the organiser on, nor while a capture runs; while pinned
    // it only notes that one is wanted (isRecapturePending).
    void capture();

    const QPixmap &picture() const { return m_picture; }
    bool isOk() const { return m_ok; }
    bool isRunning() const { return m_running; }
    quint64 generation() const { return m_generation; }
    void newGeneration() { ++m_generation; }
    // A capture was asked for while one ran or while the host was pinned.
    bool isRecapturePending() const { return m_recapturePending; }
    void setRecapturePending(bool pending) { m_recapturePending = pending; }
    // The delay of the armed retry in ms; -1 when none is armed.
    int retryDelay() const { return m_retryTimer.isActive() ? m_retryTimer.interval() : -1; }

    // Starts the wallpaper monitor and arms the retries, unless a monitor runs.
    void startMonitoring();
    // Disarms the retries, makes pending results stale and stops the monitor.
    void stop();
    // Waits for the monitor threads that are still ending.
    void waitForMonitors();
    QWallpaperMonitorThread *monitor() const;

    // The primary screen's full size in device pixels; (-1, -1) without one.
    static QSize physicalScreenSize();
    // The part of a capture of the whole virtual screen (`virtualScreen`, in
    // device pixels) that `monitor` covers; the capture as it is when it
    // already has the monitor's size (within max(4, size / 40) pixels) or
    // is neither of the virtual screen's size nor more than 1.08 times the
    // monitor's.
    static QPixmap cropToMonitor(const QPixmap &pixmap, const QRect &virtualScreen, const QRect &monitor);

signals:
    void pictureChanged();
    void succeeded();

private:
    bool captureDesktopWindows();
    bool captureRootBackground();
    bool loadWallpaperFallback();
    void cropCapturedPixmap();
    void fitCapturedPixmap();
    void captureFailed(const QPixmap &previous);
    void captureAgainLater();
    void onMonitorChanged();
    void stopMonitor();

    Host m_host;
    QPixmap m_picture;
    quint64 m_generation = 0;
    QTimer m_retryTimer;
    int m_retryIndex = -1;
    bool m_ok = false;
    bool m_running = false;
    bool m_recapturePending = false;
    QPointer<QWallpaperMonitorThread> m_monitor;
};
