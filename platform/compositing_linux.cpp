#include "platform/compositing.h"
#include "platform/compositing_p.h"

#include "platform/x11/applicationdisplay.h"
#include "platform/x11/atomtable.h"
#include "platform/x11/xcbreply.h"

#include <QX11Info>

namespace platform {

namespace {
int g_override = -1;

// The number of the screen whose root window is `root`; -1 when none is.
int screenNumber(xcb_connection_t *connection, xcb_window_t root)
{
    int number = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++number) {
        if (it.data->root == root)
            return number;
    }
    return -1;
}
} // namespace

void setCompositingActiveOverride(int state)
{
    g_override = state < 0 ? -1 : (state != 0 ? 1 : 0);
}

bool compositingActive()
{
    if (g_override >= 0)
        return g_override != 0;
    const x11::ApplicationDisplay display = x11::applicationDisplay();
    if (!display)
        return true;
    const int screen = screenNumber(display.connection, display.root);
    // The atom table holds the selection of the first screen, the one every
    // usual display runs on; Qt tracks the others.
    if (screen != 0)
        return screen > 0 && QX11Info::isCompositingManagerRunning(screen);
    return x11::selectionHasOwner(display, x11::Atom::NetWmCmS0);
}

} // namespace platform
