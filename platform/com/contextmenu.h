#pragma once

// The context-menu extension contract between a file manager and a handler
// library: IShellExtInit (told which folder the menu is for), IContextMenu
// (adds entries to a menu and runs the one chosen), the query flags and the
// invoke record. Built on com.h, free of Qt.

#include "com.h"
#include "itemidlist.h"
#include "menumodel.h"

#include <cstdint>

namespace platform {

class IDataObject; // the selection; folder-background menus get none
using RegistryKeyHandle = void *;

// {000214E8-0000-0000-C000-000000000046}
constexpr GUID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {000214E4-0000-0000-C000-000000000046}
constexpr GUID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// QueryContextMenu flags.
constexpr std::uint32_t CMF_NORMAL = 0x00000000;
constexpr std::uint32_t CMF_DEFAULTONLY = 0x00000001;   // only the default verb is wanted
constexpr std::uint32_t CMF_EXTENDEDVERBS = 0x00000100; // the menu opened with Shift held

// GetCommandString kinds.
constexpr std::uint32_t GCS_VERBA = 0x00000000;
constexpr std::uint32_t GCS_HELPTEXTA = 0x00000001;

// What InvokeCommand is asked to run. `verb` is either a command offset in
// its low word (high word 0, see commandVerb) or a verb text.
struct CMINVOKECOMMANDINFO
{
    std::uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
    std::uint32_t fMask = 0;
    void *hwnd = nullptr;
    const char *verb = nullptr;
    const char *parameters = nullptr;
    const char *directory = nullptr;
    int show = 1; // SW_SHOWNORMAL
};

// The verb member for a command offset.
inline const char *commandVerb(std::uint16_t offset)
{
    return reinterpret_cast<const char *>(static_cast<std::uintptr_t>(offset));
}
// The high word of a verb member: not 0 when it points at a text.
inline std::uintptr_t verbHighWord(const char *verb)
{
    return reinterpret_cast<std::uintptr_t>(verb) >> 16;
}

class IShellExtInit : public IUnknown
{
public:
    // `folder`: the folder whose background was clicked (the handler keeps
    // a copy; null when there is none); `data` and `classKey` are for item
    // menus and are null here.
    virtual HRESULT Initialize(const ItemIdList *folder, IDataObject *data, RegistryKeyHandle classKey) = 0;

protected:
    ~IShellExtInit() = default;
};

class IContextMenu : public IUnknown
{
public:
    // Inserts the handler's entries into `menu` from position `index`, with
    // command ids from `firstCommand` on; returns a success HRESULT whose
    // code is one more than the highest command offset used.
    virtual HRESULT QueryContextMenu(MenuModel *menu, unsigned index, unsigned firstCommand, unsigned lastCommand,
                                     std::uint32_t flags) = 0;
    virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO *info) = 0;
    virtual HRESULT GetCommandString(std::uintptr_t command, std::uint32_t kind, std::uint32_t *reserved,
                                     char *buffer, unsigned bufferSize) = 0;

protected:
    ~IContextMenu() = default;
};

} // namespace platform
