/*
 * Creates the extension's menu objects for COM callers. The factory lives by its own atomic
 * reference count and holds a module lock from constructor to destructor.
 */
#include "CClassFactory.h"

#include "CShellExtClass.h"
#include "ModuleLock.h"

#include <new>

using namespace platform;

namespace shellext {

CClassFactory::CClassFactory()
{
    lockModule();
}

CClassFactory::~CClassFactory()
{
    unlockModule();
}

HRESULT CClassFactory::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IClassFactory || iid == IID_IUnknown) {
        *object = static_cast<IClassFactory *>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

ULONG CClassFactory::Release()
{
    // fetch_sub gives the old value, so the last release sees 1 and computes 0. The result is kept
    // in a local because the member is gone after the delete.
    const ULONG count = m_refCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

HRESULT CClassFactory::CreateInstance(IUnknown *outer, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    CShellExtClass *extension = new (std::nothrow) CShellExtClass;
    if (!extension)
        return E_OUTOFMEMORY;
    // The new object's own reference goes once the caller holds one (or
    // with the object itself when the interface is not supported).
    const HRESULT hr = extension->QueryInterface(iid, object);
    // On success the count goes from 1 to 2 in QueryInterface and back to 1 here; on failure it
    // drops from 1 to 0, which deletes the object.
    extension->Release();
    return hr;
}

HRESULT CClassFactory::LockServer(bool lock)
{
    if (lock)
        lockModule();
    else
        unlockModule();
    return S_OK;
}

} // namespace shellext
