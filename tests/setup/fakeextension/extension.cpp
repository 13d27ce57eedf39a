// A shell-extension library for the setup programs' tests: its
// DllRegisterServer writes the extension's registration through the
// registry layer (the class key with the library's own path, and the
// folder-background handler), DllUnregisterServer removes both keys.
#include "platform/base/registry.h"

#include <QString>

#include <dlfcn.h>

namespace {

const char kClassKey[] = "Software\\Classes\\CLSID\\{97D8132B-D360-47C9-94D3-FB1FF1E67856}";
const char kHandlerKey[] = "Software\\Classes\\Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu";

QString ownPath()
{
    Dl_info info;
    if (::dladdr(reinterpret_cast<void *>(&ownPath), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return QString();
}

} // namespace

extern "C" __attribute__((visibility("default"))) qint32 DllRegisterServer()
{
    using platform::Registry;
    using platform::RegistryHive;
    const bool ok = Registry::setValue(RegistryHive::LocalMachine,
                                       QString::fromLatin1(kClassKey) + "\\InProcServer32", QString(), ownPath())
                    && Registry::setValue(RegistryHive::LocalMachine, QString::fromLatin1(kHandlerKey), QString(),
                                          QStringLiteral("{97D8132B-D360-47C9-94D3-FB1FF1E67856}"));
    return ok ? 0 : qint32(0x80004005u);
}

extern "C" __attribute__((visibility("default"))) qint32 DllUnregisterServer()
{
    using platform::Registry;
    using platform::RegistryHive;
    if (!Registry::keyExists(RegistryHive::LocalMachine, QString::fromLatin1(kHandlerKey)))
        return qint32(0x80070002u);
    Registry::removeKey(RegistryHive::LocalMachine, QString::fromLatin1(kHandlerKey));
    return Registry::removeKey(RegistryHive::LocalMachine, QString::fromLatin1(kClassKey)) ? 0
                                                                                           : qint32(0x80004005u);
}
