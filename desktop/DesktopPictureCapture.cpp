// Where the picture comes from and how it is checked, cut and retried:
// see the header.
#include "desktop/DesktopPictureCapture.h"

#include "desktop/QWallpaperMonitorThread.h"
#include "desktop/WallpaperImage.h"
#include "desktop/WallpaperSource.h"

#include "core/DesktopWindowHelpers.h"
#include "core/QSettingManager.h"

#include "platform/desktoplayer.h"
#include "platform/imagereading.h"
#include "platform/rootbackground.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace {

// Takes a picture of the desktop background for the host and keeps it current. capture() tries its
// sources in one pass on the GUI thread, sets m_ok from the result and hands a failure to
// captureFailed(). The monitor's signal, the retry timer and a request noted earlier all lead back
// into capture(). It processes events while it waits for the icons to hide, so calls can arrive in
// the middle: m_running keeps captures from nesting, and m_recapturePending remembers a wallpaper
// change until the end.
const int kRetryDelaysMs[] = {1000, 3000, 5000};
const int kIconHideWaitMs = 300;
// The least time the wait lasts, even when the icon views already count as hidden. With checks
// about 20 ms apart it then ends after roughly 60 ms.
const int kIconHideSettleMs = 49;

// The allowance is a fortieth of the reference but at least 4 pixels: 48 for 1920, 4 for 100.
bool sizeWithinTolerance(int a, int reference)
{
    return qAbs(a - reference) <= qMax(4, reference / 40);
}

bool sizeWithinTolerance(const QSize &a, const QSize &reference)
{
    return sizeWithinTolerance(a.width(), reference.width())
           && sizeWithinTolerance(a.height(), reference.height());
}

// A picture that is black all over is what a window that cannot be read
// gives; a 64 x 64 look is enough to tell.
bool hasContent(const QPixmap &pixmap)
{
    const QImage small = pixmap.toImage()
                             .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            // The mask drops the alpha byte, which is opaque in this format and would make a black
            // pixel count as content.
            if (line[x] & 0x00FFFFFFu)
                return true;
        }
    }
    return false;
}

// The icon views that hiding the icons hides are all hidden (or gone).
bool iconViewsHidden()
{
    platform::DesktopLayerBackend &layer = platform::desktopLayer();
    for (DesktopWindowHandle view : {findDesktopListViewInWorkerW(), findDesktopListViewInProgman()}) {
        // A null handle or a window that no longer exists counts as hidden.
        if (view && layer.isWindow(view) && layer.isViewable(view))
            return false;
    }
    return true;
}

QScreen *primaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    return screen;
}

QRect devicePixels(const QScreen *screen)
{
    const QRect g = screen->geometry();
    // Ratios below 1 count as 1. At 1.25 a width of 1536 becomes 1920.
    const qreal ratio = qMax<qreal>(1, screen->devicePixelRatio());
    return QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
                 qRound(g.height() * ratio));
}

bool organiserOn()
{
    return QSettingManager::instance()->isDesktopManagerEnabled();
}

} // namespace

DesktopPictureCapture::DesktopPictureCapture(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        // Checked again because the host may have been detached or the organiser switched off
        // during the delay; after stop() there is no monitor.
        if (m_monitor && m_host.attached() && organiserOn()) {
            capture();
            m_host.repaint();
        }
    });
}

DesktopPictureCapture::~DesktopPictureCapture() = default;

QSize DesktopPictureCapture::physicalScreenSize()
{
    const QScreen *screen = primaryScreen();
    if (!screen || !screen->geometry().isValid())
        return QSize(-1, -1);
    const QRect g = screen->geometry();
    const qreal ratio = qMax<qreal>(1, screen->devicePixelRatio());
    return QSize(qMax(1, qRound(g.width() * ratio)), qMax(1, qRound(g.height() * ratio)));
}

// --- the monitor ----------------------------------------------------------------------

void DesktopPictureCapture::startMonitoring()
{
    if (m_monitor)
        return;
    m_monitor = new QWallpaperMonitorThread(this);
    QWallpaperMonitorThread *monitor = m_monitor;
    // The thread object deletes itself once its thread has ended, since stopMonitor() only lets go
    // of it.
    connect(monitor, &QThread::finished, monitor, &QObject::deleteLater);
    connect(
        monitor, &QWallpaperMonitorThread::wallpaperChanged, this,
        [this, monitor] {
            // A signal queued before the monitor was stopped or replaced may still arrive; the
            // comparison drops it.
            if (monitor == m_monitor && organiserOn())
                onMonitorChanged();
        },
        Qt::QueuedConnection);
    monitor->start(QThread::InheritPriority);
    // Index 0 makes the first delay the next one to use; -1 means that no retry is armed after a
    // failure.
    m_retryIndex = 0;
}

QWallpaperMonitorThread *DesktopPictureCapture::monitor() const
{
    return m_monitor;
}

void DesktopPictureCapture::onMonitorChanged()
{
    // The queued signal can get here from the event processing inside capture().
    if (m_running) {
        m_recapturePending = true;
        return;
    }
    capture();
    m_host.repaint();
}

void DesktopPictureCapture::stop()
{
    m_retryTimer.stop();
    // A result still on its way belongs to a picture no longer wanted.
    ++m_generation;
    m_retryIndex = -1;
    m_ok = false;
    stopMonitor();
}

void DesktopPictureCapture::stopMonitor()
{
    if (!m_monitor)
        return;
    // Neither call waits for the thread. The object stays a child of this one until it is deleted,
    // which is how waitForMonitors() finds it after m_monitor is cleared.
    m_monitor->requestInterruption();
    m_monitor->quit();
    m_monitor = nullptr;
}

// Call stop() first: wait() has no time limit here and would block on a monitor that was not asked
// to end.
void DesktopPictureCapture::waitForMonitors()
{
    for (QWallpaperMonitorThread *monitor :
         findChildren<QWallpaperMonitorThread *>(QString(), Qt::FindDirectChildrenOnly))
        monitor->wait();
}

// --- the capture ----------------------------------------------------------------------

void DesktopPictureCapture::capture()
{
    if (!m_host.attached() || !organiserOn())
        return;
    if (m_host.pinned()) {
        m_recapturePending = true;
        return;
    }
    if (m_running)
        return;
    ++m_generation;
    m_running = true;
    m_ok = false;
    // Kept for captureFailed(), because m_picture is emptied below.
    const QPixmap previous = m_picture;
    const DesktopHostPlacement placement = desktopHostPlacement();

    // Only a capture of the desktop's windows needs the screen cleared of
    // our own; the root background and the file are read without it, and
    // the desktop does not flicker then.
    const bool fromWindows = !placement.wallpaperFromFile;
    if (fromWindows) {
        m_host.clearScreen();
        // Lets the events that the hiding causes run before the wait begins; user input stays
        // queued meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() <= kIconHideWaitMs) {
            if (iconViewsHidden() && waited.elapsed() > kIconHideSettleMs)
                break;
            QThread::msleep(20);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // The event processing above can have changed both conditions. m_running must be reset on this
    // way out too, or no later capture would start.
    if (!m_host.attached() || !organiserOn()) {
        m_running = false;
        return;
    }

    // Emptied first, so that a null picture afterwards means that no source worked.
    m_picture = QPixmap();
    bool captured = false;
    // Icons that still show after the wait would end up in the picture, so the windows are not
    // read then and the wallpaper file is used.
    if (fromWindows)
        captured = iconViewsHidden() && captureDesktopWindows();
    else if (!hasChosenWallpaper())
        captured = captureRootBackground();
    // Only a capture may span several screens and need cutting; the file is rendered at the
    // primary screen's size.
    if (captured) {
        cropCapturedPixmap();
        emit pictureChanged();
    } else if (loadWallpaperFallback()) {
        emit pictureChanged();
    }

    // Set before captureFailed() puts back the old picture or a colour fill, so those leave m_ok
    // false although m_picture is not null.
    m_ok = !m_picture.isNull();
    if (m_ok) {
        m_retryTimer.stop();
        m_retryIndex = -1;
        emit succeeded();
    } else {
        captureFailed(previous);
    }
    m_running = false;

    // While the host is pinned or no monitor runs, the request stays noted.
    if (m_recapturePending && !m_host.pinned() && m_monitor)
        captureAgainLater();

    if (!m_picture.isNull() && organiserOn() && m_host.attached()) {
        m_host.showHost();
    } else if (!m_host.attached()) {
        m_host.hideHost();
    }
}

bool DesktopPictureCapture::captureDesktopWindows()
{
    PrintCaptureHelper helper;
    // The first window that can be attached and does not read as black gives the picture; the
    // order is that of desktopLayerWindows().
    for (DesktopWindowHandle window : desktopLayerWindows()) {
        if (!helper.attach(window))
            continue;
        const QPixmap capture = helper.capture();
        if (!capture.isNull() && hasContent(capture)) {
            m_picture = capture;
            return true;
        }
    }
    return false;
}

bool DesktopPictureCapture::captureRootBackground()
{
    const QImage root = platform::rootBackgroundImage();
    if (root.isNull())
        return false;
    const QPixmap pixmap = QPixmap::fromImage(root);
    if (pixmap.isNull() || !hasContent(pixmap))
        return false;
    m_picture = pixmap;
    return true;
}

void DesktopPictureCapture::captureFailed(const QPixmap &previous)
{
    // Put back before the early return, so that the old picture survives even when no retry
    // follows.
    m_picture = previous;
    if (!organiserOn() || !m_host.attached() || !m_monitor)
        return;
    if (m_picture.isNull()) {
        const QSize hostSize = m_host.fillSize();
        if (!hostSize.isEmpty()) {
            QPixmap fill(hostSize);
            fill.fill(desktopBackgroundColor());
            m_picture = fill;
            fitCapturedPixmap();
        }
    }
    // A failure while the timer runs uses up no delay. After the third delay the index is 3, and
    // nothing more is armed until startMonitoring() starts a new monitor.
    if (m_retryIndex >= 0 && m_retryIndex < 3 && !m_retryTimer.isActive()) {
        m_retryTimer.start(kRetryDelaysMs[m_retryIndex]);
        ++m_retryIndex;
    }
}

// The call is queued so that the current capture() finishes first, showing the host included. The
// monitor is the context object, so the call is dropped if the monitor is deleted before it runs.
void DesktopPictureCapture::captureAgainLater()
{
    // Cleared before the new capture, which sets it again if the host is pinned by then.
    m_recapturePending = false;
    QWallpaperMonitorThread *monitor = m_monitor;
    QMetaObject::invokeMethod(
        monitor,
        [this, guard = QPointer<QWallpaperMonitorThread>(monitor)] {
            if (guard && m_monitor && organiserOn()) {
                capture();
                m_host.repaint();
            }
        },
        Qt::QueuedConnection);
}

QPixmap DesktopPictureCapture::cropToMonitor(const QPixmap &pixmap, const QRect &virtualScreen,
                                             const QRect &monitor)
{
    if (pixmap.isNull() || virtualScreen.width() <= 0 || virtualScreen.height() <= 0 || monitor.isEmpty())
        return pixmap;
    const QSize size = pixmap.size();
    if (sizeWithinTolerance(size, monitor.size()))
        return pixmap;
    const bool spansAll = sizeWithinTolerance(size, virtualScreen.size());
    const bool larger = size.width() > 1.08 * monitor.width() || size.height() > 1.08 * monitor.height();
    if (!spansAll && !larger)
        return pixmap;
    // The picture may differ slightly from the virtual screen's size, so the monitor's place is
    // scaled. For a 3800 x 1070 picture of a 3840 x 1080 virtual screen, a 1920 x 1080 monitor at
    // x 1920 gives the part at x 1900, 1900 x 1070 in size.
    const double sx = double(size.width()) / virtualScreen.width();
    const double sy = double(size.height()) / virtualScreen.height();
    const QRect part = QRect(qRound((monitor.left() - virtualScreen.left()) * sx),
                             qRound((monitor.top() - virtualScreen.top()) * sy), qRound(monitor.width() * sx),
                             qRound(monitor.height() * sy))
                           .intersected(pixmap.rect());
    // A part under 8 pixels on a side, as for a monitor outside the picture, is not used; the
    // whole picture is kept.
    if (part.width() < 8 || part.height() < 8 || part == pixmap.rect())
        return pixmap;
    return pixmap.copy(part);
}

void DesktopPictureCapture::cropCapturedPixmap()
{
    QScreen *primary = primaryScreen();
    if (m_picture.isNull() || !primary)
        return;
    QRect virtualScreen;
    // Uniting with the null rectangle at the start adds nothing. Screens left of or above the
    // origin give a negative corner, which cropToMonitor() subtracts.
    for (const QScreen *screen : QGuiApplication::screens())
        virtualScreen |= devicePixels(screen);
    m_picture = cropToMonitor(m_picture, virtualScreen, devicePixels(primary));
}

void DesktopPictureCapture::fitCapturedPixmap()
{
    const QSize physical = physicalScreenSize();
    if (m_picture.isNull() || !physical.isValid())
        return;
    if (sizeWithinTolerance(m_picture.size(), physical))
        return;
    const QScreen *screen = primaryScreen();
    // Only a picture of the screen's logical size is enlarged: at a ratio of 1.25, 1536 x 864
    // becomes 1920 x 1080. Other sizes stay as they are.
    if (screen && sizeWithinTolerance(m_picture.size(), screen->geometry().size()))
        m_picture = m_picture.scaled(physical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool DesktopPictureCapture::loadWallpaperFallback()
{
    QStringList candidates;
    const QString image = wallpaperImagePath();
    const QString own = transcodedWallpaperPath();
    if (!image.isEmpty())
        candidates << image;
    if (!own.isEmpty() && own != image)
        candidates << own;
    const QSize target = physicalScreenSize();
    if (!target.isValid())
        return false;
    for (const QString &path : qAsConst(candidates)) {
        const QPixmap source = QPixmap::fromImage(platform::readBoundedImage(path));
        // A file that cannot be read or rendered gives way to the next candidate.
        if (source.isNull())
            continue;
        const QPixmap rendered = renderWallpaper(source, target);
        if (rendered.isNull())
            continue;
        m_picture = rendered;
        fitCapturedPixmap();
        return true;
    }
    return false;
}
