#include "ContextMenuSession.h"

using namespace platform;

ContextMenuSession::~ContextMenuSession()
{
    close();
}

HRESULT ContextMenuSession::open(DllGetClassObjectFunction getClassObject, const CLSID &clsid,
                                 const std::string &folder)
{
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

HRESULT ContextMenuSession::invoke(std::uint16_t offset)
{
    if (!m_menu)
        return E_POINTER;
    CMINVOKECOMMANDINFO info;
    info.verb = commandVerb(offset);
    return m_menu->InvokeCommand(&info);
}

void ContextMenuSession::close()
{
    if (m_menu)
        m_menu->Release();
    m_menu = nullptr;
}
