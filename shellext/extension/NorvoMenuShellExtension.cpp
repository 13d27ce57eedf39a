// The four exports of the folder-background menu extension. A host loads the
// library, asks DllGetClassObject for the class factory of the extension's
// one class and makes one CShellExtClass per menu through it.

#include "shellext/CClassFactory.h"
#include "shellext/CShellExtClass.h"
#include "shellext/ModuleLock.h"
#include "shellext/ShellExtRegistration.h"
#include "shellext/filemanagers/FileManagerHooks.h"

#include "platform/com/module.h"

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
    const QString path = QString::fromStdString(modulePathOf(reinterpret_cast<const void *>(&moduleAnchor)));
    const HRESULT hr = shellext::registerServer(path);
    // No file manager of this system loads the library itself: each gets
    // the same menu through its own extension format, which calls the
    // folder-menu command installed beside the library. A hook that cannot
    // be written is logged and the registration itself stands (the suite's
    // own menus read it); when not one of the installed file managers got
    // its hook, the call says so.
    if (SUCCEEDED(hr)
        && shellext::installFileManagerHooks(shellext::folderMenuCommandBeside(path))
               == shellext::HookInstall::Nothing)
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    return hr;
}

NORVO_EXPORT HRESULT DllUnregisterServer()
{
    shellext::removeFileManagerHooks();
    return shellext::unregisterServer();
}

// The suite's version, 3.07.009.
NORVO_EXPORT int NorvoMenuShellExtensionVersion()
{
    return 0x030709;
}
