/*
 * Drives one handler through its COM calls: open obtains the object and leaves its IContextMenu in
 * m_menu, which query, invoke and verb then use. m_menu holds one reference, and null means that
 * nothing is open.
 */
#include "ContextMenuSession.h"

using namespace platform;

ContextMenuSession::~ContextMenuSession()
{
    close();
}

HRESULT ContextMenuSession::open(DllGetClassObjectFunction getClassObject, const CLSID &clsid,
                                 const std::string &folder)
{
    // Reopening drops the previous handler first, otherwise its reference would be overwritten and
    // leak.
    close();
    if (!getClassObject)
        return E_POINTER;
    IClassFactory *factory = nullptr;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory));
    if (FAILED(hr))
        return hr;
    IShellExtInit *init = nullptr;
    hr = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init));
    factory->Release();
    if (FAILED(hr))
        return hr;
    ItemIdList *list = ItemIdList::create(folder);
    hr = init->Initialize(list, nullptr, nullptr);
    ItemIdList::free(list);
    // QueryInterface adds a reference of its own, so the object survives the release of init
    // below; after a failed Initialize that release gives up the session's last one.
    if (SUCCEEDED(hr))
        hr = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&m_menu));
    init->Release();
    return hr;
}

HRESULT ContextMenuSession::query(MenuModel *menu, unsigned index, unsigned firstCommand, unsigned lastCommand,
                                  std::uint32_t flags)
{
    return m_menu ? m_menu->QueryContextMenu(menu, index, firstCommand, lastCommand, flags) : E_POINTER;
}

HRESULT ContextMenuSession::invoke(std::uint16_t offset, const std::string &directory)
{
    if (!m_menu)
        return E_POINTER;
    CMINVOKECOMMANDINFO info;
    info.verb = commandVerb(offset);
    // The info only borrows the caller's string, which stays valid for the length of the call.
    if (!directory.empty())
        info.directory = directory.c_str();
    return m_menu->InvokeCommand(&info);
}

std::string ContextMenuSession::verb(std::uint16_t offset) const
{
    if (!m_menu)
        return std::string();
    char buffer[128] = {};
    if (FAILED(m_menu->GetCommandString(offset, GCS_VERBA, nullptr, buffer, sizeof buffer)))
        return std::string();
    // Ends the text even when a handler filled all 128 bytes.
    buffer[sizeof buffer - 1] = '\0';
    return std::string(buffer);
}

void ContextMenuSession::close()
{
    if (m_menu)
        m_menu->Release();
    // Null makes a repeated close harmless, as when the destructor follows an explicit one.
    m_menu = nullptr;
}
