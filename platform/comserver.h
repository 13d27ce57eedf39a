#pragma once

// In-process servers (the shell extension): a shared library with the
// exports "DllRegisterServer" and "DllUnregisterServer" (no arguments, an
// HRESULT as a signed 32-bit integer), loaded and asked to register or
// unregister itself. On Linux the library is loaded with dlopen; the
// registration it writes goes through the registry layer (registry.h).

#include <QString>

namespace platform {

constexpr qint32 kHResultOk = 0;
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND): the library cannot be loaded.
constexpr qint32 kHResultModuleNotFound = qint32(0x8007007Eu);
// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND): it lacks the export.
constexpr qint32 kHResultProcNotFound = qint32(0x8007007Fu);

// Loads `modulePath` (it stays loaded) and calls its registration export; the export's
// result, or one of the two codes above. *detail (when given) says what
// went wrong.
qint32 callServerRegistration(const QString &modulePath, bool unregister, QString *detail = nullptr);

} // namespace platform
