// The four exports of the folder-background menu extension. A host loads the
// library, asks DllGetClassObject for the class factory of the extension's
// one class and makes one CShellExtClass per menu through it.

#include "CClassFactory.h"
#include "CShellExtClass.h"
#include "ModuleLock.h"
#include "ShellExtRegistration.h"

#include "platform/module.h"

#include <new>

#define NORVO_EXPORT extern "C" __attribute__((visibility("default")))

using namespace platform;

namespace {

// An address inside this library, for finding its file.
void moduleAnchor() {}

} // namespace

NORVO_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != shellext::kNorvoMenuClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    shellext::CClassFactory *factory = new (std::nothrow) shellext::CClassFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

NORVO_EXPORT HRESULT DllCanUnloadNow()
{
    return shellext::moduleLockCount() > 0 ? S_FALSE : S_OK;
}

NORVO_EXPORT HRESULT DllRegisterServer()
{
    const std::string path = modulePathOf(reinterpret_cast<const void *>(&moduleAnchor));
    return shellext::registerServer(QString::fromStdString(path));
}

NORVO_EXPORT HRESULT DllUnregisterServer()
{
    return shellext::unregisterServer();
}

// The suite's version, 3.07.009.
NORVO_EXPORT int NorvoMenuShellExtensionVersion()
{
    return 0x030709;
}
