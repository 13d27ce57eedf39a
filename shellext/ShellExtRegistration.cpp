/*
 * Writes and deletes the extension's registry keys, all in one hive. The key functions build on
 * each other, from clsidText() through clsidKey() to inProcServerKey(), so registering and
 * unregistering address the same keys. setString() and deleteTree() turn the registry's success
 * flags into HRESULTs, which the two public calls pass on.
 */
#include "ShellExtRegistration.h"

#include "CShellExtClass.h"

#include "platform/base/registry.h"

using namespace platform;

namespace shellext {

namespace {

constexpr RegistryHive kHive = RegistryHive::ClassesRoot;

// A hive that cannot be written is what the system reports as access denied.
HRESULT setString(const QString &key, const QString &name, const QString &data)
{
    return Registry::setValue(kHive, key, name, data) ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

HRESULT deleteTree(const QString &key)
{
    // Checked first so that a missing key is told apart from one that cannot be deleted.
    if (!Registry::keyExists(kHive, key))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return Registry::removeKey(kHive, key) ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
}

} // namespace

QString clsidText()
{
    char text[kGuidTextLength + 1];
    guidToString(kNorvoMenuClsid, text);
    return QString::fromLatin1(text);
}

QString clsidKey()
{
    return QStringLiteral("CLSID\\") + clsidText();
}

QString inProcServerKey()
{
    return clsidKey() + QStringLiteral("\\InProcServer32");
}

QString menuHandlerKey()
{
    return QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers\\NorvoMenu");
}

HRESULT registerServer(const QString &modulePath)
{
    if (modulePath.isEmpty())
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    HRESULT hr = setString(clsidKey(), QString(), QLatin1String(kServerName));
    if (FAILED(hr))
        return hr;
    hr = setString(inProcServerKey(), QString(), modulePath);
    if (SUCCEEDED(hr))
        hr = setString(inProcServerKey(), QStringLiteral("ThreadingModel"), QLatin1String(kThreadingModel));
    if (FAILED(hr))
        return hr;
    // The handler key comes last: if an earlier write fails, no menu handler refers to a
    // half-written class.
    return setString(menuHandlerKey(), QString(), clsidText());
}

HRESULT unregisterServer()
{
    // The reverse order of registering, so the handler never outlives the class it names.
    const HRESULT hr = deleteTree(menuHandlerKey());
    if (FAILED(hr))
        return hr;
    return deleteTree(clsidKey());
}

} // namespace shellext
