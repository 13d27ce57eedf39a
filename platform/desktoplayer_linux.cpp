#include "desktoplayer.h"
#include "desktoplayer_p.h"
#include "platform/base/platformlog.h"

#include "hiddenmark_p.h"
#include "platform/base/processsignals.h"
#include "x11/connection.h"
#include "x11/image.h"
#include "x11/properties.h"
#include "x11desktopscan_p.h"

#include <QByteArray>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSet>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

DesktopLayerBackend::~DesktopLayerBackend() = default;

namespace {

using x11::Atom;

// How long the desktop must be missing before the layer takes the server
// for one without a desktop: a desktop program that restarts, or a window
// manager that reframes a window it has not listed yet, leaves a gap of a
// few hundred milliseconds.
constexpr qint64 kSettleMs = 1500;

// How long a window manager may take to let go of a window that was hidden.
constexpr qint64 kWithdrawWaitMs = 1000;

// File managers whose desktop window draws the desktop icons (WM_CLASS
// instance or class, lower case).
bool drawsDesktopIcons(const QByteArray &wmClass)
{
    static const char *const names[] = {
        "xfdesktop", "nautilus", "nautilus-desktop", "desktop_window", "nemo-desktop", "nemo",
        "caja",      "pcmanfm",  "pcmanfm-qt",       "spacefm",        "ding",         "com.rastersoft.ding",
        "rox-filer",
    };
    const QList<QByteArray> parts = wmClass.toLower().split('\0');
    for (const QByteArray &part : parts) {
        for (const char *name : names) {
            if (part == name)
                return true;
        }
    }
    return false;
}

class X11DesktopLayer final : public DesktopLayerBackend
{
public:
    X11DesktopLayer()
        : m_scan(m_x)
        , m_mark(currentHiddenMark())
    {}

    DesktopLayerKind kind() override
    {
        Guard g(this);
        if (!g.ok())
            return DesktopLayerKind::NoDisplay;
        return settledKind(m_scan.scan());
    }

    QVector<DesktopWindow> desktopWindows() override
    {
        Guard g(this);
        QVector<DesktopWindow> list;
        if (!g.ok())
            return list;
        const X11DesktopSnapshot s = m_scan.scan();
        for (int i = s.desktops.size() - 1; i >= 0; --i)
            list.append(s.desktops.at(i));
        return list;
    }

    DesktopWindow shellWindow() override
    {
        Guard g(this);
        if (!g.ok())
            return 0;
        const X11DesktopSnapshot s = m_scan.scan();
        return s.desktops.isEmpty() ? 0 : s.desktops.first();
    }

    DesktopWindow windowAbove(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return 0;
        const X11DesktopSnapshot s = m_scan.scan();
        const xcb_window_t top = m_scan.topLevelOf(xcb_window_t(window));
        const int i = s.stack.indexOf(top);
        if (i < 0 || i + 1 >= s.stack.size())
            return 0;
        const xcb_window_t above = s.stack.at(i + 1);
        return s.clientOfFrame.value(above, above);
    }

    DesktopWindow desktopViewOf(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return 0;
        return m_scan.scan().desktops.contains(xcb_window_t(window)) ? window : 0;
    }

    DesktopWindow iconViewOf(DesktopWindow view) override
    {
        Guard g(this);
        if (!g.ok() || !view)
            return 0;
        return drawsDesktopIcons(wmClass(xcb_window_t(view))) ? view : 0;
    }

    QString iconViewProblem() override
    {
        Guard g(this);
        if (!g.ok())
            return QStringLiteral("cannot hide the desktop icons: no X display");
        const X11DesktopSnapshot s = m_scan.scan();
        if (s.desktops.isEmpty()) {
            if (settledKind(s) == DesktopLayerKind::Desktop)
                return QStringLiteral("cannot hide the desktop icons: the desktop window is being replaced");
            return QStringLiteral("cannot hide the desktop icons: this X server shows no desktop window");
        }
        QStringList owners;
        for (xcb_window_t w : s.desktops) {
            const QByteArray c = wmClass(w);
            if (drawsDesktopIcons(c))
                return QString();
            owners.append(QString::fromLatin1(c.split('\0').value(0)));
        }
        return QStringLiteral(
                   "cannot hide the desktop icons: the desktop of %1 draws them together with the wallpaper")
            .arg(owners.join(QLatin1String(", ")));
    }

    bool iconViewHoldsWallpaper(DesktopWindow view) override
    {
        // An X desktop window paints its wallpaper and its icons itself.
        return view != 0;
    }

    bool isWindow(DesktopWindow window) override
    {
        if (!window)
            return false;
        Guard g(this);
        // Only a definite "no such window" answers false: a handle must not
        // be dropped because the server could not be asked.
        if (!g.ok())
            return true;
        x11::XcbError error;
        const auto r = x11::reply(xcb_get_window_attributes_reply, conn(),
                                  xcb_get_window_attributes(conn(), xcb_window_t(window)), &error);
        return r || !error || error->error_code != XCB_WINDOW;
    }

    bool isMapped(DesktopWindow window) override { return mapState(window) > XCB_MAP_STATE_UNMAPPED; }
    bool isViewable(DesktopWindow window) override { return mapState(window) == XCB_MAP_STATE_VIEWABLE; }

    bool hide(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        const xcb_window_t w = xcb_window_t(window);
        const int state = mapStateLocked(w);
        if (state < 0)
            return false;
        // Marked before it goes: a process killed in between leaves a shown
        // window with a mark, which a later start only clears.
        const QByteArray mark = formatHiddenMark(m_mark);
        if (!x11::succeeded(conn(), xcb_change_property_checked(conn(), XCB_PROP_MODE_REPLACE, w,
                                                                m_x.atom(Atom::NorvoHiddenBy), XCB_ATOM_STRING, 8,
                                                                uint32_t(mark.size()), mark.constData())))
            return false;
        // In the save-set before it goes: whatever ends this process, the X
        // server maps the window again when this connection closes.
        if (!x11::succeeded(conn(), xcb_change_save_set_checked(conn(), XCB_SET_MODE_INSERT, w)))
            qCWarning(lcPlatform) << "cannot put desktop window" << w
                                  << "in the save-set: a killed process would leave it hidden";
        if (!x11::succeeded(conn(), xcb_unmap_window_checked(conn(), w)))
            return false;
        return state != XCB_MAP_STATE_UNMAPPED;
    }

    bool showNoActivate(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        return showLocked(xcb_window_t(window));
    }

    int restoreLeftHidden() override
    {
        Guard g(this);
        if (!g.ok())
            return 0;
        const X11DesktopSnapshot s = m_scan.scan();
        const xcb_atom_t markAtom = m_x.atom(Atom::NorvoHiddenBy);
        if (markAtom == XCB_ATOM_NONE)
            return 0;
        QVector<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t w : s.desktops)
            cookies.append(x11::requestProperty(conn(), w, markAtom, XCB_ATOM_STRING, 64));
        int shown = 0;
        for (int i = 0; i < cookies.size(); ++i) {
            const QByteArray text = x11::values8(x11::propertyReply(conn(), cookies.at(i)).get());
            if (text.isEmpty())
                continue;
            const HiddenMark mark = parseHiddenMark(text);
            if (markOwner(mark, m_mark.host) != MarkOwner::Ended)
                continue;
            const xcb_window_t w = s.desktops.at(i);
            const bool wasHidden = mapStateLocked(w) == XCB_MAP_STATE_UNMAPPED;
            if (showLocked(w) && wasHidden) {
                ++shown;
                qCInfo(lcPlatform) << "showed again a desktop window that process" << mark.pid
                                   << "hid and left hidden";
            }
        }
        return shown;
    }

    bool clearIconSelection(DesktopWindow) override
    {
        // X desktops keep their icon selection inside the file manager's
        // own process; there is no request that clears it from outside.
        return false;
    }

    DesktopWindow parentOf(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return 0;
        const auto r = x11::reply(xcb_query_tree_reply, conn(), xcb_query_tree(conn(), xcb_window_t(window)));
        if (!r || r->parent == m_x.root())
            return 0;
        return r->parent;
    }

    bool windowRect(DesktopWindow window, QRect *rect) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        QSize size;
        if (!geometry(xcb_window_t(window), &size))
            return false;
        const auto t = x11::reply(xcb_translate_coordinates_reply, conn(),
                                  xcb_translate_coordinates(conn(), xcb_window_t(window), m_x.root(), 0, 0));
        if (!t)
            return false;
        *rect = QRect(QPoint(t->dst_x, t->dst_y), size);
        return true;
    }

    bool clientRect(DesktopWindow window, QRect *rect) override
    {
        Guard g(this);
        QSize size;
        if (!g.ok() || !window || !geometry(xcb_window_t(window), &size))
            return false;
        *rect = QRect(QPoint(0, 0), size);
        return true;
    }

    bool mapFromScreen(DesktopWindow window, const QPoint &screen, QPoint *local) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        const auto t = x11::reply(xcb_translate_coordinates_reply, conn(),
                                  xcb_translate_coordinates(conn(), m_x.root(), xcb_window_t(window),
                                                            int16_t(screen.x()), int16_t(screen.y())));
        if (!t)
            return false;
        *local = QPoint(t->dst_x, t->dst_y);
        return true;
    }

    bool reparent(DesktopWindow child, DesktopWindow parent, const QPoint &position) override
    {
        Guard g(this);
        if (!g.ok() || !child || !parent)
            return false;
        return x11::succeeded(conn(),
                              xcb_reparent_window_checked(conn(), xcb_window_t(child), xcb_window_t(parent),
                                                          int16_t(position.x()), int16_t(position.y())));
    }

    void placeChild(DesktopWindow child, const QRect &geometry) override
    {
        Guard g(this);
        if (!g.ok() || !child)
            return;
        // Stay-on-top, task bar and pager states belong to top-level windows.
        xcb_delete_property(conn(), xcb_window_t(child), m_x.atom(Atom::NetWmState));
        const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()),
                                   uint32_t(qMax(1, geometry.width())), uint32_t(qMax(1, geometry.height()))};
        xcb_configure_window(conn(), xcb_window_t(child),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_map_window(conn(), xcb_window_t(child));
        x11::roundTrip(conn());
    }

    bool grabWindow(DesktopWindow window, QImage *image) override
    {
        Guard g(this);
        if (!g.ok() || !window || !image)
            return false;
        return x11::readImage(conn(), xcb_window_t(window), QPoint(0, 0), image);
    }

    bool grabScreen(const QPoint &topLeft, QImage *image) override
    {
        Guard g(this);
        if (!g.ok() || !image)
            return false;
        QSize rootSize;
        if (!geometry(m_x.root(), &rootSize)
            || !QRect(QPoint(0, 0), rootSize).contains(QRect(topLeft, image->size())))
            return false;
        return x11::readImage(conn(), m_x.root(), topLeft, image);
    }

    bool makeDesktopLayer(DesktopWindow host) override
    {
        Guard g(this);
        if (!g.ok() || !host)
            return false;
        const xcb_window_t w = xcb_window_t(host);
        bool ok = setLayer(w, Atom::NetWmWindowTypeDesktop,
                           {Atom::NetWmStateBelow, Atom::NetWmStateSticky, Atom::NetWmStateSkipTaskbar,
                            Atom::NetWmStateSkipPager});
        ok = setOverrideRedirect(w, true) && ok;
        return placeAboveDesktops(w, m_scan.scan()) && ok;
    }

    bool keepAboveDesktops(DesktopWindow host) override
    {
        Guard g(this);
        if (!g.ok() || !host)
            return false;
        const xcb_window_t w = xcb_window_t(host);
        const X11DesktopSnapshot s = m_scan.scan();
        const int at = s.stack.indexOf(w);
        if (at < 0)
            return false;
        QSet<xcb_window_t> desktopTops;
        for (xcb_window_t d : s.desktops)
            desktopTops.insert(m_scan.topLevelOf(d));
        // Only windows on the screen count: window managers keep unmapped
        // helper windows anywhere in the stack.
        QVector<xcb_get_window_attributes_cookie_t> cookies;
        for (xcb_window_t top : s.stack)
            cookies.append(xcb_get_window_attributes(conn(), top));
        bool misplaced = false;
        for (int i = 0; i < s.stack.size(); ++i) {
            const auto r = x11::reply(xcb_get_window_attributes_reply, conn(), cookies.at(i));
            if (misplaced || i == at || !r || r->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const bool desktop = desktopTops.contains(s.stack.at(i));
            misplaced = i < at ? !desktop : desktop;
        }
        if (!misplaced)
            return false;
        return placeAboveDesktops(w, s);
    }

    bool makeRaisedLayer(DesktopWindow host) override
    {
        Guard g(this);
        if (!g.ok() || !host)
            return false;
        const xcb_window_t w = xcb_window_t(host);
        bool ok = setOverrideRedirect(w, false);
        ok = setLayer(w, Atom::NetWmWindowTypeNormal,
                      {Atom::NetWmStateSticky, Atom::NetWmStateSkipTaskbar, Atom::NetWmStateSkipPager})
             && ok;
        return restack(w, XCB_STACK_MODE_ABOVE) && ok;
    }

private:
    // Serialises use of the connection. A caller that cannot get it within
    // a few seconds (a crash handler on a thread that died holding it) gets
    // a failure instead of a hang.
    class Guard
    {
    public:
        explicit Guard(X11DesktopLayer *d)
            : m_d(d)
        {
            m_locked = d->m_lock.try_lock_for(std::chrono::seconds(3));
            m_ok = m_locked && d->connectLocked();
        }
        ~Guard()
        {
            if (m_locked)
                m_d->m_lock.unlock();
        }
        bool ok() const { return m_ok; }

    private:
        X11DesktopLayer *m_d;
        bool m_locked = false;
        bool m_ok = false;
    };

    xcb_connection_t *conn() const { return m_x.get(); }

    bool connectLocked()
    {
        const bool had = m_x.get() != nullptr;
        if (!m_x.ensure()) {
            if (m_x.displayFailed() && !m_saidNoDisplay) {
                m_saidNoDisplay = true;
                qCWarning(lcPlatform) << "cannot open the X display" << qgetenv("DISPLAY");
            }
            m_scan.forget();
            return false;
        }
        if (!had)
            m_scan.forget();
        // Nobody reads this connection's events; the errors of requests
        // sent without a check would pile up in its queue.
        m_x.discardEvents();
        return true;
    }

    // The kind of desktop, where a desktop that goes missing counts as
    // still there until it has stayed away for kSettleMs.
    DesktopLayerKind settledKind(const X11DesktopSnapshot &s)
    {
        if (!s.desktops.isEmpty()) {
            m_lastDesktopSeen.start();
            return DesktopLayerKind::Desktop;
        }
        if (m_lastDesktopSeen.isValid() && m_lastDesktopSeen.elapsed() < kSettleMs)
            return DesktopLayerKind::Desktop;
        if (!m_saidBare) {
            m_saidBare = true;
            qCInfo(lcPlatform) << "this X server shows no desktop window:"
                                  " the host window is the desktop layer itself";
        }
        return DesktopLayerKind::BareServer;
    }

    // The host mark, a window type, states and every workspace on a host
    // window that no window manager holds any more.
    bool setLayer(xcb_window_t w, Atom type, std::initializer_list<Atom> states)
    {
        waitUntilWithdrawn(w);
        const uint32_t pid = uint32_t(m_mark.pid);
        const xcb_atom_t typeAtom = m_x.atom(type);
        QVector<xcb_atom_t> stateAtoms;
        for (Atom a : states)
            stateAtoms.append(m_x.atom(a));
        const uint32_t allDesktops = 0xFFFFFFFFu;
        // The host mark first: from the moment it has the desktop type it
        // must not be taken for the environment's desktop.
        bool ok = setProperty(w, Atom::NorvoDesktopHost, XCB_ATOM_CARDINAL, 32, 1, &pid);
        ok = setProperty(w, Atom::NetWmWindowType, XCB_ATOM_ATOM, 32, 1, &typeAtom) && ok;
        ok = setProperty(w, Atom::NetWmState, XCB_ATOM_ATOM, 32, uint32_t(stateAtoms.size()),
                         stateAtoms.constData())
             && ok;
        return setProperty(w, Atom::NetWmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops) && ok;
    }

    // Just above the highest of the environment's desktop windows on the
    // screen, else at the bottom. Hidden desktop windows do not count: a
    // window manager that lets go of one it framed (one the icons were
    // hidden with) leaves it at the top of the stacking order.
    bool placeAboveDesktops(xcb_window_t w, const X11DesktopSnapshot &snapshot)
    {
        QVector<xcb_get_window_attributes_cookie_t> cookies;
        for (xcb_window_t d : snapshot.desktops)
            cookies.append(xcb_get_window_attributes(conn(), d));
        xcb_window_t sibling = XCB_WINDOW_NONE;
        int siblingAt = -1;
        for (int i = 0; i < snapshot.desktops.size(); ++i) {
            const auto r = x11::reply(xcb_get_window_attributes_reply, conn(), cookies.at(i));
            if (!r || r->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const xcb_window_t top = m_scan.topLevelOf(snapshot.desktops.at(i));
            const int at = snapshot.stack.indexOf(top);
            if (top != w && at > siblingAt) {
                sibling = top;
                siblingAt = at;
            }
        }
        if (sibling != XCB_WINDOW_NONE) {
            const uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
            return x11::succeeded(
                conn(), xcb_configure_window_checked(
                            conn(), w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values));
        }
        return restack(w, XCB_STACK_MODE_BELOW);
    }

    // Takes effect when the window is next shown.
    bool setOverrideRedirect(xcb_window_t w, bool on)
    {
        const uint32_t value = on ? 1u : 0u;
        return x11::succeeded(conn(),
                              xcb_change_window_attributes_checked(conn(), w, XCB_CW_OVERRIDE_REDIRECT, &value));
    }

    bool restack(xcb_window_t w, uint32_t mode)
    {
        return x11::succeeded(conn(),
                              xcb_configure_window_checked(conn(), w, XCB_CONFIG_WINDOW_STACK_MODE, &mode));
    }

    // A window manager that managed the window keeps its WM_STATE until it
    // has let go of the hidden window, and may clear the window's workspace
    // and states as it lets go (openbox does); states set before that would
    // be lost.
    void waitUntilWithdrawn(xcb_window_t w)
    {
        if (mapStateLocked(w) != XCB_MAP_STATE_UNMAPPED)
            return;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            // ICCCM: withdrawn is either no WM_STATE or the state 0.
            const QVector<uint32_t> state =
                x11::readProperty32(conn(), w, m_x.atom(Atom::WmState), XCB_GET_PROPERTY_TYPE_ANY, 2);
            if (state.isEmpty() || state.first() == 0 || waited.elapsed() >= kWithdrawWaitMs)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool setProperty(xcb_window_t w, Atom property, xcb_atom_t type, uint8_t format, uint32_t count,
                     const void *data)
    {
        return x11::succeeded(conn(), xcb_change_property_checked(conn(), XCB_PROP_MODE_REPLACE, w,
                                                                  m_x.atom(property), type, format, count, data));
    }

    bool showLocked(xcb_window_t w)
    {
        if (!x11::succeeded(conn(), xcb_map_window_checked(conn(), w)))
            return false;
        xcb_delete_property(conn(), w, m_x.atom(Atom::NorvoHiddenBy));
        xcb_change_save_set(conn(), XCB_SET_MODE_DELETE, w);
        x11::roundTrip(conn());
        return true;
    }

    int mapState(DesktopWindow window)
    {
        Guard g(this);
        if (!g.ok() || !window)
            return -1;
        return mapStateLocked(xcb_window_t(window));
    }

    int mapStateLocked(xcb_window_t window)
    {
        const auto r =
            x11::reply(xcb_get_window_attributes_reply, conn(), xcb_get_window_attributes(conn(), window));
        return r ? r->map_state : -1;
    }

    bool geometry(xcb_window_t window, QSize *size)
    {
        const auto r = x11::reply(xcb_get_geometry_reply, conn(), xcb_get_geometry(conn(), window));
        if (!r)
            return false;
        *size = QSize(r->width, r->height);
        return true;
    }

    QByteArray wmClass(xcb_window_t window)
    {
        return x11::readProperty8(conn(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    }

    std::timed_mutex m_lock;
    x11::Connection m_x;
    X11DesktopScan m_scan;
    const HiddenMark m_mark;
    QElapsedTimer m_lastDesktopSeen;
    bool m_saidBare = false;
    bool m_saidNoDisplay = false;
};

std::atomic<DesktopLayerBackend *> g_backend{nullptr};

DesktopLayerBackend &realBackend()
{
    // Never destroyed: exit and crash handlers restore through it after
    // static destructors may have run.
    static X11DesktopLayer *backend = new X11DesktopLayer;
    return *backend;
}

} // namespace

DesktopLayerBackend &desktopLayer()
{
    DesktopLayerBackend *b = g_backend.load();
    return b ? *b : realBackend();
}

void setDesktopLayerBackend(DesktopLayerBackend *backend)
{
    g_backend.store(backend);
}

struct DesktopLayerWatch::Private
{
    std::function<void()> changed;
    x11::Connection x;
    QSocketNotifier *notifier = nullptr;

    // Reads what arrived; calls `changed` once when any of it concerns the
    // top-level windows or the client list.
    void readEvents()
    {
        bool relevant = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(x.get())) {
            switch (event->response_type & 0x7F) {
            case XCB_CREATE_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_CIRCULATE_NOTIFY: relevant = true; break;
            case XCB_PROPERTY_NOTIFY: {
                const auto *p = reinterpret_cast<xcb_property_notify_event_t *>(event);
                relevant = relevant || p->atom == x.atom(Atom::NetClientList)
                           || p->atom == x.atom(Atom::NetClientListStacking);
                break;
            }
            default: break;
            }
            free(event);
        }
        if (xcb_connection_has_error(x.get())) {
            qCWarning(lcPlatform) << "the connection that follows the desktop layer broke";
            notifier->setEnabled(false);
            return;
        }
        if (relevant && changed)
            changed();
    }
};

DesktopLayerWatch::DesktopLayerWatch(std::function<void()> changed)
    : d(new Private)
{
    d->changed = std::move(changed);
}

DesktopLayerWatch::~DesktopLayerWatch()
{
    stop();
    delete d;
}

bool DesktopLayerWatch::start()
{
    if (d->notifier)
        return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !d->x.ensure())
        return false;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    if (!x11::succeeded(d->x.get(),
                        xcb_change_window_attributes_checked(d->x.get(), d->x.root(), XCB_CW_EVENT_MASK, &mask)))
        return false;
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(d->x.get()), QSocketNotifier::Read);
    QObject::connect(d->notifier, &QSocketNotifier::activated, [this] { d->readEvents(); });
    // Replies of the set-up may have brought events along already.
    d->readEvents();
    return true;
}

void DesktopLayerWatch::stop()
{
    delete d->notifier;
    d->notifier = nullptr;
    if (d->x.get()) {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(d->x.get(), d->x.root(), XCB_CW_EVENT_MASK, &none);
        x11::roundTrip(d->x.get());
        d->x.discardEvents();
    }
}

bool DesktopLayerWatch::isRunning() const
{
    return d->notifier != nullptr;
}

void installRestoreOnExit(void (*restore)())
{
    setExitStep(ExitStep::RestoreDesktop, restore);
}

} // namespace platform
