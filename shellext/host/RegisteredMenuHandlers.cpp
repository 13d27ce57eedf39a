/*
 * Builds the list anew at each call by joining two registry lookups, from handler name to class id
 * and from class id to library.
 */
#include "RegisteredMenuHandlers.h"

#include "platform/base/registry.h"

#include <QStringList>

using namespace platform;

std::vector<RegisteredMenuHandler> registeredBackgroundMenuHandlers()
{
    static const QString kHandlersKey = QStringLiteral("Directory\\Background\\shellex\\ContextMenuHandlers");
    std::vector<RegisteredMenuHandler> handlers;
    QStringList names = Registry::subKeys(RegistryHive::ClassesRoot, kHandlersKey);
    // Callers run the handlers in this order, so it also decides the order of their menu entries.
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : names) {
        const QString clsid =
            Registry::stringValue(RegistryHive::ClassesRoot, kHandlersKey + QLatin1Char('\\') + name, QString());
        const QString library = Registry::stringValue(
            RegistryHive::ClassesRoot, QStringLiteral("CLSID\\%1\\InProcServer32").arg(clsid), QString());
        // A handler lacking its class id or library is left out silently.
        if (!clsid.isEmpty() && !library.isEmpty())
            handlers.push_back({library, clsid});
    }
    return handlers;
}
