#include "foreignwindows.h"

#include "platform/base/platformlog.h"
#include "x11/applicationdisplay.h"
#include "x11/atomtable.h"
#include "x11/properties.h"
#include "x11/xcbreply.h"

#include <xcb/res.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <limits>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

ProcessHandle::~ProcessHandle() = default;
ForeignWindowBackend::~ForeignWindowBackend() = default;

namespace {

// ---- processes ------------------------------------------------------------

quint64 monotonicNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint64(ts.tv_sec) * 1000000000ull + quint64(ts.tv_nsec);
}

QByteArray procPath(qint64 pid, const char *entry)
{
    return QByteArrayLiteral("/proc/") + QByteArray::number(pid) + '/' + entry;
}

// The files of /proc report no size: read them to their end.
bool readProcFile(const QByteArray &path, QByteArray *content)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return !content->isEmpty();
}

// The number of a "Name:   123 kB" line of /proc/<pid>/status.
bool statusKilobytes(const QByteArray &status, const QByteArray &name, quint64 *kb)
{
    const QByteArray key = name + ':';
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(key))
            continue;
        QByteArray value = line.mid(key.size()).trimmed();
        if (value.endsWith("kB"))
            value.chop(2);
        bool ok = false;
        *kb = value.trimmed().toULongLong(&ok);
        return ok;
    }
    return false;
}

// A process held by a pidfd: the descriptor names the process itself, not
// its id, so it reports the exit of that process and can never reach a
// later process that was given the same id. Files under /proc/<pid>/ are
// read by id; a value is trusted only when the process was still running
// after the read (an id is handed on only after its process has exited and
// been reaped).
class LinuxProcessHandle final : public ProcessHandle
{
public:
    LinuxProcessHandle(qint64 pid, int fd)
        : m_pid(pid)
        , m_fd(fd)
    {}
    ~LinuxProcessHandle() override { ::close(m_fd); }

    qint64 pid() const override { return m_pid; }
    bool isRunning() override { return !waitForExit(0); }

    bool waitForExit(int msec) override
    {
        pollfd p{m_fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, msec);
        } while (r < 0 && errno == EINTR);
        // A descriptor the kernel cannot poll is taken as an ended process:
        // nothing is then done to it.
        return r != 0;
    }

    QString executablePath() override
    {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(procPath(m_pid, "exe").constData(), buffer, sizeof buffer);
        if (n <= 0 || size_t(n) >= sizeof buffer || !isRunning())
            return QString();
        QByteArray target(buffer, int(n));
        // A program file removed or replaced since it was started.
        const QByteArray deleted(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        return QFile::decodeName(target);
    }

    bool isExecutableFile(const QString &path) override
    {
        struct stat exe
        {
        }, file{};
        if (path.isEmpty() || ::stat(procPath(m_pid, "exe").constData(), &exe) != 0
            || ::stat(QFile::encodeName(path).constData(), &file) != 0)
            return false;
        return exe.st_dev == file.st_dev && exe.st_ino == file.st_ino && isRunning();
    }

    bool privateMemory(quint64 *bytes) override
    {
        QByteArray status;
        quint64 anonymous = 0, swapped = 0;
        if (!readProcFile(procPath(m_pid, "status"), &status) || !statusKilobytes(status, "RssAnon", &anonymous))
            return false;
        statusKilobytes(status, "VmSwap", &swapped);
        if (!isRunning())
            return false;
        *bytes = (anonymous + swapped) * 1024;
        return true;
    }

    bool cpuTimes(ProcessCpuTimes *times) override
    {
        QByteArray stat;
        if (!readProcFile(procPath(m_pid, "stat"), &stat))
            return false;
        const quint64 now = monotonicNs();
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses;
        // utime and stime are fields 14 and 15, in clock ticks.
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            return false;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            return false;
        bool userOk = false, systemOk = false;
        const quint64 ticks = fields.at(11).toULongLong(&userOk) + fields.at(12).toULongLong(&systemOk);
        const long hz = ::sysconf(_SC_CLK_TCK);
        if (!userOk || !systemOk || hz <= 0 || !isRunning())
            return false;
        times->busyNs = ticks * (1000000000ull / quint64(hz));
        times->sampledAtNs = now;
        return true;
    }

    bool terminate() override
    {
        if (m_pid == ::getpid() || !isRunning())
            return false;
        if (::syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0) != 0) {
            qCDebug(lcPlatform) << "cannot end process" << m_pid << ::strerror(errno);
            return false;
        }
        return true;
    }

private:
    const qint64 m_pid;
    const int m_fd;
};

// ---- windows --------------------------------------------------------------

// How many windows the search for clients inside frames looks at, at most.
constexpr int kClientSearchBudget = 4096;

QByteArray hostName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return QByteArray();
    return QByteArray(host);
}

// Window calls run on the GUI thread, on the Qt application's own X
// connection: its requests reach the server in order with Qt's, so a window
// that Qt has just hidden is never seen as still shown.
class LinuxForeignWindows final : public ForeignWindowBackend
{
public:
    QVector<ForeignWindow> topLevelWindows() override
    {
        QVector<ForeignWindow> list;
        if (!connect())
            return list;
        const auto tree = x11::reply(xcb_query_tree_reply, m_c, xcb_query_tree(m_c, m_root));
        if (!tree)
            return list;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        QVector<xcb_get_window_attributes_cookie_t> attributes(count);
        QVector<xcb_get_geometry_cookie_t> geometries(count);
        for (int i = 0; i < count; ++i) {
            attributes[i] = xcb_get_window_attributes(m_c, children[i]);
            geometries[i] = xcb_get_geometry(m_c, children[i]);
        }
        QVector<xcb_window_t> shown;
        QVector<QRect> rects;
        for (int i = 0; i < count; ++i) {
            const auto a = x11::reply(xcb_get_window_attributes_reply, m_c, attributes[i]);
            const auto g = x11::reply(xcb_get_geometry_reply, m_c, geometries[i]);
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
                continue;
            // The position is the outer corner, the size the inside: the
            // border lies around it on every side.
            const int border = g->border_width;
            shown.append(children[i]);
            rects.append(QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border));
        }
        const QVector<bool> own = ownedHere(clientsOf(shown));
        // The query gives the stacking order bottom first.
        const int n = shown.size();
        list.resize(n);
        for (int i = 0; i < n; ++i) {
            ForeignWindow &w = list[n - 1 - i];
            w.id = shown.at(i);
            w.rect = rects.at(i);
            w.ownProcess = own.at(i);
        }
        return list;
    }

    QString windowTitle(ForeignWindowId window) override
    {
        if (!connect() || window == 0)
            return QString();
        const xcb_window_t client = clientsOf({xcb_window_t(window)}).first();
        const QByteArray netName =
            x11::readProperty8(m_c, client, m_atoms[x11::Atom::NetWmName], m_atoms[x11::Atom::Utf8String]);
        if (!netName.isEmpty())
            return QString::fromUtf8(netName);
        const auto r = x11::propertyReply(
            m_c, x11::requestProperty(m_c, client, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
        const QByteArray name = x11::values8(r.get());
        if (name.isEmpty())
            return QString();
        if (r->type == XCB_ATOM_STRING)
            return QString::fromLatin1(name);
        return QString::fromUtf8(name);
    }

    qint64 windowProcessId(ForeignWindowId window) override
    {
        if (!connect() || window == 0)
            return 0;
        const xcb_window_t client = clientsOf({xcb_window_t(window)}).first();
        const Owner owner = ownersOf({client}).first();
        if (owner.pid != 0)
            return owner.local ? owner.pid : 0;
        // Clients that never set _NET_WM_PID (ImageMagick's display, many
        // older toolkits): the server knows which process made the window.
        return resourceOwnerOf(client ? client : xcb_window_t(window));
    }

    ProcessHandlePtr openProcess(qint64 pid) override
    {
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            return nullptr;
        // The descriptor is close-on-exec from the start.
        const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0u);
        if (fd < 0) {
            qCDebug(lcPlatform) << "cannot open process" << pid << ::strerror(errno);
            return nullptr;
        }
        return std::make_shared<LinuxProcessHandle>(pid, int(fd));
    }

private:
    struct Owner
    {
        qint64 pid = 0;
        bool local = false; // the id is one of this machine's
    };

    bool connect()
    {
        const x11::ApplicationDisplay display = x11::applicationDisplay();
        if (!display)
            return false;
        if (display.connection != m_c) {
            m_c = display.connection;
            m_atoms.intern(m_c);
            m_host = hostName();
        }
        m_root = display.root;
        return true;
    }

    // For each window, whether it carries WM_STATE, the mark a window
    // manager puts on the windows it manages (a zero-length read tells
    // whether the property exists).
    QVector<bool> haveWmState(const QVector<xcb_window_t> &windows)
    {
        QVector<xcb_get_property_cookie_t> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t w : windows)
            cookies.append(
                x11::requestProperty(m_c, w, m_atoms[x11::Atom::WmState], XCB_GET_PROPERTY_TYPE_ANY, 0));
        QVector<bool> result(windows.size(), false);
        for (int i = 0; i < cookies.size(); ++i) {
            const auto r = x11::propertyReply(m_c, cookies.at(i));
            result[i] = r && r->type != XCB_ATOM_NONE;
        }
        return result;
    }

    // For each window, the window a program made inside it: a window
    // manager's frame holds its client (marked by WM_STATE) one or two
    // levels down. A window without such a client is its own.
    QVector<xcb_window_t> clientsOf(const QVector<xcb_window_t> &tops)
    {
        QVector<xcb_window_t> result = tops;
        const QVector<bool> marked = haveWmState(tops);
        struct Candidate
        {
            int index;
            xcb_window_t window;
        };
        QVector<Candidate> level;
        for (int i = 0; i < tops.size(); ++i) {
            if (!marked.at(i))
                level.append({i, tops.at(i)});
        }
        QVector<bool> found = marked;
        int budget = kClientSearchBudget;
        for (int depth = 0; depth < 2 && !level.isEmpty() && budget > 0; ++depth) {
            QVector<xcb_query_tree_cookie_t> cookies;
            cookies.reserve(level.size());
            for (const Candidate &c : qAsConst(level))
                cookies.append(xcb_query_tree(m_c, c.window));
            QVector<Candidate> inside;
            QVector<xcb_window_t> insideWindows;
            for (int i = 0; i < cookies.size(); ++i) {
                const auto tree = x11::reply(xcb_query_tree_reply, m_c, cookies.at(i));
                if (!tree)
                    continue;
                const xcb_window_t *children = xcb_query_tree_children(tree.get());
                const int n = xcb_query_tree_children_length(tree.get());
                for (int k = 0; k < n && budget > 0; ++k, --budget) {
                    inside.append({level.at(i).index, children[k]});
                    insideWindows.append(children[k]);
                }
            }
            const QVector<bool> clients = haveWmState(insideWindows);
            level.clear();
            for (int i = 0; i < inside.size(); ++i) {
                const int index = inside.at(i).index;
                if (found.at(index))
                    continue;
                if (clients.at(i)) {
                    result[index] = inside.at(i).window;
                    found[index] = true;
                } else {
                    level.append(inside.at(i));
                }
            }
        }
        return result;
    }

    // The process of the X client that made `window`, as the server knows
    // it (X-Resource QueryClientIds; the server knows the ids of local
    // clients only); 0 when it cannot tell.
    qint64 resourceOwnerOf(xcb_window_t window)
    {
        if (window == 0 || !hasResourceExtension())
            return 0;
        // The server answers for the client that a window id belongs to,
        // even once that window is gone.
        if (!x11::reply(xcb_get_geometry_reply, m_c, xcb_get_geometry(m_c, window)))
            return 0;
        // Only the local process id is asked for, so every answer is one.
        xcb_res_client_id_spec_t wanted;
        wanted.client = window;
        wanted.mask = XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID;
        const auto r = x11::reply(xcb_res_query_client_ids_reply, m_c, xcb_res_query_client_ids(m_c, 1, &wanted));
        if (!r)
            return 0;
        for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
            if (xcb_res_client_id_value_value_length(it.data) == 1)
                return qint64(*xcb_res_client_id_value_value(it.data));
        }
        return 0;
    }

    // X-Resource 1.2 or later (QueryClientIds), asked once per connection.
    bool hasResourceExtension()
    {
        if (m_resourceChecked != m_c) {
            m_resourceChecked = m_c;
            m_hasResource = false;
            const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_c, &xcb_res_id);
            if (ext && ext->present) {
                const auto version =
                    x11::reply(xcb_res_query_version_reply, m_c, xcb_res_query_version(m_c, 1, 2));
                m_hasResource =
                    version
                    && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
            }
        }
        return m_hasResource;
    }

    // The process each window names (_NET_WM_PID), and whether that id is
    // this machine's (WM_CLIENT_MACHINE absent or this host's name).
    QVector<Owner> ownersOf(const QVector<xcb_window_t> &windows)
    {
        struct Cookies
        {
            xcb_get_property_cookie_t pid, machine;
        };
        QVector<Cookies> cookies;
        cookies.reserve(windows.size());
        for (xcb_window_t w : windows) {
            cookies.append({x11::requestProperty(m_c, w, m_atoms[x11::Atom::NetWmPid], XCB_ATOM_CARDINAL, 1),
                            x11::requestProperty(m_c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64)});
        }
        QVector<Owner> result(windows.size());
        for (int i = 0; i < cookies.size(); ++i) {
            const QVector<uint32_t> pid = x11::values32(x11::propertyReply(m_c, cookies.at(i).pid).get());
            const QByteArray machine = x11::values8(x11::propertyReply(m_c, cookies.at(i).machine).get());
            if (pid.size() == 1 && pid.first() != 0) {
                result[i].pid = qint64(pid.first());
                result[i].local = machine.isEmpty() || machine == m_host;
            }
        }
        return result;
    }

    QVector<bool> ownedHere(const QVector<xcb_window_t> &clients)
    {
        const qint64 self = ::getpid();
        QVector<bool> result;
        result.reserve(clients.size());
        for (const Owner &owner : ownersOf(clients))
            result.append(owner.local && owner.pid == self);
        return result;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    x11::AtomTable m_atoms;
    QByteArray m_host;
    xcb_connection_t *m_resourceChecked = nullptr; // the connection m_hasResource was asked on
    bool m_hasResource = false;
};

LinuxForeignWindows &realBackend()
{
    static LinuxForeignWindows backend;
    return backend;
}

ForeignWindowBackend *g_backend = nullptr;

} // namespace

ForeignWindowBackend &foreignWindows()
{
    return g_backend ? *g_backend : realBackend();
}

void setForeignWindowBackend(ForeignWindowBackend *backend)
{
    g_backend = backend;
}

ProcessHandlePtr openWindowProcess(ForeignWindowId window, qint64 *pid)
{
    ForeignWindowBackend &backend = foreignWindows();
    const qint64 owner = backend.windowProcessId(window);
    if (pid)
        *pid = owner;
    if (owner <= 0)
        return nullptr;
    ProcessHandlePtr handle = backend.openProcess(owner);
    // The owner may have ended before the handle was opened and left its id
    // to another process; its windows then went with it.
    if (handle && backend.windowProcessId(window) != owner)
        return nullptr;
    return handle;
}

} // namespace platform
