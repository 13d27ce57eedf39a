/*
 * Connects the file manager's COM calls to the folder menu: Initialize stores the folder path,
 * QueryContextMenu has the entries inserted, and InvokeCommand passes the chosen offset on
 * together with the stored path. Initialize therefore has to run before a new partition is
 * invoked, since that entry fails with an empty path. The last Release deletes the object.
 */
#include "CShellExtClass.h"

#include "FolderMenu.h"
#include "ModuleLock.h"

using namespace platform;

namespace shellext {

CShellExtClass::CShellExtClass()
{
    lockModule();
}

CShellExtClass::~CShellExtClass()
{
    unlockModule();
}

HRESULT CShellExtClass::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    struct Entry
    {
        const IID *iid;
        IUnknown *pointer;
    };
    // IUnknown answers with the first entry, the primary interface.
    const Entry table[] = {
        {&IID_IContextMenu, static_cast<IContextMenu *>(this)},
        {&IID_IShellExtInit, static_cast<IShellExtInit *>(this)},
    };
    // COM tells objects apart by their IUnknown pointer, so this answer must be the same whichever
    // of the two interfaces is asked.
    IUnknown *found = iid == IID_IUnknown ? table[0].pointer : nullptr;
    for (const Entry &entry : table) {
        if (!found && *entry.iid == iid)
            found = entry.pointer;
    }
    if (!found) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    found->AddRef();
    *object = found;
    return S_OK;
}

ULONG CShellExtClass::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

ULONG CShellExtClass::Release()
{
    const ULONG count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CShellExtClass::Initialize(const ItemIdList *folder, IDataObject *, RegistryKeyHandle)
{
    m_folderPath = folder ? QString::fromStdString(folder->fileSystemPath()) : QString();
    return S_OK;
}

HRESULT CShellExtClass::QueryContextMenu(MenuModel *menu, unsigned index, unsigned firstCommand, unsigned,
                                         std::uint32_t flags)
{
    return insertFolderMenu(menu, index, firstCommand, flags, currentFolderMenuState());
}

HRESULT CShellExtClass::InvokeCommand(const CMINVOKECOMMANDINFO *info)
{
    // A verb is either a string pointer or, with a zero high word, a command offset in its low 16
    // bits. Only the offset form is taken, for example 3 for a new partition.
    if (!info || verbHighWord(info->verb) != 0)
        return E_INVALIDARG;
    return invokeFolderMenuCommand(unsigned(reinterpret_cast<std::uintptr_t>(info->verb) & 0xFFFFu), m_folderPath);
}

HRESULT CShellExtClass::GetCommandString(std::uintptr_t, std::uint32_t, std::uint32_t *, char *, unsigned)
{
    return E_NOTIMPL;
}

} // namespace shellext
