// regsvr32: registers or unregisters an in-process server library by calling
// its DllRegisterServer or DllUnregisterServer.
//
//   regsvr32 [/s] [/u] <library>
//
//   /u   unregister instead of register
//   /s   silent: print nothing
//
// Options may also be written "-s" and "-u", in either case, before or after
// the path. Exit codes: 0 done, 1 bad arguments, 3 the library could not be
// loaded, 4 it lacks the function, 5 the function failed (its HRESULT is
// printed unless silent).

#include "shellext/host/ShellExtensionLibrary.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

void report(bool silent, FILE *stream, const QString &text)
{
    if (!silent)
        std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    bool silent = false;
    bool unregister = false;
    QString path;
    bool extraPath = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        const QString lower = arg.toLower();
        if (lower == QLatin1String("/s") || lower == QLatin1String("-s"))
            silent = true;
        else if (lower == QLatin1String("/u") || lower == QLatin1String("-u"))
            unregister = true;
        else if (path.isEmpty() && !arg.isEmpty())
            path = arg;
        else
            extraPath = true;
    }
    if (path.isEmpty() || extraPath) {
        report(silent, stderr, QStringLiteral("usage: regsvr32 [/s] [/u] <library>"));
        return kExitUsage;
    }

    ShellExtensionLibrary library(path);
    if (!library.load()) {
        report(silent, stderr,
               QStringLiteral("The module \"%1\" failed to load: %2").arg(path, library.errorString()));
        return kExitLoadFailed;
    }
    const char *function = unregister ? platform::kDllUnregisterServerName : platform::kDllRegisterServerName;
    const platform::DllRegisterServerFunction call =
        unregister ? library.unregisterServer() : library.registerServer();
    if (!call) {
        report(silent, stderr,
               QStringLiteral("The module \"%1\" was loaded but the entry-point %2 was not found.")
                   .arg(path, QLatin1String(function)));
        return kExitMissingExport;
    }
    const platform::HRESULT hr = call();
    if (platform::FAILED(hr)) {
        report(silent, stderr,
               QStringLiteral("The module \"%1\" was loaded but the call to %2 failed with error code %3.")
                   .arg(path, QLatin1String(function), hresultText(hr)));
        return kExitCallFailed;
    }
    report(silent, stdout, QStringLiteral("%1 in %2 succeeded.").arg(QLatin1String(function), path));
    return kExitSuccess;
}
