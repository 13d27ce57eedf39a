#include "comserver.h"

#include "module.h"

#include <QFile>

namespace platform {

qint32 callServerRegistration(const QString &modulePath, bool unregister, QString *detail)
{
    LoadedModule module(QFile::encodeName(modulePath).toStdString());
    if (!module.isLoaded()) {
        if (detail)
            *detail = QString::fromStdString(module.errorString());
        return kHResultModuleNotFound;
    }
    using Export = qint32 (*)();
    const char *name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<Export>(module.symbol(name));
    // The library stays mapped once loaded: texts it handed to Qt (a
    // setting's key, say) may live on in Qt's caches and point into it.
    module.release();
    if (!fn) {
        if (detail)
            *detail = QStringLiteral("%1 has no %2").arg(modulePath, QString::fromLatin1(name));
        return kHResultProcNotFound;
    }
    return fn();
}

} // namespace platform
