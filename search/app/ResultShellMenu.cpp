/*
 * Sends a menu request to the installed handler, or to the system menu host when there is none.
 */
#include "search/app/ResultShellMenu.h"

#include "desktop/contextmenu/SysContextMenu.h"

namespace searchapp {

namespace {

ShellMenuHandler &handler()
{
    // A local static is built on first use, so initialisation order does not matter.
    static ShellMenuHandler instance;
    return instance;
}

int hostMenu(const ShellMenuRequest &request, QString *verbOut)
{
    return SysContextMenu::exec(request.paths, request.owner.data(), request.physicalPos, request.flags, {},
                                request.openPath, verbOut, request.timeoutMs);
}

} // namespace

void setShellMenuHandler(ShellMenuHandler newHandler)
{
    handler() = std::move(newHandler);
}

int execShellMenu(const ShellMenuRequest &request, QString *verbOut)
{
    // Cleared first, so no verb of an earlier call survives a failure.
    if (verbOut)
        verbOut->clear();
    if (handler())
        return handler()(request, verbOut);
    return hostMenu(request, verbOut);
}

} // namespace searchapp
