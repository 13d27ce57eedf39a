#include "DesktopWindowHelpers.h"
#include "core/CoreLog.h"

#include <QDebug>

#include <atomic>

namespace {

using platform::desktopLayer;

// Plain machine words, so that restoring from a crash or signal handler
// never takes a lock.
std::atomic<DesktopWindowHandle> g_hiddenViews[2];
static_assert(std::atomic<DesktopWindowHandle>::is_always_lock_free, "hidden-view slots must be lock-free");

std::atomic<bool> g_saidCannotHide{false};
std::atomic<bool> g_saidWallpaperGoes{false};

// The desktop windows other than the shell's own, top of the stacking order
// first, and the shell's window itself.
QVector<DesktopWindowHandle> furtherDesktopWindows(DesktopWindowHandle shell)
{
    QVector<DesktopWindowHandle> list = desktopLayer().desktopWindows();
    list.removeAll(shell);
    return list;
}

// The windows in the stacking order below `after` (top first), shell excluded.
QVector<DesktopWindowHandle> desktopWindowsBelow(DesktopWindowHandle after)
{
    const QVector<DesktopWindowHandle> all = desktopLayer().desktopWindows();
    const int i = all.indexOf(after);
    return i < 0 ? QVector<DesktopWindowHandle>() : all.mid(i + 1);
}

// What the shell's route finds: the shell window's view when it holds one,
// else the first further desktop window below it that does.
DesktopWindowHandle defViewFromProgman()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    const DesktopWindowHandle shell = d.shellWindow();
    if (!shell)
        return 0;
    if (const DesktopWindowHandle view = d.desktopViewOf(shell))
        return view;
    for (DesktopWindowHandle w : desktopWindowsBelow(shell)) {
        if (const DesktopWindowHandle view = d.desktopViewOf(w))
            return view;
    }
    return 0;
}

// The icon views that hideDesktopIcons hides, each once.
QVector<DesktopWindowHandle> currentIconViews()
{
    QVector<DesktopWindowHandle> list;
    for (DesktopWindowHandle v : {findDesktopListViewInWorkerW(), findDesktopListViewInProgman()}) {
        if (v && !list.contains(v))
            list.append(v);
    }
    return list;
}

// Whether `window` is `ancestor` or lies inside it.
bool isOrInside(DesktopWindowHandle window, DesktopWindowHandle ancestor)
{
    platform::DesktopLayerBackend &d = desktopLayer();
    // Window trees of desktops nest a few levels; the bound stops a cycle
    // that a racing re-parenting could show.
    for (int depth = 0; window && depth < 16; ++depth) {
        if (window == ancestor)
            return true;
        window = d.parentOf(window);
    }
    return false;
}

} // namespace

DesktopWindowHandle findDesktopListViewInWorkerW()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    for (DesktopWindowHandle w : furtherDesktopWindows(d.shellWindow())) {
        if (const DesktopWindowHandle view = d.desktopViewOf(w))
            return d.iconViewOf(view);
    }
    return 0;
}

DesktopWindowHandle findDesktopListViewInProgman()
{
    const DesktopWindowHandle view = defViewFromProgman();
    return view ? desktopLayer().iconViewOf(view) : 0;
}

DesktopWindowHandle findDesktopDefView()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    for (DesktopWindowHandle w : furtherDesktopWindows(d.shellWindow())) {
        if (const DesktopWindowHandle view = d.desktopViewOf(w))
            return view;
    }
    return defViewFromProgman();
}

DesktopWindowHandle findWorkerWBehindProgman()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    const DesktopWindowHandle shell = d.shellWindow();
    if (!shell)
        return 0;
    const DesktopWindowHandle above = d.windowAbove(shell);
    return above && d.desktopWindows().contains(above) ? above : 0;
}

void clearDesktopIconSelection()
{
    DesktopWindowHandle view = findDesktopListViewInWorkerW();
    if (!view)
        view = findDesktopListViewInProgman();
    if (!view || !desktopLayer().isWindow(view))
        return;
    desktopLayer().clearIconSelection(view);
}

bool attachWindowAsChild(DesktopWindowHandle child, DesktopWindowHandle parent)
{
    if (!child || !parent || child == parent)
        return false;
    platform::DesktopLayerBackend &d = desktopLayer();
    for (DesktopWindowHandle icons : currentIconViews()) {
        if (isOrInside(parent, icons))
            return false;
    }
    if (d.parentOf(child) == parent)
        return true;
    QRect rect;
    if (!d.windowRect(child, &rect))
        return false;
    QPoint local;
    if (!d.mapFromScreen(parent, rect.topLeft(), &local))
        return false;
    if (!d.reparent(child, parent, local))
        return false;
    d.placeChild(child, QRect(local, rect.size()));
    return true;
}

void hideDesktopListView(DesktopWindowHandle view)
{
    platform::DesktopLayerBackend &d = desktopLayer();
    if (!view || !d.isViewable(view))
        return;
    if (!d.hide(view))
        return;
    if (g_hiddenViews[0].load() == view || g_hiddenViews[1].load() == view)
        return;
    for (std::atomic<DesktopWindowHandle> &slot : g_hiddenViews) {
        const DesktopWindowHandle held = slot.load();
        if (!held || !d.isWindow(held)) {
            slot.exchange(view);
            return;
        }
    }
    // Nowhere to record it: a view nobody would restore must not stay hidden.
    d.showNoActivate(view);
}

void hideDesktopIcons()
{
    const DesktopWindowHandle a = findDesktopListViewInWorkerW();
    const DesktopWindowHandle b = findDesktopListViewInProgman();
    if (!a && !b) {
        if (!g_saidCannotHide.exchange(true))
            qCInfo(lcCore).noquote() << desktopIconsProblem();
        return;
    }
    hideDesktopListView(a);
    if (b != a)
        hideDesktopListView(b);
    platform::DesktopLayerBackend &d = desktopLayer();
    if ((d.iconViewHoldsWallpaper(a) || d.iconViewHoldsWallpaper(b)) && !g_saidWallpaperGoes.exchange(true))
        qCInfo(lcCore) << "the desktop draws its icons and its wallpaper into one window:"
                          " hiding the icons hides the wallpaper, which the host paints instead";
}

void restoreDesktopIcons()
{
    if (!g_hiddenViews[0].load() && !g_hiddenViews[1].load())
        return;
    platform::DesktopLayerBackend &d = desktopLayer();
    const DesktopWindowHandle a = findDesktopListViewInWorkerW();
    const DesktopWindowHandle b = findDesktopListViewInProgman();
    for (std::atomic<DesktopWindowHandle> &slot : g_hiddenViews) {
        DesktopWindowHandle h = slot.load();
        if (!h)
            continue;
        const bool current = h == a || h == b;
        if (!current && d.isWindow(h))
            continue; // a live window that is no longer a desktop icon view is left alone
        // Only the caller whose exchange succeeds shows the view.
        if (slot.compare_exchange_strong(h, 0) && current && !d.isMapped(h))
            d.showNoActivate(h);
    }
}

QVector<DesktopWindowHandle> desktopLayerWindows()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    QVector<DesktopWindowHandle> list;
    const DesktopWindowHandle shell = d.shellWindow();
    if (!shell)
        return list;
    const DesktopWindowHandle view = d.desktopViewOf(shell);
    if (!view)
        list.append(shell);
    const DesktopWindowHandle behind = findWorkerWBehindProgman();
    if (behind && !d.desktopViewOf(behind))
        list.append(behind);
    for (DesktopWindowHandle w : furtherDesktopWindows(shell)) {
        QRect client;
        if (!d.desktopViewOf(w) && d.clientRect(w, &client) && client.width() > 0 && client.height() > 0)
            list.append(w);
    }
    if (view)
        list.append(shell);
    QVector<DesktopWindowHandle> unique;
    for (DesktopWindowHandle w : qAsConst(list)) {
        if (!unique.contains(w))
            unique.append(w);
    }
    return unique;
}

QString desktopIconsProblem()
{
    return desktopLayer().iconViewProblem();
}

DesktopHostPlacement desktopHostPlacement()
{
    platform::DesktopLayerBackend &d = desktopLayer();
    DesktopHostPlacement placement;
    const DesktopWindowHandle view = findDesktopDefView();
    if (!view) {
        placement.hostPaintsWallpaper = true;
        placement.wallpaperFromFile = true;
        return placement;
    }
    const QVector<DesktopWindowHandle> icons = currentIconViews();
    bool viewHidden = false;
    bool wallpaperHidden = false;
    for (DesktopWindowHandle v : icons) {
        viewHidden = viewHidden || isOrInside(view, v);
        wallpaperHidden = wallpaperHidden || d.iconViewHoldsWallpaper(v);
    }
    placement.parent = viewHidden ? 0 : view;
    placement.hostPaintsWallpaper = wallpaperHidden;
    // Icons that cannot be hidden would be in every capture of the desktop.
    placement.wallpaperFromFile = wallpaperHidden || icons.isEmpty();
    return placement;
}

void installDesktopIconRestore()
{
    desktopLayer().restoreLeftHidden();
    platform::installRestoreOnExit(&restoreDesktopIcons);
}

DesktopWindowHandle hiddenDesktopView(int slot)
{
    return slot >= 0 && slot < 2 ? g_hiddenViews[slot].load() : 0;
}

PrintCaptureHelper::~PrintCaptureHelper()
{
    reset();
}

bool PrintCaptureHelper::attach(DesktopWindowHandle window)
{
    reset();
    if (!window)
        return false;
    platform::DesktopLayerBackend &d = desktopLayer();
    QRect windowRect, clientRect;
    if (!d.windowRect(window, &windowRect) || !d.clientRect(window, &clientRect))
        return false;
    const int w = clientRect.width();
    const int h = clientRect.height();
    // The byte count (pixels x 4) must stay within a signed 32-bit size.
    if (w <= 0 || h <= 0 || 0x1FFFFFFF / h < w)
        return false;
    m_buffer = QImage(w, h, QImage::Format_RGB32);
    if (m_buffer.isNull()) {
        reset();
        return false;
    }
    m_window = window;
    m_windowRect = windowRect;
    m_clientRect = clientRect;
    m_imageSize = qint64(w) * h * 4;
    return true;
}

QPixmap PrintCaptureHelper::capture()
{
    if (!m_window || m_buffer.isNull() || m_clientRect.width() <= 0 || m_clientRect.height() <= 0)
        return QPixmap();
    platform::DesktopLayerBackend &d = desktopLayer();
    m_buffer.fill(Qt::black);
    if (d.grabWindow(m_window, &m_buffer)) {
        const QPixmap p = QPixmap::fromImage(m_buffer);
        if (!p.isNull())
            return p;
    }
    // The window's own content could not be read (another depth, or
    // covered): take what the screen shows at its place, but only while the
    // window is shown there.
    if (!d.isViewable(m_window))
        return QPixmap();
    m_buffer.fill(Qt::black);
    if (d.grabScreen(m_windowRect.topLeft(), &m_buffer)) {
        const QPixmap p = QPixmap::fromImage(m_buffer);
        if (!p.isNull())
            return p;
    }
    return QPixmap();
}

void PrintCaptureHelper::reset()
{
    m_buffer = QImage();
    m_window = 0;
    m_windowRect = QRect();
    m_clientRect = QRect();
    m_imageSize = 0;
}
