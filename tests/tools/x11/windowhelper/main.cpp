// Plays another program's window, such as a pop-up advertisement, for the
// window catcher's X11 tests, in a process of its own:
//
//   x11_window_helper <x> <y> <width> <height> <rrggbb> <title>
//
// It shows a window of that size and colour with the title (UTF-8), names
// itself as its owner the way toolkits do (_NET_WM_PID and
// WM_CLIENT_MACHINE), prints "ready <window id>" on its standard output and
// stays until its standard input closes or it is ended.

#include "platform/x11/xcbreply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto r =
        platform::x11::reply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void setText(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()), text.data());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <x> <y> <width> <height> <rrggbb> <title>\n", argv[0]);
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {uint32_t(std::strtoul(argv[5], nullptr, 16)), XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(std::atoi(argv[1])),
                      int16_t(std::atoi(argv[2])), uint16_t(std::atoi(argv[3])), uint16_t(std::atoi(argv[4])), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    setText(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), argv[6]);
    setText(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "x11_window_helper");
    setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("popup\0Popup\0", 12));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    setText(c, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
    const uint32_t pid = uint32_t(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Where a window manager runs: kept at the place asked, without a frame
    // of its own around it (USPosition and USSize, no decorations).
    uint32_t hints[18] = {};
    hints[0] = 1u | 2u;
    for (int i = 0; i < 4; ++i)
        hints[1 + i] = uint32_t(std::atoi(argv[1 + i]));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
    const uint32_t motif[5] = {2u, 0u, 0u, 0u, 0u};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_MOTIF_WM_HINTS"), atom(c, "_MOTIF_WM_HINTS"), 32, 5,
                        motif);
    xcb_map_window(c, w);
    platform::x11::roundTrip(c);
    // A window manager maps it once it has framed it.
    for (int i = 0; i < 500; ++i) {
        const auto a = platform::x11::reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
        if (!a || a->map_state == XCB_MAP_STATE_VIEWABLE)
            break;
        ::usleep(10000);
    }
    std::printf("ready %u\n", unsigned(w));
    std::fflush(stdout);

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents) {
            char buffer[64];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
        // The server paints the background itself; events only need reading.
        while (const platform::x11::XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {}
        if (xcb_connection_has_error(c))
            return 1;
    }
}
