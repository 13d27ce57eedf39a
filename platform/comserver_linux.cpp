#include "comserver.h"

#include <QFile>

#include <dlfcn.h>

namespace platform {

qint32 callServerRegistration(const QString &modulePath, bool unregister, QString *detail)
{
    // The library stays mapped once loaded: texts it handed to Qt (a
    // setting's key, say) may live on in Qt's caches and point into it.
    void *module = ::dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!module) {
        if (detail)
            *detail = QString::fromLocal8Bit(::dlerror());
        return kHResultModuleNotFound;
    }
    using Export = qint32 (*)();
    const char *name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<Export>(::dlsym(module, name));
    qint32 result = kHResultProcNotFound;
    if (fn) {
        result = fn();
    } else if (detail) {
        *detail = QStringLiteral("%1 has no %2").arg(modulePath, QString::fromLatin1(name));
    }
    ::dlclose(module);
    return result;
}

} // namespace platform
