/*
 * Takes a snapshot of the root's children and of the desktop windows among and below them that are
 * not this program's own. scan() gathers candidates, keeps those typed as desktop, sorts out its
 * own, searches inside frames when none is left, and then orders the finds by the stacking of the
 * root's children. m_known carries the finds into the next scan. The property checks send the
 * requests for all windows before collecting answers, which saves a round trip for each window.
 * The connection is borrowed, so it must be open before a scan and outlive this object.
 */
#include "x11desktopscan_p.h"

#include "x11/properties.h"

#include <unistd.h>

namespace platform {

namespace {

// How many windows the search inside frames looks at, at most.
constexpr int kInsideBudget = 4096;

void appendOnce(QVector<xcb_window_t> &list, QSet<xcb_window_t> &seen, xcb_window_t w)
{
    if (w != XCB_WINDOW_NONE && !seen.contains(w)) {
        seen.insert(w);
        list.append(w);
    }
}

} // namespace

X11DesktopScan::X11DesktopScan(x11::Connection &connection)
    : m_conn(connection)
    , m_pid(uint32_t(::getpid()))
{
    // The zeroed buffer and the size one short of it keep the name terminated even when it is cut.
    // Without a host name, only windows that name no machine can match by process id.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        m_host = QByteArray(host);
}

QVector<bool> X11DesktopScan::desktopTyped(const QVector<xcb_window_t> &windows)
{
    xcb_connection_t *c = m_conn.get();
    const xcb_atom_t typeAtom = m_conn.atom(x11::Atom::NetWmWindowType);
    const xcb_atom_t desktopAtom = m_conn.atom(x11::Atom::NetWmWindowTypeDesktop);
    QVector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies.append(x11::requestProperty(c, w, typeAtom, XCB_ATOM_ATOM, 32));
    QVector<bool> result(windows.size(), false);
    // A window destroyed in the meantime gives a null reply and counts as not typed. The property
    // can list several types, and desktop may stand anywhere among them.
    for (int i = 0; i < cookies.size(); ++i)
        result[i] = x11::values32(x11::propertyReply(c, cookies.at(i)).get()).contains(desktopAtom);
    return result;
}

QVector<bool> X11DesktopScan::ownWindows(const QVector<xcb_window_t> &windows)
{
    xcb_connection_t *c = m_conn.get();
    struct Cookies
    {
        xcb_get_property_cookie_t host, pid, machine;
    };
    QVector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        cookies.append(
            {x11::requestProperty(c, w, m_conn.atom(x11::Atom::NorvoDesktopHost), XCB_GET_PROPERTY_TYPE_ANY, 1),
             x11::requestProperty(c, w, m_conn.atom(x11::Atom::NetWmPid), XCB_ATOM_CARDINAL, 1),
             x11::requestProperty(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64)});
    }
    QVector<bool> result(windows.size(), false);
    for (int i = 0; i < cookies.size(); ++i) {
        const auto host = x11::propertyReply(c, cookies.at(i).host);
        const QVector<uint32_t> pid = x11::values32(x11::propertyReply(c, cookies.at(i).pid).get());
        const QByteArray machine = x11::values8(x11::propertyReply(c, cookies.at(i).machine).get());
        // A missing property is answered with type None, so any other type proves that the mark is
        // there, whatever its value.
        const bool hostMark = host && host->type != XCB_ATOM_NONE;
        // A process id means something only on its own machine: the same number from a client on
        // another host is not this process. A window that names no machine is taken as local.
        const bool thisProcess =
            pid.size() == 1 && pid.first() == m_pid && (machine.isEmpty() || machine == m_host);
        result[i] = hostMark || thisProcess;
    }
    return result;
}

QVector<xcb_window_t> X11DesktopScan::desktopsInside(const QVector<xcb_window_t> &tops)
{
    xcb_connection_t *c = m_conn.get();
    QVector<xcb_window_t> found;
    QVector<xcb_window_t> level = tops;
    // One budget covers both levels; children beyond it are left out.
    int budget = kInsideBudget;
    // A frame holds its client directly or one level further in.
    for (int depth = 0; depth < 2 && !level.isEmpty() && budget > 0; ++depth) {
        QVector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(level.size());
        for (xcb_window_t w : qAsConst(level))
            cookies.append(xcb_query_tree(c, w));
        QVector<xcb_window_t> inside;
        // Runs on when the budget is spent, so that no reply is left uncollected.
        for (const xcb_query_tree_cookie_t &cookie : qAsConst(cookies)) {
            const auto tree = x11::reply(xcb_query_tree_reply, c, cookie);
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            const int n = xcb_query_tree_children_length(tree.get());
            for (int i = 0; i < n && budget > 0; ++i, --budget)
                inside.append(children[i]);
        }
        const QVector<bool> typed = desktopTyped(inside);
        level.clear();
        for (int i = 0; i < inside.size(); ++i) {
            if (typed.at(i))
                found.append(inside.at(i));
            else
                level.append(inside.at(i));
        }
        // Windows further in are not visited once a level has a find.
        if (!found.isEmpty())
            break;
    }
    return found;
}

xcb_window_t X11DesktopScan::topLevelOf(xcb_window_t window)
{
    xcb_connection_t *c = m_conn.get();
    // Frames of re-parenting window managers nest a few levels at most.
    for (int depth = 0; depth < 8; ++depth) {
        const auto r = x11::reply(xcb_query_tree_reply, c, xcb_query_tree(c, window));
        // For a client in a frame, the first query gives the frame and the second gives the root,
        // so the frame is returned. A failed query ends the climb at the window reached so far.
        if (!r || r->parent == m_conn.root() || r->parent == XCB_WINDOW_NONE)
            return window;
        window = r->parent;
    }
    return window;
}

X11DesktopSnapshot X11DesktopScan::scan()
{
    X11DesktopSnapshot s;
    xcb_connection_t *c = m_conn.get();
    const xcb_window_t root = m_conn.root();
    const auto tree = x11::reply(xcb_query_tree_reply, c, xcb_query_tree(c, root));
    if (!tree)
        return s;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The server lists children from bottom to top, and the order of the desktops at the end rests
    // on that.
    s.stack.reserve(count);
    for (int i = 0; i < count; ++i)
        s.stack.append(children[i]);
    // Without these atoms no window can be recognised as a desktop, but the caller still gets the
    // stack.
    if (m_conn.atom(x11::Atom::NetWmWindowType) == XCB_ATOM_NONE
        || m_conn.atom(x11::Atom::NetWmWindowTypeDesktop) == XCB_ATOM_NONE)
        return s;

    // The root's children (unmapped ones included: a hidden desktop window
    // leaves the window manager's lists), the managed clients, and every
    // desktop window found before, wherever it is now.
    QVector<xcb_window_t> candidates;
    QSet<xcb_window_t> seen;
    for (xcb_window_t w : qAsConst(s.stack))
        appendOnce(candidates, seen, w);
    for (x11::Atom list : {x11::Atom::NetClientList, x11::Atom::NetClientListStacking}) {
        // A root without the list adds nothing, and entries after the first 4096 are cut off.
        for (uint32_t w : x11::readProperty32(c, root, m_conn.atom(list), XCB_ATOM_WINDOW, 4096))
            appendOnce(candidates, seen, w);
    }
    for (xcb_window_t w : qAsConst(m_known))
        appendOnce(candidates, seen, w);

    QVector<xcb_window_t> desktops;
    const QVector<bool> typed = desktopTyped(candidates);
    for (int i = 0; i < candidates.size(); ++i) {
        if (typed.at(i))
            desktops.append(candidates.at(i));
    }
    QVector<bool> own = ownWindows(desktops);
    // Also holds when no desktop window was found at all, since an empty list contains no false.
    if (!own.contains(false)) {
        // None of the environment's: look inside the frames, where a
        // desktop window being reframed sits before the lists name it.
        QVector<xcb_window_t> frames;
        const QSet<xcb_window_t> desktopSet(desktops.cbegin(), desktops.cend());
        for (xcb_window_t w : qAsConst(s.stack)) {
            if (!desktopSet.contains(w))
                frames.append(w);
        }
        QVector<xcb_window_t> inside;
        for (xcb_window_t w : desktopsInside(frames)) {
            // The search can meet windows that the client lists already gave.
            if (!desktopSet.contains(w))
                inside.append(w);
        }
        desktops += inside;
        // Must grow in step with desktops, as the loop below uses one index for both.
        own += ownWindows(inside);
    }

    // Cleared only now, after the old finds have served as candidates; those that are gone or no
    // longer typed as desktop drop out.
    m_known.clear();
    QHash<xcb_window_t, xcb_window_t> desktopAt; // child of the root -> desktop window
    QVector<xcb_window_t> unstacked;             // reparented since the root was read
    const QSet<xcb_window_t> rootChildren(s.stack.cbegin(), s.stack.cend());
    for (int i = 0; i < desktops.size(); ++i) {
        if (own.at(i))
            continue;
        const xcb_window_t w = desktops.at(i);
        m_known.insert(w);
        const xcb_window_t top = rootChildren.contains(w) ? w : topLevelOf(w);
        // The first find under a child of the root wins. Another one there is left out of the
        // snapshot but stays in m_known for the next scan.
        if (desktopAt.contains(top))
            continue;
        desktopAt.insert(top, w);
        if (top != w)
            s.clientOfFrame.insert(top, w);
        if (!rootChildren.contains(top))
            unstacked.append(w);
    }
    // Bottom first; a window whose place in the stack is not known yet goes
    // to the bottom, where desktop windows live.
    s.desktops = unstacked;
    // With the stack 10, 20, 30, where 20 is the frame of desktop window 21 and 30 is a desktop
    // window itself, this appends 21 and then 30.
    for (xcb_window_t top : qAsConst(s.stack)) {
        const auto it = desktopAt.constFind(top);
        if (it != desktopAt.constEnd())
            s.desktops.append(it.value());
    }
    return s;
}

} // namespace platform
