/*
 * Holds the installed main window for cardMainWindow(); a window being destroyed clears the
 * pointer only if it is still the installed one.
 */
#include "cards/CardMainWindow.h"

namespace {
CardMainWindow *g_window = nullptr;
}

CardMainWindow::~CardMainWindow()
{
    if (g_window == this)
        g_window = nullptr;
}

CardMainWindow *cardMainWindow()
{
    return g_window;
}

void setCardMainWindow(CardMainWindow *window)
{
    g_window = window;
}
