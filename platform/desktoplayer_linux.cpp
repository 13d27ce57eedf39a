#include "desktoplayer.h"
#include "platform/platformlog.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {

DesktopLayerBackend::~DesktopLayerBackend() = default;

namespace {

template <typename T>
struct Reply
{
    T *p = nullptr;
    explicit Reply(T *r) : p(r) {}
    ~Reply() { free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// File managers whose desktop window draws the desktop icons (WM_CLASS
// instance or class, lower case).
bool drawsDesktopIcons(const QByteArray &wmClass)
{
    static const char *const names[] = {
        "xfdesktop", "nautilus", "nautilus-desktop", "desktop_window", "nemo-desktop", "nemo",
        "caja", "pcmanfm", "pcmanfm-qt", "spacefm", "ding", "com.rastersoft.ding", "rox-filer",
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
    DesktopLayerKind kind() override
    {
        Guard g(this);
        if (!g.ok())
            return DesktopLayerKind::NoDisplay;
        if (scan().desktops.isEmpty()) {
            if (!m_saidBare) {
                m_saidBare = true;
                qCInfo(lcPlatform) << "this X server shows no desktop window:"
                                      " the host window is the desktop layer itself";
            }
            return DesktopLayerKind::BareServer;
        }
        return DesktopLayerKind::Desktop;
    }

    QVector<DesktopWindow> desktopWindows() override
    {
        Guard g(this);
        QVector<DesktopWindow> list;
        if (!g.ok())
            return list;
        const Snapshot s = scan();
        for (int i = s.desktops.size() - 1; i >= 0; --i)
            list.append(s.desktops.at(i));
        return list;
    }

    DesktopWindow shellWindow() override
    {
        Guard g(this);
        if (!g.ok())
            return 0;
        const Snapshot s = scan();
        return s.desktops.isEmpty() ? 0 : s.desktops.first();
    }

    DesktopWindow windowAbove(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return 0;
        const Snapshot s = scan();
        const xcb_window_t top = topLevelOf(xcb_window_t(window));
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
        return scan().desktops.contains(xcb_window_t(window)) ? window : 0;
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
        const Snapshot s = scan();
        if (s.desktops.isEmpty())
            return QStringLiteral("cannot hide the desktop icons: this X server shows no desktop window");
        QStringList owners;
        for (xcb_window_t w : s.desktops) {
            const QByteArray c = wmClass(w);
            if (drawsDesktopIcons(c))
                return QString();
            owners.append(QString::fromLatin1(c.split('\0').value(0)));
        }
        return QStringLiteral("cannot hide the desktop icons: the desktop of %1 draws them together with the wallpaper")
            .arg(owners.join(QLatin1String(", ")));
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
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> r(xcb_get_window_attributes_reply(
            m_conn, xcb_get_window_attributes(m_conn, xcb_window_t(window)), &error));
        if (r)
            return true;
        const bool gone = error && error->error_code == XCB_WINDOW;
        free(error);
        return !gone;
    }

    bool isMapped(DesktopWindow window) override { return mapState(window) > XCB_MAP_STATE_UNMAPPED; }
    bool isViewable(DesktopWindow window) override { return mapState(window) == XCB_MAP_STATE_VIEWABLE; }

    bool hide(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        const int state = mapStateLocked(xcb_window_t(window));
        if (state < 0)
            return false;
        if (!check(xcb_unmap_window_checked(m_conn, xcb_window_t(window))))
            return false;
        return state != XCB_MAP_STATE_UNMAPPED;
    }

    bool showNoActivate(DesktopWindow window) override
    {
        Guard g(this);
        if (!g.ok() || !window)
            return false;
        return check(xcb_map_window_checked(m_conn, xcb_window_t(window)));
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
        Reply<xcb_query_tree_reply_t> r(
            xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, xcb_window_t(window)), nullptr));
        if (!r || r->parent == m_root)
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
        Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
            m_conn, xcb_translate_coordinates(m_conn, xcb_window_t(window), m_root, 0, 0), nullptr));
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
        Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
            m_conn,
            xcb_translate_coordinates(m_conn, m_root, xcb_window_t(window), int16_t(screen.x()), int16_t(screen.y())),
            nullptr));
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
        return check(xcb_reparent_window_checked(m_conn, xcb_window_t(child), xcb_window_t(parent),
                                                 int16_t(position.x()), int16_t(position.y())));
    }

    void placeChild(DesktopWindow child, const QRect &geometry) override
    {
        Guard g(this);
        if (!g.ok() || !child)
            return;
        // Stay-on-top, task bar and pager states belong to top-level windows.
        xcb_delete_property(m_conn, xcb_window_t(child), atom("_NET_WM_STATE"));
        const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()),
                                   uint32_t(qMax(1, geometry.width())), uint32_t(qMax(1, geometry.height()))};
        xcb_configure_window(m_conn, xcb_window_t(child),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                 | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_map_window(m_conn, xcb_window_t(child));
        sync();
    }

    bool grabWindow(DesktopWindow window, QImage *image) override
    {
        Guard g(this);
        if (!g.ok() || !window || !image)
            return false;
        return getImage(xcb_window_t(window), QPoint(0, 0), image);
    }

    bool grabScreen(const QPoint &topLeft, QImage *image) override
    {
        Guard g(this);
        if (!g.ok() || !image)
            return false;
        QSize rootSize;
        if (!geometry(m_root, &rootSize) || !QRect(QPoint(0, 0), rootSize).contains(QRect(topLeft, image->size())))
            return false;
        return getImage(m_root, topLeft, image);
    }

    bool makeDesktopLayer(DesktopWindow host) override
    {
        Guard g(this);
        if (!g.ok() || !host)
            return false;
        const xcb_window_t w = xcb_window_t(host);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        const xcb_atom_t states[] = {atom("_NET_WM_STATE_BELOW"), atom("_NET_WM_STATE_STICKY"),
                                     atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
        const uint32_t allDesktops = 0xFFFFFFFFu;
        bool ok = check(xcb_change_property_checked(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                                                    XCB_ATOM_ATOM, 32, 1, &type));
        ok = check(xcb_change_property_checked(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"),
                                               XCB_ATOM_ATOM, 32, 4, states))
            && ok;
        ok = check(xcb_change_property_checked(m_conn, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"),
                                               XCB_ATOM_CARDINAL, 32, 1, &allDesktops))
            && ok;
        return ok;
    }

private:
    // Serialises use of the connection. A caller that cannot get it within
    // a few seconds (a crash handler on a thread that died holding it) gets
    // a failure instead of a hang.
    class Guard
    {
    public:
        explicit Guard(X11DesktopLayer *d) : m_d(d)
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

    struct Snapshot
    {
        QVector<xcb_window_t> stack;                   // children of the root, bottom first
        QVector<xcb_window_t> desktops;                // desktop windows, bottom first
        QHash<xcb_window_t, xcb_window_t> clientOfFrame; // window-manager frame -> desktop window inside
    };

    bool connectLocked()
    {
        if (m_conn && !xcb_connection_has_error(m_conn))
            return true;
        if (m_conn) {
            xcb_disconnect(m_conn);
            m_conn = nullptr;
            m_atoms.clear();
        }
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        int screenNumber = 0;
        xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            if (!m_saidNoDisplay) {
                m_saidNoDisplay = true;
                qCWarning(lcPlatform) << "cannot open the X display" << qgetenv("DISPLAY");
            }
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            return false;
        }
        m_conn = c;
        m_root = it.data->root;
        return true;
    }

    xcb_atom_t atom(const char *name)
    {
        const QByteArray key(name);
        auto it = m_atoms.constFind(key);
        if (it != m_atoms.constEnd())
            return it.value();
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(key.size()), name), nullptr));
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        if (a != XCB_ATOM_NONE)
            m_atoms.insert(key, a);
        return a;
    }

    bool check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t *error = xcb_request_check(m_conn, cookie);
        free(error);
        return error == nullptr;
    }

    void sync()
    {
        free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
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
        Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
        return r ? r->map_state : -1;
    }

    bool geometry(xcb_window_t window, QSize *size)
    {
        Reply<xcb_get_geometry_reply_t> r(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, window), nullptr));
        if (!r)
            return false;
        *size = QSize(r->width, r->height);
        return true;
    }

    QByteArray wmClass(xcb_window_t window)
    {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!r || r->format != 8)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(r.p)), xcb_get_property_value_length(r.p));
    }

    xcb_window_t topLevelOf(xcb_window_t window)
    {
        // Frames of re-parenting window managers nest a few levels at most.
        for (int depth = 0; depth < 8; ++depth) {
            Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, window), nullptr));
            if (!r)
                return window;
            if (r->parent == m_root || r->parent == XCB_WINDOW_NONE)
                return window;
            window = r->parent;
        }
        return window;
    }

    QVector<xcb_window_t> windowList(xcb_window_t owner, const char *property)
    {
        QVector<xcb_window_t> list;
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, owner, atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (!r || r->format != 32)
            return list;
        const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(r.p));
        const int n = xcb_get_property_value_length(r.p) / 4;
        for (int i = 0; i < n; ++i)
            list.append(w[i]);
        return list;
    }

    // Desktop windows, found both among the root's children (unmapped ones
    // included: a hidden desktop window is no longer in the window
    // manager's client list) and among the managed clients inside frames.
    Snapshot scan()
    {
        Snapshot s;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr));
        if (!tree)
            return s;
        const xcb_window_t *children = xcb_query_tree_children(tree.p);
        const int count = xcb_query_tree_children_length(tree.p);
        s.stack.reserve(count);
        for (int i = 0; i < count; ++i)
            s.stack.append(children[i]);

        const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t desktopAtom = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        if (typeAtom == XCB_ATOM_NONE || desktopAtom == XCB_ATOM_NONE)
            return s;
        auto isDesktopType = [&](const QVector<xcb_window_t> &windows) {
            QVector<xcb_get_property_cookie_t> cookies;
            cookies.reserve(windows.size());
            for (xcb_window_t w : windows)
                cookies.append(xcb_get_property(m_conn, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32));
            QVector<bool> result(windows.size(), false);
            for (int i = 0; i < cookies.size(); ++i) {
                Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(m_conn, cookies.at(i), nullptr));
                if (!r || r->format != 32)
                    continue;
                const auto *a = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.p));
                const int n = xcb_get_property_value_length(r.p) / 4;
                for (int k = 0; k < n; ++k) {
                    if (a[k] == desktopAtom)
                        result[i] = true;
                }
            }
            return result;
        };

        QHash<xcb_window_t, xcb_window_t> desktopAt; // top-level -> desktop window
        const QVector<bool> direct = isDesktopType(s.stack);
        for (int i = 0; i < s.stack.size(); ++i) {
            if (direct.at(i))
                desktopAt.insert(s.stack.at(i), s.stack.at(i));
        }
        QVector<xcb_window_t> framed;
        for (xcb_window_t c : windowList(m_root, "_NET_CLIENT_LIST")) {
            if (!desktopAt.contains(c))
                framed.append(c);
        }
        const QVector<bool> framedDesktop = isDesktopType(framed);
        for (int i = 0; i < framed.size(); ++i) {
            if (!framedDesktop.at(i))
                continue;
            const xcb_window_t top = topLevelOf(framed.at(i));
            if (top != framed.at(i) && !desktopAt.contains(top)) {
                desktopAt.insert(top, framed.at(i));
                s.clientOfFrame.insert(top, framed.at(i));
            }
        }
        for (xcb_window_t top : qAsConst(s.stack)) {
            const auto it = desktopAt.constFind(top);
            if (it != desktopAt.constEnd())
                s.desktops.append(it.value());
        }
        return s;
    }

    bool getImage(xcb_window_t drawable, const QPoint &at, QImage *image)
    {
        const QSize size = image->size();
        if (size.isEmpty())
            return false;
        Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
            m_conn,
            xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(at.x()), int16_t(at.y()),
                          uint16_t(size.width()), uint16_t(size.height()), 0xFFFFFFFFu),
            nullptr));
        // Only the true-colour layouts of today's servers: 32 bits a pixel.
        if (!r || (r->depth != 24 && r->depth != 32))
            return false;
        const int bytesPerLine = size.width() * 4;
        if (xcb_get_image_data_length(r.p) < bytesPerLine * size.height())
            return false;
        if (image->format() != QImage::Format_RGB32)
            *image = QImage(size, QImage::Format_RGB32);
        if (image->isNull())
            return false;
        const uint8_t *data = xcb_get_image_data(r.p);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<uint32_t *>(image->scanLine(y));
            std::memcpy(line, data + y * bytesPerLine, size_t(bytesPerLine));
            for (int x = 0; x < size.width(); ++x)
                line[x] |= 0xFF000000u; // no alpha: the padding byte is undefined
        }
        return true;
    }

    std::timed_mutex m_lock;
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    QHash<QByteArray, xcb_atom_t> m_atoms;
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

// Restoring on the way out.
std::atomic<void (*)()> g_restore{nullptr};
int g_wakePipe[2] = {-1, -1};
struct sigaction g_previous[NSIG];
std::atomic<bool> g_crashRestored{false};

void runRestore()
{
    if (void (*f)() = g_restore.load())
        f();
}

void onTerminationSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (::write(g_wakePipe[1], &b, 1) < 0) {
        // Nothing safe to do here; the signal's previous action is lost.
    }
    errno = saved;
}

void onCrashSignal(int sig)
{
    if (!g_crashRestored.exchange(true))
        runRestore();
    // The previous action (a crash reporter, or the default: end with a
    // core) runs when this handler returns.
    sigaction(sig, &g_previous[sig], nullptr);
    raise(sig);
}

void terminationThread()
{
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = ::read(g_wakePipe[0], &b, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        runRestore();
        sigaction(b, &g_previous[b], nullptr);
        kill(getpid(), b);
    }
}

void installHandler(int sig, void (*handler)(int), int flags)
{
    struct sigaction old;
    std::memset(&old, 0, sizeof old);
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    g_previous[sig] = old;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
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

void installRestoreOnExit(void (*restore)())
{
    g_restore.store(restore);
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(runRestore);
        if (::pipe2(g_wakePipe, O_CLOEXEC) == 0) {
            std::thread(terminationThread).detach();
            for (int sig : {SIGTERM, SIGINT, SIGHUP})
                installHandler(sig, onTerminationSignal, SA_RESTART);
        }
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            installHandler(sig, onCrashSignal, SA_ONSTACK);
    });
}

} // namespace platform
