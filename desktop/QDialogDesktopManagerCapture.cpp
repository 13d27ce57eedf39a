// The desktop host's picture of the desktop: captured from the desktop's
// windows where they show the bare wallpaper while the icons are hidden,
// else the root window's background picture, else composed from the
// wallpaper file; checked to be more than black and cut to the primary
// screen, with retries while nothing gives a picture.
#include "desktop/QDialogDesktopManager.h"

#include "desktop/QDesktopWallpaperWindow.h"
#include "desktop/QWallpaperMonitorThread.h"
#include "desktop/WallpaperImage.h"
#include "desktop/WallpaperSource.h"

#include "core/QSettingManager.h"
#include "core/SystemUtils.h"

#include "platform/desktoplayer.h"
#include "platform/imagereading.h"
#include "platform/rootbackground.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace {

// Waits before the first, second and third retry, indexed by m_captureRetryIndex. captureFailed
// repeats the array length as a literal 3, so the two must change together.
const int kRetryDelaysMs[] = {1000, 3000, 5000};
const int kIconHideWaitMs = 300;
// Least time the wait for hidden icons lasts, even when the views report themselves hidden at
// once. With a check about every 20 ms, the early exit usually falls near 60 ms.
const int kIconHideSettleMs = 49;

// Allows 2.5 % of the reference but at least 4 px: 48 px for 1920, and 4 px rather than 2 for 100.
bool sizeWithinTolerance(int a, int reference)
{
    return qAbs(a - reference) <= qMax(4, reference / 40);
}

bool sizeWithinTolerance(const QSize &a, const QSize &reference)
{
    return sizeWithinTolerance(a.width(), reference.width()) && sizeWithinTolerance(a.height(), reference.height());
}

// A picture that is black all over is what a window that cannot be read
// gives; a 64 x 64 look is enough to tell.
bool hasContent(const QPixmap &pixmap)
{
    // The loops read each scan line as QRgb values, which needs the 32-bit format. A null pixmap
    // gives an image of height 0, so the answer is false.
    const QImage small = pixmap.toImage().scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            // The mask drops the alpha byte, which RGB32 holds at 0xFF; without it, plain black
            // would count as content.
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
    // A view that is not found counts as hidden, so a desktop without icon views does not hold up
    // the capture.
    for (DesktopWindowHandle view : {findDesktopListViewInWorkerW(), findDesktopListViewInProgman()}) {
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
    const qreal ratio = qMax<qreal>(1, screen->devicePixelRatio());
    return QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
                 qRound(g.height() * ratio));
}

} // namespace

QSize QDialogDesktopManager::physicalScreenSize()
{
    const QScreen *screen = primaryScreen();
    if (!screen || !screen->geometry().isValid())
        return QSize(-1, -1);
    const QRect g = screen->geometry();
    const qreal ratio = qMax<qreal>(1, screen->devicePixelRatio());
    return QSize(qMax(1, qRound(g.width() * ratio)), qMax(1, qRound(g.height() * ratio)));
}

void QDialogDesktopManager::slotWallpaperChanged()
{
    captureDesktopBackground();
    update();
}

void QDialogDesktopManager::captureDesktopBackground()
{
    if (!m_attached || !organiserOn())
        return;
    if (m_pinnedTop) {
        m_recapturePending = true;
        return;
    }
    // The wait below processes events, and a slot run from there may call this method again; the
    // flag turns that call away. Each way out after it is set has to clear it.
    if (m_capturing)
        return;
    ++m_captureGeneration;
    m_capturing = true;
    m_captureOk = false;
    const QPixmap previous = m_desktopPixmap;
    const DesktopHostPlacement placement = desktopHostPlacement();

    // Only a capture of the desktop's windows needs the screen cleared of
    // our own; the root background and the file are read without it, and
    // the desktop does not flicker then.
    const bool fromWindows = !placement.wallpaperFromFile;
    if (fromWindows) {
        m_wallpaperWindow->hide();
        hideDesktopIcons();
        hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QElapsedTimer waited;
        waited.start();
        // Ends once the icons are hidden and the settle time has passed, or after about 300 ms
        // whatever their state. Handling events inside the loop keeps the window system's messages
        // flowing while user input stays queued.
        while (waited.elapsed() <= kIconHideWaitMs) {
            if (iconViewsHidden() && waited.elapsed() > kIconHideSettleMs)
                break;
            QThread::msleep(20);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // Events handled during the wait may have detached the host or switched the organiser off.
    // Without the reset here, later captures would all stop at the m_capturing check.
    if (!m_attached || !organiserOn()) {
        m_capturing = false;
        return;
    }

    // Cleared so that the null test further down speaks for this attempt alone; the earlier
    // picture lives on in previous.
    m_desktopPixmap = QPixmap();
    bool captured = false;
    // If the icons are still visible after the wait, the windows are not read, since the icons
    // would end up in the picture, and the wallpaper file is tried instead. A chosen wallpaper
    // skips the root window and goes straight to the file.
    if (fromWindows)
        captured = iconViewsHidden() && captureDesktopWindows();
    else if (!hasChosenWallpaper())
        captured = captureRootBackground();
    // Only captures are cropped, as they may span several screens; the file fallback is rendered
    // for the primary screen's size.
    if (captured) {
        cropCapturedPixmap();
        emit sigWallapperChanged();
    } else if (loadWallpaperFallback()) {
        emit sigWallapperChanged();
    }

    m_captureOk = !m_desktopPixmap.isNull();
    if (m_captureOk) {
        m_captureRetryTimer.stop();
        // An index of -1 disarms the retries, because captureFailed starts the timer only for 0 to
        // 2.
        m_captureRetryIndex = -1;
        requestWallpaperSkin();
    } else {
        captureFailed(previous);
    }
    m_capturing = false;

    if (m_recapturePending && !m_pinnedTop && m_wallpaperMonitor)
        captureAgainLater();

    // A failed attempt can get here with a picture too: captureFailed may have put back the
    // earlier one or a plain fill, so the host is shown again although m_captureOk is false.
    if (!m_desktopPixmap.isNull() && organiserOn() && m_attached) {
        show();
        hideIconsOnceShown();
    } else if (!m_attached) {
        hide();
    }
}

bool QDialogDesktopManager::captureDesktopWindows()
{
    PrintCaptureHelper helper;
    // The first window with a picture that is not all black wins, so the order of the list
    // matters. On failure m_desktopPixmap stays untouched.
    for (DesktopWindowHandle window : desktopLayerWindows()) {
        if (!helper.attach(window))
            continue;
        const QPixmap capture = helper.capture();
        if (!capture.isNull() && hasContent(capture)) {
            m_desktopPixmap = capture;
            return true;
        }
    }
    return false;
}

bool QDialogDesktopManager::captureRootBackground()
{
    const QImage root = platform::rootBackgroundImage();
    if (root.isNull())
        return false;
    const QPixmap pixmap = QPixmap::fromImage(root);
    if (pixmap.isNull() || !hasContent(pixmap))
        return false;
    m_desktopPixmap = pixmap;
    return true;
}

void QDialogDesktopManager::captureFailed(const QPixmap &previous)
{
    m_desktopPixmap = previous;
    if (!organiserOn() || !m_attached || !m_wallpaperMonitor)
        return;
    // With no earlier picture to fall back on, a fill in the desktop colour gives the host
    // something to paint until a retry succeeds.
    if (m_desktopPixmap.isNull()) {
        const QSize hostSize = geometry().isValid() ? size() : screenGeometry(false).size();
        if (!hostSize.isEmpty()) {
            QPixmap fill(hostSize);
            fill.fill(desktopBackgroundColor());
            m_desktopPixmap = fill;
            // The fill has the host's logical size. On a 1280 x 720 screen with a ratio of 1.5, a
            // full-screen fill is scaled to 1920 x 1080 here.
            fitCapturedPixmap();
        }
    }
    // Successive failures wait 1000, 3000 and 5000 ms; index 3 then ends the series. A timer
    // already running is left alone, so that overlapping failures do not use up the delays.
    if (m_captureRetryIndex >= 0 && m_captureRetryIndex < 3 && !m_captureRetryTimer.isActive()) {
        m_captureRetryTimer.start(kRetryDelaysMs[m_captureRetryIndex]);
        ++m_captureRetryIndex;
    }
}

void QDialogDesktopManager::captureAgainLater()
{
    m_recapturePending = false;
    QWallpaperMonitorThread *monitor = m_wallpaperMonitor;
    // Queued, so the new capture starts from the event loop after the current one has returned. Qt
    // drops the call if the monitor is destroyed first, and the conditions are tested again
    // because they may change in between.
    QMetaObject::invokeMethod(
        monitor,
        [this, guard = QPointer<QWallpaperMonitorThread>(monitor)] {
            if (guard && m_wallpaperMonitor && organiserOn()) {
                captureDesktopBackground();
                update();
            }
        },
        Qt::QueuedConnection);
}

QPixmap QDialogDesktopManager::cropToMonitor(const QPixmap &pixmap, const QRect &virtualScreen, const QRect &monitor)
{
    if (pixmap.isNull() || virtualScreen.width() <= 0 || virtualScreen.height() <= 0 || monitor.isEmpty())
        return pixmap;
    const QSize size = pixmap.size();
    if (sizeWithinTolerance(size, monitor.size()))
        return pixmap;
    const bool spansAll = sizeWithinTolerance(size, virtualScreen.size());
    // Catches captures that match neither size. For two 1920 x 1080 screens side by side, a 2560 x
    // 720 picture does not span 3840 x 1080 within the tolerance, but 2560 exceeds 1.08 * 1920 =
    // 2073.6.
    const bool larger = size.width() > 1.08 * monitor.width() || size.height() > 1.08 * monitor.height();
    if (!spansAll && !larger)
        return pixmap;
    const double sx = double(size.width()) / virtualScreen.width();
    const double sy = double(size.height()) / virtualScreen.height();
    // Offsets count from the virtual screen's corner, which can be negative. In the 2560 x 720
    // case both scales are 2/3, so the right-hand screen at x = 1920 gives a part at x = 1280 of
    // 1280 x 720. The intersection trims what rounding pushes over the edge.
    const QRect part = QRect(qRound((monitor.left() - virtualScreen.left()) * sx),
                             qRound((monitor.top() - virtualScreen.top()) * sy), qRound(monitor.width() * sx),
                             qRound(monitor.height() * sy))
                           .intersected(pixmap.rect());
    if (part.width() < 8 || part.height() < 8 || part == pixmap.rect())
        return pixmap;
    return pixmap.copy(part);
}

void QDialogDesktopManager::cropCapturedPixmap()
{
    QScreen *primary = primaryScreen();
    if (m_desktopPixmap.isNull() || !primary)
        return;
    QRect virtualScreen;
    for (const QScreen *screen : QGuiApplication::screens())
        virtualScreen |= devicePixels(screen);
    m_desktopPixmap = cropToMonitor(m_desktopPixmap, virtualScreen, devicePixels(primary));
}

void QDialogDesktopManager::fitCapturedPixmap()
{
    const QSize physical = physicalScreenSize();
    if (m_desktopPixmap.isNull() || !physical.isValid())
        return;
    if (sizeWithinTolerance(m_desktopPixmap.size(), physical))
        return;
    const QScreen *screen = primaryScreen();
    // Only a picture in the screen's logical size is scaled up; one of any other size is kept as
    // it is, since stretching it could distort it.
    if (screen && sizeWithinTolerance(m_desktopPixmap.size(), screen->geometry().size()))
        m_desktopPixmap = m_desktopPixmap.scaled(physical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool QDialogDesktopManager::loadWallpaperFallback()
{
    QStringList candidates;
    const QString image = wallpaperImagePath();
    const QString own = transcodedWallpaperPath();
    if (!image.isEmpty())
        candidates << image;
    // The chosen image is tried first and the transcoded copy second; when both paths are equal
    // the file is read just once.
    if (!own.isEmpty() && own != image)
        candidates << own;
    const QSize target = physicalScreenSize();
    if (!target.isValid())
        return false;
    for (const QString &path : qAsConst(candidates)) {
        const QPixmap source = QPixmap::fromImage(platform::readBoundedImage(path));
        if (source.isNull())
            continue;
        const QPixmap rendered = renderWallpaper(source, target);
        if (rendered.isNull())
            continue;
        m_desktopPixmap = rendered;
        fitCapturedPixmap();
        return true;
    }
    return false;
}
