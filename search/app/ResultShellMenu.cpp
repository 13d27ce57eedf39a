#include "search/app/ResultShellMenu.h"

#include "desktop/contextmenu/SysContextMenu.h"

namespace searchapp {

namespace {

ShellMenuHandler &handler()
{
    static ShellMenuHandler instance;
    return instance;
}

// The host has no item menu to offer: nothing is shown, and the view falls
// back to its own menu.
int hostMenu(const ShellMenuRequest &, QString *verbOut)
{
    if (verbOut)
        verbOut->clear();
    return -2;
}

} // namespace

void setShellMenuHandler(ShellMenuHandler newHandler)
{
    handler() = std::move(newHandler);
}

int execShellMenu(const ShellMenuRequest &request, QString *verbOut)
{
    if (verbOut)
        verbOut->clear();
    if (handler())
        return handler()(request, verbOut);
    return hostMenu(request, verbOut);
}

} // namespace searchapp
