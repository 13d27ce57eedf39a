#pragma once

// Looks tools up in the catalogue (ToolCatalog), starts them, and starts the
// search program. The tool-package manager calls launchTool() once it has
// made sure a downloadable tool is installed; every other caller opens tools
// through QToolPackageManager::openTool.
//
// A downloadable tool (id below 100) is its program below <install>/apps/,
// started through platform/base/process.h with the one argument
// "NorvoVersion=<client version>" in the program's own folder, and only
// when the program's name is accepted (packageTargetPath) and the file has
// the non-empty MD5 that the update description gives for it; it is then
// made executable for its owner. A built-in tool (100, 101) is a dialog of
// the main window: an open one is raised and activated, else a new one is
// made with the main window as parent (registerBuiltinTool) and shown. The
// scheduled-shutdown and window-catcher dialogs are registered from the start.
// Every launch past the lookup reports the usage event 102100.
//
// GUI thread only; the catalogue itself is immutable.

#include "tools/data/ToolInfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

class QToolManager : public QObject
{
    Q_OBJECT

public:
    static QToolManager *instance();

    // A copy of the row with that id; id -1 and empty texts when none.
    ToolInfo toolInfo(int id) const;
    // The catalogue in table order.
    QList<ToolInfo> toolList() const;
    // True when the tool was started or shown.
    bool launchTool(int id);

    // The search program beside the running executable.
    static QString searchProgramPath();
    // Starts the search program detached, in the application folder: with
    // "-k" and `keyword` when the keyword is not empty, else without
    // arguments. Whether the start succeeded.
    bool startSearchProgram(const QString &keyword);

    // The dialog class of a built-in tool: instances are found among the
    // main window's descendants by class, and made by `create` (parent: the
    // main window).
    using DialogFactory = std::function<QWidget *(QWidget *parent)>;
    void registerBuiltinTool(int id, const char *className, DialogFactory create);
    template<class Dialog>
    void registerBuiltinTool(int id)
    {
        registerBuiltinTool(id, Dialog::staticMetaObject.className(),
                            [](QWidget *parent) -> QWidget * { return new Dialog(parent); });
    }

private:
    QToolManager();
    bool startToolProgram(const ToolInfo &row);
    bool showBuiltinTool(int id);

    struct Builtin
    {
        QByteArray className;
        DialogFactory create;
    };
    QHash<int, Builtin> m_builtins;
};
