// NorvoMenuHost: builds a folder's background menu the way a file manager
// does, with the menu handlers registered in the classes hive (or one given
// library), prints it and optionally runs one entry.
//
//   NorvoMenuHost [options] <folder>
//
//   --library <path>   use this handler library instead of the registered ones
//   --clsid <{...}>    its class (default: the suite's folder-menu handler)
//   --index <n>        position of the first inserted item (default 0)
//   --first <n>        first command id (default 1)
//   --flags <n>        QueryContextMenu flags (1 default only, 256 extended)
//   --no-popups        refuse the handlers' popup menus
//   --invoke <offset>  run the entry with this command offset of the handler
//   --wait-unload <ms> wait for the handler to allow unloading (default 3000)
//
// Prints the menu, one item a line, then "QueryContextMenu: <HRESULT>",
// "InvokeCommand: <HRESULT>" when asked and "DllCanUnloadNow: S_OK" or
// "S_FALSE". Exit codes as regsvr32's: 0, 1 usage, 3 not loaded, 4 no
// DllGetClassObject, 5 a call failed (also no handler registered).

#include "shellext/host/ContextMenuSession.h"
#include "shellext/host/RegisteredMenuHandlers.h"
#include "shellext/host/ShellExtensionLibrary.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

using namespace platform;

namespace {

const char kSuiteHandler[] = "{97D8132B-D360-47C9-94D3-FB1FF1E67856}";

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: NorvoMenuHost [--library <path>] [--clsid <{...}>] [--index <n>] [--first <n>]\n"
                 "                     [--flags <n>] [--no-popups] [--invoke <offset>] [--wait-unload <ms>]"
                 " <folder>\n");
    return kExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    QString library, clsid = QLatin1String(kSuiteHandler), folder;
    unsigned index = 0, first = 1, flags = 0;
    int invokeOffset = -1, waitUnloadMs = 3000;
    bool popups = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == QLatin1String("--library") && hasValue)
            library = QFile::decodeName(argv[++i]);
        else if (arg == QLatin1String("--clsid") && hasValue)
            clsid = QString::fromLatin1(argv[++i]);
        else if (arg == QLatin1String("--index") && hasValue)
            index = QString::fromLatin1(argv[++i]).toUInt(&ok);
        else if (arg == QLatin1String("--first") && hasValue)
            first = QString::fromLatin1(argv[++i]).toUInt(&ok);
        else if (arg == QLatin1String("--flags") && hasValue)
            flags = QString::fromLatin1(argv[++i]).toUInt(&ok, 0);
        else if (arg == QLatin1String("--invoke") && hasValue)
            invokeOffset = QString::fromLatin1(argv[++i]).toInt(&ok);
        else if (arg == QLatin1String("--wait-unload") && hasValue)
            waitUnloadMs = QString::fromLatin1(argv[++i]).toInt(&ok);
        else if (arg == QLatin1String("--no-popups"))
            popups = false;
        else if (!arg.startsWith(QLatin1String("--")) && folder.isEmpty())
            folder = arg;
        else
            ok = false;
        if (!ok)
            return usage();
    }
    if (folder.isEmpty() || invokeOffset > 0xFFFF)
        return usage();

    std::vector<RegisteredMenuHandler> handlers;
    if (!library.isEmpty())
        handlers.push_back({library, clsid});
    else
        handlers = registeredBackgroundMenuHandlers();
    if (handlers.empty()) {
        std::fprintf(stderr, "no folder-background menu handler is registered\n");
        return kExitCallFailed;
    }

    MenuModel menu;
    menu.setPopupCreationAllowed(popups);
    int exitCode = kExitSuccess;
    for (const RegisteredMenuHandler &handler : handlers) {
        CLSID id;
        if (!guidFromString(handler.clsid.toLatin1().constData(), &id)) {
            std::fprintf(stderr, "not a class id: %s\n", handler.clsid.toUtf8().constData());
            return kExitUsage;
        }
        ShellExtensionLibrary module(handler.library);
        if (const HostExitCode loaded = module.loadClassObjectServer(); loaded != kExitSuccess)
            return loaded;
        ContextMenuSession session;
        HRESULT hr = session.open(module.getClassObject(), id, QFile::encodeName(folder).toStdString());
        if (SUCCEEDED(hr))
            hr = session.query(&menu, index + unsigned(menu.count()), first, 0x7FFF, flags);
        print(QStringLiteral("QueryContextMenu: ") + hresultText(hr));
        if (FAILED(hr)) {
            exitCode = kExitCallFailed;
            continue;
        }
        if (invokeOffset >= 0) {
            hr = session.invoke(std::uint16_t(invokeOffset));
            print(QStringLiteral("InvokeCommand: ") + hresultText(hr));
            if (FAILED(hr))
                exitCode = kExitCallFailed;
        }
        session.close();
        const bool unloadable = module.waitUntilUnloadable(waitUnloadMs);
        print(QStringLiteral("DllCanUnloadNow: ")
              + (unloadable ? QStringLiteral("S_OK") : QStringLiteral("S_FALSE")));
    }
    std::fputs(menu.describe().c_str(), stdout);
    return exitCode;
}
