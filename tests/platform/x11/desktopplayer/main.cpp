// Plays the desktop window of a desktop environment for the X11 tests, as a
// program of its own on the test display:
//
//   x11_desktop_player <wm class> <mode>
//
// It creates a window of type _NET_WM_WINDOW_TYPE_DESKTOP with that WM_CLASS
// (a 640 x 480 window filled with one colour: the "wallpaper"), prints
// "ready <window id>" on its standard output and stays until its standard
// input closes or it is ended. Modes:
//   mapped    a mapped child of the root, as without a window manager (one
//             that runs frames it); "ready" comes once the window is on the
//             screen, or once it was shown and hidden again by someone;
//   unmapped  never mapped;
//   framed    mapped inside a frame (a mapped child of the root), as a
//             re-parenting window manager holds it; the window is not named
//             in _NET_CLIENT_LIST;
//   yielding  mapped (as above), but only when no window manager lists a
//             desktop window among its clients yet (_NET_CLIENT_LIST): otherwise it
//             prints "refused" and ends with 3 at once, as a desktop program
//             does that takes another's desktop window for a desktop already
//             managed (nemo-desktop);
//   reframed  framed, and then taken out of its frame and put into a new
//             one over and over, with _NET_CLIENT_LIST emptied while the
//             window moves and set again after it, the way a window manager
//             that restarts or re-manages the window does. Every round
//             prints "round <n>".

#include "platform/x11/xcbreply.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

xcb_connection_t *g_conn = nullptr;
xcb_window_t g_root = 0;

xcb_atom_t atom(const char *name)
{
    const auto r = platform::x11::reply(xcb_intern_atom_reply, g_conn,
                                        xcb_intern_atom(g_conn, 0, uint16_t(std::strlen(name)), name));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t createWindow(xcb_window_t parent, uint32_t pixel, bool overrideRedirect)
{
    const xcb_window_t w = xcb_generate_id(g_conn);
    const uint32_t values[] = {pixel, overrideRedirect ? 1u : 0u};
    xcb_create_window(g_conn, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 640, 480, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    return w;
}

void setClientList(xcb_window_t client)
{
    if (client)
        xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, g_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            1, &client);
    else
        xcb_delete_property(g_conn, g_root, atom("_NET_CLIENT_LIST"));
}

// Whether a window of the desktop type is among the window manager's clients.
bool managedDesktopExists()
{
    const auto list = platform::x11::reply(
        xcb_get_property_reply, g_conn,
        xcb_get_property(g_conn, 0, g_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096));
    if (!list || list->format != 32)
        return false;
    const auto *clients = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopAtom = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    for (int i = 0; i < count; ++i) {
        const auto type =
            platform::x11::reply(xcb_get_property_reply, g_conn,
                                 xcb_get_property(g_conn, 0, clients[i], typeAtom, XCB_ATOM_ATOM, 0, 16));
        if (!type || type->format != 32)
            continue;
        const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(type.get()));
        for (int j = 0; j < xcb_get_property_value_length(type.get()) / 4; ++j) {
            if (types[j] == desktopAtom)
                return true;
        }
    }
    return false;
}

// Waits until the window, just mapped, is on the screen: a window manager
// maps a managed window only once it has framed and stacked it. A window
// that someone hides again on the way (an organiser hiding the desktop's
// icons) counts too. The window's structure events must be selected.
bool waitUntilShown(xcb_window_t w)
{
    bool mapped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        while (const platform::x11::XcbReply<xcb_generic_event_t> e{xcb_poll_for_event(g_conn)}) {
            const auto *event = static_cast<const xcb_generic_event_t *>(e.get());
            const int type = event->response_type & 0x7F;
            if (type == XCB_MAP_NOTIFY)
                mapped = true;
            else if (type == XCB_UNMAP_NOTIFY && mapped)
                return true;
        }
        const auto a =
            platform::x11::reply(xcb_get_window_attributes_reply, g_conn, xcb_get_window_attributes(g_conn, w));
        if (!a)
            return false;
        if (a->map_state == XCB_MAP_STATE_VIEWABLE)
            return true;
        pollfd p = {xcb_get_file_descriptor(g_conn), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return false;
}

// True once standard input has closed (the test ended this player).
bool inputClosed(int waitMs)
{
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[64];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <wm class> mapped|unmapped|yielding|framed|reframed\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[2];
    g_conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_conn))
        return 1;
    g_root = xcb_setup_roots_iterator(xcb_get_setup(g_conn)).data->root;
    if (mode == "yielding" && managedDesktopExists()) {
        std::printf("refused\n");
        std::fflush(stdout);
        return 3;
    }

    const xcb_window_t desktop = createWindow(g_root, 0x3060A0, false);
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, desktop, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &type);
    const std::string cls = std::string(argv[1]) + '\0' + argv[1] + '\0';
    xcb_change_property(g_conn, XCB_PROP_MODE_REPLACE, desktop, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(cls.size()), cls.data());

    xcb_window_t frame = 0;
    if (mode == "framed" || mode == "reframed") {
        frame = createWindow(g_root, 0, true);
        xcb_reparent_window(g_conn, desktop, frame, 0, 0);
        xcb_map_window(g_conn, desktop);
        xcb_map_window(g_conn, frame);
    } else if (mode == "mapped" || mode == "yielding") {
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(g_conn, desktop, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(g_conn, desktop);
        if (!waitUntilShown(desktop)) {
            std::fprintf(stderr, "the desktop window did not come on the screen\n");
            return 1;
        }
    } else if (mode != "unmapped") {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    platform::x11::roundTrip(g_conn);
    std::printf("ready %u\n", unsigned(desktop));
    std::fflush(stdout);

    if (mode != "reframed") {
        while (!inputClosed(-1)) {}
        return 0;
    }
    for (unsigned round = 1;; ++round) {
        // Out of the old frame (through the root, as a window manager lets
        // go of a client) and into a new one; the client list names it again
        // only afterwards.
        setClientList(0);
        const xcb_window_t next = createWindow(g_root, 0, true);
        xcb_map_window(g_conn, next);
        xcb_reparent_window(g_conn, desktop, g_root, 0, 0);
        xcb_flush(g_conn);
        if (inputClosed(1))
            return 0;
        xcb_reparent_window(g_conn, desktop, next, 0, 0);
        xcb_map_window(g_conn, desktop);
        xcb_destroy_window(g_conn, frame);
        frame = next;
        xcb_flush(g_conn);
        if (inputClosed(1))
            return 0;
        setClientList(desktop);
        platform::x11::roundTrip(g_conn);
        std::printf("round %u\n", round);
        std::fflush(stdout);
        if (inputClosed(1))
            return 0;
    }
}
