/*
 * Keeps the desktop of a test as records keyed by window handle, which the platform code reads and
 * changes through the backend interface. The test first fills the records, desktops and stacking
 * order, then runs the code and reads the counters and `log`. Queries about a window first ask
 * live(), so a handle that is zero, unknown or destroyed yields 0 or false.
 */
#pragma once

// A desktop layer made of plain records: windows with a shown flag, a parent,
// a rectangle and a life; desktop windows with their views and icon views.
// Every call is counted (a mutex keeps it usable from several threads).
// Installed for the lifetime of the object.

#include "platform/desktoplayer_p.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

#include <atomic>

namespace testsupport {

class FakeDesktopLayer final : public platform::DesktopLayerBackend
{
public:
    using W = platform::DesktopWindow;

    // The defaults describe a living, shown window without a parent, so a test sets only what
    // matters to it. A destroyed window keeps its record.
    struct Window
    {
        bool alive = true;
        bool mapped = true;
        W parent = 0;
        QRect rect{0, 0, 100, 100};  // screen coordinates
        W view = 0;                  // desktop view inside (a desktop window's)
        W iconView = 0;              // icon view inside (a view's)
        bool holdsWallpaper = false; // an icon view that draws the wallpaper too
        // Read and cleared only by restoreLeftHidden(); hide() does not set it, so the test has
        // to.
        bool leftHidden = false;     // hidden by a process of the program that ended
    };

    FakeDesktopLayer() { platform::setDesktopLayerBackend(this); }
    ~FakeDesktopLayer() override { platform::setDesktopLayerBackend(nullptr); }

    // Test set-up (not counted).
    QHash<W, Window> windows;
    QVector<W> desktops; // top first
    W shell = 0;
    // addDesktop() appends here but add() does not: a plain window must be put in by the test
    // before windowAbove() can find it.
    QVector<W> stack; // every top-level window, top first (for windowAbove)
    bool grabWindowWorks = true;
    bool grabScreenWorks = true;
    bool makeLayerWorks = true;

    // Creates the record on first use; for a known id it returns the existing one unchanged.
    Window &add(W id) { return windows[id]; }
    // A desktop window whose view is itself and whose icon view is `icons`.
    void addDesktop(W id, W icons)
    {
        add(id).view = id;
        windows[id].iconView = icons;
        // Zero means a desktop without icons; the check keeps a record from being made under
        // handle 0. addDesktop(5, 6) gives window 5 the view 5 and icon view 6, and window 6 the
        // parent 5.
        if (icons)
            add(icons).parent = id;
        desktops.append(id);
        stack.append(id);
    }

    std::atomic<int> calls{0};
    // Counts showNoActivate() only. Windows shown by restoreLeftHidden() appear in `log` as "show"
    // but are not counted here.
    std::atomic<int> showCalls{0};
    std::atomic<int> hideCalls{0};
    QStringList log; // "show 5", "hide 5", "reparent 2 1 40,30", ...

    platform::DesktopLayerKind kind() override
    {
        ++calls;
        return desktops.isEmpty() ? platform::DesktopLayerKind::BareServer : platform::DesktopLayerKind::Desktop;
    }
    QVector<W> desktopWindows() override
    {
        ++calls;
        return desktops;
    }
    W shellWindow() override
    {
        ++calls;
        return shell;
    }
    W windowAbove(W w) override
    {
        ++calls;
        const int i = stack.indexOf(w);
        // With a stack of 5, 7, 9 the window above 7 is 5. The top window (index 0) and an unknown
        // one (index -1) both give 0.
        return i > 0 ? stack.at(i - 1) : 0;
    }
    W desktopViewOf(W w) override
    {
        ++calls;
        return live(w) ? get(w).view : 0;
    }
    W iconViewOf(W view) override
    {
        ++calls;
        return live(view) ? get(view).iconView : 0;
    }
    QString iconViewProblem() override
    {
        ++calls;
        return QStringLiteral("cannot hide the desktop icons here");
    }
    bool iconViewHoldsWallpaper(W view) override
    {
        ++calls;
        return live(view) && get(view).holdsWallpaper;
    }
    bool isWindow(W w) override
    {
        ++calls;
        return live(w);
    }
    bool isMapped(W w) override
    {
        ++calls;
        QMutexLocker l(&m_mutex);
        // contains() has to come first: operator[] would insert a default record for an unknown
        // handle, and that record is alive and mapped.
        return windows.contains(w) && windows[w].alive && windows[w].mapped;
    }
    // Parents are not looked at, so a mapped child of a hidden window still counts as viewable.
    bool isViewable(W w) override { return isMapped(w); }
    bool hide(W w) override
    {
        ++calls;
        ++hideCalls;
        QMutexLocker l(&m_mutex);
        log.append(QStringLiteral("hide %1").arg(w));
        if (!windows.contains(w) || !windows[w].alive)
            return false;
        // The result is the former state: hiding a window that is already hidden returns false,
        // though the attempt is counted and logged.
        const bool was = windows[w].mapped;
        windows[w].mapped = false;
        return was;
    }
    bool showNoActivate(W w) override
    {
        ++calls;
        ++showCalls;
        QMutexLocker l(&m_mutex);
        log.append(QStringLiteral("show %1").arg(w));
        if (!windows.contains(w) || !windows[w].alive)
            return false;
        windows[w].mapped = true;
        return true;
    }
    int restoreLeftHidden() override
    {
        ++calls;
        QMutexLocker l(&m_mutex);
        int shown = 0;
        // The order of a QHash is unspecified, so the "show" lines of several windows may come in
        // any order.
        for (auto it = windows.begin(); it != windows.end(); ++it) {
            if (it->alive && it->leftHidden) {
                // Cleared even when the window is already mapped, so a second call finds nothing
                // to do. Of two marked living windows, one mapped and one not, only the latter is
                // counted and the result is 1.
                it->leftHidden = false;
                if (!it->mapped) {
                    it->mapped = true;
                    ++shown;
                    log.append(QStringLiteral("show %1").arg(it.key()));
                }
            }
        }
        return shown;
    }
    bool clearIconSelection(W) override
    {
        ++calls;
        return false;
    }
    W parentOf(W w) override
    {
        ++calls;
        return live(w) ? get(w).parent : 0;
    }
    bool windowRect(W w, QRect *rect) override
    {
        ++calls;
        if (!live(w))
            return false;
        *rect = get(w).rect;
        return true;
    }
    // The client area has the full size of the window, as if it had no frame.
    bool clientRect(W w, QRect *rect) override
    {
        ++calls;
        if (!live(w))
            return false;
        *rect = QRect(QPoint(0, 0), get(w).rect.size());
        return true;
    }
    // The record's rectangle is in screen coordinates whatever its parent: with the top left at
    // 40,30 the screen point 50,50 becomes 10,20.
    bool mapFromScreen(W w, const QPoint &screen, QPoint *local) override
    {
        ++calls;
        if (!live(w))
            return false;
        *local = screen - get(w).rect.topLeft();
        return true;
    }
    bool reparent(W child, W parent, const QPoint &position) override
    {
        ++calls;
        // Logged before the handles are checked, so refused attempts appear too.
        log.append(
            QStringLiteral("reparent %1 %2 %3,%4").arg(child).arg(parent).arg(position.x()).arg(position.y()));
        if (!live(child) || !live(parent))
            return false;
        // Only the parent changes. The position is kept in `log` alone, and windowRect() goes on
        // giving the old rectangle.
        windows[child].parent = parent;
        return true;
    }
    void placeChild(W child, const QRect &geometry) override
    {
        ++calls;
        // The geometry is only logged; the record keeps its rectangle.
        log.append(QStringLiteral("place %1 %2,%3 %4x%5")
                       .arg(child)
                       .arg(geometry.x())
                       .arg(geometry.y())
                       .arg(geometry.width())
                       .arg(geometry.height()));
    }
    bool grabWindow(W w, QImage *image) override
    {
        ++calls;
        if (!grabWindowWorks || !live(w))
            return false;
        // Red here and blue in grabScreen() let a test tell which source a picture came from. The
        // caller must pass an image that already has a size, as fill() does nothing on a null one.
        image->fill(Qt::red);
        return true;
    }
    bool grabScreen(const QPoint &, QImage *image) override
    {
        ++calls;
        if (!grabScreenWorks)
            return false;
        image->fill(Qt::blue);
        return true;
    }
    bool makeDesktopLayer(W w) override
    {
        ++calls;
        log.append(QStringLiteral("desktop layer %1").arg(w));
        return makeLayerWorks;
    }
    bool makeRaisedLayer(W w) override
    {
        ++calls;
        log.append(QStringLiteral("raised layer %1").arg(w));
        return makeLayerWorks;
    }

    // Kills the window (its handle goes stale).
    void destroy(W w)
    {
        QMutexLocker l(&m_mutex);
        // The handle stays in `desktops` and `stack`, so desktopWindows() can still return it, as
        // a stale one.
        windows[w].alive = false;
    }

private:
    Window get(W w)
    {
        QMutexLocker l(&m_mutex);
        // A copy, so the caller can use it after the lock is gone. An unknown handle gives a
        // default record that looks alive, which is why callers ask live() first.
        return windows.value(w);
    }
    bool live(W w)
    {
        QMutexLocker l(&m_mutex);
        return w && windows.contains(w) && windows[w].alive;
    }

    QMutex m_mutex{QMutex::Recursive};
};

} // namespace testsupport
