#pragma once

// One folder-background menu as a file manager builds it with a handler
// library: the class factory from DllGetClassObject, one handler object,
// Initialize with the folder, QueryContextMenu into a menu, and then
// perhaps InvokeCommand. The object is released with the session.

#include "platform/com/contextmenu.h"

#include <string>

class ContextMenuSession
{
public:
    ContextMenuSession() = default;
    ~ContextMenuSession();
    ContextMenuSession(const ContextMenuSession &) = delete;
    ContextMenuSession &operator=(const ContextMenuSession &) = delete;

    // Makes the handler of `clsid` and initialises it for `folder` (a path
    // or a URL); the failing step's HRESULT otherwise.
    platform::HRESULT open(platform::DllGetClassObjectFunction getClassObject, const platform::CLSID &clsid,
                           const std::string &folder);
    // QueryContextMenu on the open handler.
    platform::HRESULT query(platform::MenuModel *menu, unsigned index, unsigned firstCommand, unsigned lastCommand,
                            std::uint32_t flags);
    // InvokeCommand with a command offset, in `directory` when given.
    platform::HRESULT invoke(std::uint16_t offset, const std::string &directory = std::string());
    // The canonical verb of a command offset (GCS_VERBA); empty for none.
    std::string verb(std::uint16_t offset) const;
    // Releases the handler.
    void close();

private:
    platform::IContextMenu *m_menu = nullptr;
};
