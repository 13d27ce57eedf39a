// The registration host of in-process servers (the shell extension):
//   regsvr32 [/s] [/u] <library>
// loads the library and calls its DllRegisterServer, or with /u its
// DllUnregisterServer. /s keeps it silent; otherwise the outcome is
// printed. Exit code: 0 done, 1 bad arguments, 3 the library cannot be
// loaded, 4 it lacks the export, 5 the export failed.
#include "platform/comserver.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    bool silent = false;
    bool unregister = false;
    QString library;
    int libraries = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.compare(QLatin1String("/s"), Qt::CaseInsensitive) == 0) {
            silent = true;
        } else if (a.compare(QLatin1String("/u"), Qt::CaseInsensitive) == 0) {
            unregister = true;
        } else {
            library = a;
            ++libraries;
        }
    }
    if (libraries != 1) {
        if (!silent)
            std::fprintf(stderr, "usage: regsvr32 [/s] [/u] <library>\n");
        return 1;
    }
    QString detail;
    const qint32 hr = platform::callServerRegistration(library, unregister, &detail);
    int code = 0;
    if (hr == platform::kHResultModuleNotFound)
        code = 3;
    else if (hr == platform::kHResultProcNotFound)
        code = 4;
    else if (hr < 0)
        code = 5;
    if (!silent) {
        if (code == 0)
            std::printf("%s succeeded in %s\n", unregister ? "DllUnregisterServer" : "DllRegisterServer",
                        qUtf8Printable(library));
        else
            std::fprintf(stderr, "%s: 0x%08X %s\n", qUtf8Printable(library), quint32(hr), qUtf8Printable(detail));
    }
    return code;
}
