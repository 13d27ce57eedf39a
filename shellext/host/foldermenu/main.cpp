// NorvoFolderMenu: the folder-background menu for the file managers' own
// extension formats. It builds the menu of a folder with the registered
// folder-background menu handlers, as a file manager hosting them would,
// and runs an entry through its handler (so the entry reaches the running
// program over its single-instance channel, or starts it).
//
//   NorvoFolderMenu --list <folder>
//       prints the menu as JSON: an array of {"text", "clsid", "command"}
//       for commands and {"text", "items": [...]} for popups; separators
//       are left out (the formats have none)
//   NorvoFolderMenu [--clsid <{...}>] --shows <offset> [<folder>]
//       prints "true" (exit 0) when the handler's menu holds the command
//       now, else "false" (exit 1); the folder defaults to the home folder
//   NorvoFolderMenu [--clsid <{...}>] --invoke <offset> <folder>
//       runs the command of the handler (default: the suite's handler)
//
// The folder is an absolute path of an existing folder or a file: URI of
// one. Exit codes as regsvr32's: 0, 1 usage (also a bad folder), 3 a
// library could not be loaded, 4 it lacks DllGetClassObject, 5 a call
// failed or the handler is not registered.

#include "shellext/host/ContextMenuSession.h"
#include "shellext/host/RegisteredMenuHandlers.h"
#include "shellext/host/ShellExtensionLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <cstdio>

using namespace platform;

namespace {

const char kSuiteHandler[] = "{97D8132B-D360-47C9-94D3-FB1FF1E67856}";

int usage()
{
    std::fprintf(stderr, "usage: NorvoFolderMenu --list <folder>\n"
                         "       NorvoFolderMenu [--clsid <{...}>] --shows <offset> [<folder>]\n"
                         "       NorvoFolderMenu [--clsid <{...}>] --invoke <offset> <folder>\n");
    return kExitUsage;
}

// The folder as a clean absolute path; empty when it is none.
QString folderPath(const QString &argument)
{
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (!url.isLocalFile())
            return QString();
        path = url.toLocalFile();
    }
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return QString();
    return QDir::cleanPath(path);
}

QJsonArray menuJson(const MenuModel &menu, const QString &clsid)
{
    QJsonArray items;
    for (std::size_t i = 0; i < menu.count(); ++i) {
        const MenuModel::Item &item = menu.item(i);
        const QString text = QString::fromStdString(item.text);
        if (item.kind == MenuModel::Kind::Popup && item.popup) {
            const QJsonArray children = menuJson(*item.popup, clsid);
            if (!children.isEmpty())
                items.append(QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("items"), children}});
        } else if (item.kind == MenuModel::Kind::Command && item.enabled) {
            items.append(QJsonObject{{QStringLiteral("text"), text},
                                     {QStringLiteral("clsid"), clsid},
                                     {QStringLiteral("command"), int(item.commandId)}});
        }
    }
    return items;
}

bool holdsCommand(const MenuModel &menu, unsigned id)
{
    for (std::size_t i = 0; i < menu.count(); ++i) {
        const MenuModel::Item &item = menu.item(i);
        if (item.kind == MenuModel::Kind::Command && item.commandId == id && item.enabled)
            return true;
        if (item.kind == MenuModel::Kind::Popup && item.popup && holdsCommand(*item.popup, id))
            return true;
    }
    return false;
}

// One handler's part of the menu, its command ids being its offsets. With
// `offset` >= 0 the entry is then run. The exit code.
int runHandler(const RegisteredMenuHandler &handler, const QString &folder, MenuModel *menu, int offset)
{
    CLSID id;
    if (!guidFromString(handler.clsid.toLatin1().constData(), &id))
        return kExitCallFailed;
    ShellExtensionLibrary module(handler.library);
    if (const HostExitCode loaded = module.loadClassObjectServer(); loaded != kExitSuccess)
        return loaded;
    int exitCode = kExitSuccess;
    {
        ContextMenuSession session;
        HRESULT hr = session.open(module.getClassObject(), id, QFile::encodeName(folder).toStdString());
        if (SUCCEEDED(hr))
            hr = session.query(menu, 0, 0, 0x7FFF, 0);
        if (SUCCEEDED(hr) && offset >= 0)
            hr = session.invoke(std::uint16_t(offset));
        if (FAILED(hr)) {
            std::fprintf(stderr, "%s: %s\n", handler.clsid.toUtf8().constData(),
                         hresultText(hr).toUtf8().constData());
            exitCode = kExitCallFailed;
        }
    }
    module.waitUntilUnloadable(3000);
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    enum class Mode { None, List, Shows, Invoke } mode = Mode::None;
    QString clsid = QLatin1String(kSuiteHandler), folderArgument;
    int offset = -1;
    bool folderGiven = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (arg == QLatin1String("--list") && mode == Mode::None) {
            mode = Mode::List;
        } else if ((arg == QLatin1String("--shows") || arg == QLatin1String("--invoke")) && hasValue
                   && mode == Mode::None) {
            mode = arg == QLatin1String("--shows") ? Mode::Shows : Mode::Invoke;
            offset = QString::fromLatin1(argv[++i]).toInt(&ok);
            ok = ok && offset >= 0 && offset <= 0xFFFF;
        } else if (arg == QLatin1String("--clsid") && hasValue) {
            clsid = QString::fromLatin1(argv[++i]);
        } else if (!folderGiven && !arg.startsWith(QLatin1String("--"))) {
            folderArgument = arg;
            folderGiven = true;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    if (mode == Mode::None || (mode != Mode::Shows && !folderGiven))
        return usage();
    const QString folder = folderGiven ? folderPath(folderArgument) : QDir::homePath();
    if (folder.isEmpty()) {
        std::fprintf(stderr, "not a folder: %s\n", folderArgument.toUtf8().constData());
        return kExitUsage;
    }

    const std::vector<RegisteredMenuHandler> handlers = registeredBackgroundMenuHandlers();
    if (mode == Mode::List) {
        QJsonArray items;
        int exitCode = kExitSuccess;
        for (const RegisteredMenuHandler &handler : handlers) {
            MenuModel menu;
            const int code = runHandler(handler, folder, &menu, -1);
            if (code != kExitSuccess)
                exitCode = code;
            for (const QJsonValue &item : menuJson(menu, handler.clsid))
                items.append(item);
        }
        std::fputs(QJsonDocument(items).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        return exitCode;
    }

    for (const RegisteredMenuHandler &handler : handlers) {
        if (handler.clsid.compare(clsid, Qt::CaseInsensitive) != 0)
            continue;
        MenuModel menu;
        if (mode == Mode::Invoke)
            return runHandler(handler, folder, &menu, offset);
        const int code = runHandler(handler, folder, &menu, -1);
        const bool shows = code == kExitSuccess && holdsCommand(menu, unsigned(offset));
        std::puts(shows ? "true" : "false");
        return shows ? kExitSuccess : kExitCallFailed;
    }
    std::fprintf(stderr, "the handler %s is not registered\n", clsid.toUtf8().constData());
    if (mode == Mode::Shows)
        std::puts("false");
    return kExitCallFailed;
}
