#pragma once

// The folder-background menu handler: one object per menu that the file
// manager builds. It is told the folder (IShellExtInit::Initialize), adds
// the suite's entries (IContextMenu::QueryContextMenu) and runs the one the
// user chose (InvokeCommand). IContextMenu is its primary interface and
// IShellExtInit a second one of the same object; both share one reference
// count. Every live object holds a module lock.
//
// Each object is used on the thread that made it; only the counts are
// changed from elsewhere, atomically.

#include "platform/com/contextmenu.h"

#include <QString>

#include <atomic>

namespace shellext {

// {97D8132B-D360-47C9-94D3-FB1FF1E67856}, the extension's only class.
constexpr platform::CLSID kNorvoMenuClsid = {
    0x97D8132B, 0xD360, 0x47C9, {0x94, 0xD3, 0xFB, 0x1F, 0xF1, 0xE6, 0x78, 0x56}};

class CShellExtClass final : public platform::IContextMenu, public platform::IShellExtInit
{
public:
    CShellExtClass();

    // IUnknown, shared by both interfaces.
    platform::HRESULT QueryInterface(const platform::IID &iid, void **object) override;
    platform::ULONG AddRef() override;
    platform::ULONG Release() override;

    // IShellExtInit: keeps the folder's local path (empty when it has
    // none). Always S_OK.
    platform::HRESULT Initialize(const platform::ItemIdList *folder, platform::IDataObject *data,
                                 platform::RegistryKeyHandle classKey) override;

    // IContextMenu.
    platform::HRESULT QueryContextMenu(platform::MenuModel *menu, unsigned index, unsigned firstCommand,
                                       unsigned lastCommand, std::uint32_t flags) override;
    platform::HRESULT InvokeCommand(const platform::CMINVOKECOMMANDINFO *info) override;
    // No help texts and no verb names: E_NOTIMPL for every request.
    platform::HRESULT GetCommandString(std::uintptr_t command, std::uint32_t kind, std::uint32_t *reserved,
                                       char *buffer, unsigned bufferSize) override;

    QString folderPath() const { return m_folderPath; }

private:
    ~CShellExtClass();

    std::atomic<platform::ULONG> m_refCount{1};
    QString m_folderPath;
};

} // namespace shellext
