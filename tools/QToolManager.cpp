/*
 * Turns a tool id into a running program or a visible dialog. launchTool looks the id up in the
 * catalogue and branches on isDownloadable: one branch verifies a file on disk and starts it
 * detached, the other reuses or creates a dialog through the factories kept in m_builtins. Both
 * reduce their outcome to a bool that is logged and returned. The constructor fills m_builtins, so
 * the two built-in dialogs can be opened from the first instance() call on. The search program has
 * a path of its own that uses neither the catalogue nor the usage event.
 */
#include "QToolManager.h"

#include "core/QLogWorker.h"
#include "core/QStaticManager.h"
#include "platform/base/process.h"
#include "tools/IToolHost.h"
#include "tools/QToolPackageManager.h"
#include "tools/catcher/QDialogToolCatchWindow.h"
#include "tools/data/ToolCatalog.h"
#include "tools/data/ToolPackageFiles.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"
#include "tools/shutdown/QDialogToolShutdown.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

QToolManager::QToolManager()
{
    registerBuiltinTool<QDialogToolShutdown>(ToolCatalog::AutoShutdownId);
    registerBuiltinTool<QDialogToolCatchWindow>(ToolCatalog::WindowCatcherId);
}

QToolManager *QToolManager::instance()
{
    static QToolManager manager;
    return &manager;
}

ToolInfo QToolManager::toolInfo(int id) const
{
    for (const ToolInfo &row : ToolCatalog::rows()) {
        if (row.id == id)
            return row;
    }
    return ToolInfo();
}

QList<ToolInfo> QToolManager::toolList() const
{
    return ToolCatalog::rows();
}

bool QToolManager::launchTool(int id)
{
    const ToolInfo row = toolInfo(id);
    if (row.id == -1)
        return false;
    const bool launched = row.isDownloadable() ? startToolProgram(row) : showBuiltinTool(id);
    QLogWorker::logResultEvent(102100, launched ? 0 : -1,
                               QStringLiteral("clientid:%1,name:%2").arg(row.id).arg(row.name));
    return launched;
}

bool QToolManager::startToolProgram(const ToolInfo &row)
{
    pugi::xml_document document;
    pugi::xml_node root;
    // A failed load is not tested separately: the map then stays empty, verifiedProgramPath has no
    // MD5 to compare with, and the start is refused below.
    UpdateFileMap entries;
    if (loadUpdateDescription(document, root))
        readUpdateFileEntries(root, entries);
    QString why;
    const QString program = verifiedProgramPath(QToolPackageManager::installDir(), row.program, entries, &why);
    if (program.isEmpty()) {
        qCWarning(lcTools, "tool %d (%s) not started: %s", row.id, qUtf8Printable(row.program),
                  qUtf8Printable(why));
        return false;
    }
    // The download wrote the file without execute permission; the program
    // has just been verified.
    QFile file(program);
    // setPermissions replaces the whole set, so the current bits are read first and the execute
    // bits added to them. A failure only warns, and the start is still tried.
    const QFile::Permissions permissions = file.permissions();
    if (!(permissions & QFile::ExeOwner) && !file.setPermissions(permissions | QFile::ExeOwner | QFile::ExeUser))
        qCWarning(lcTools, "cannot make %s executable", qUtf8Printable(program));
    const QStringList arguments{QStringLiteral("NorvoVersion=%1").arg(QStaticManager::instance()->version())};
    const bool started = platform::startDetached(program, arguments, QFileInfo(program).absolutePath());
    if (!started)
        qCWarning(lcTools, "could not start %s", qUtf8Printable(program));
    return started;
}

bool QToolManager::showBuiltinTool(int id)
{
    // constFind does not insert an entry for an unknown id. The second test matters because
    // calling an empty std::function throws.
    const auto it = m_builtins.constFind(id);
    if (it == m_builtins.constEnd() || !it->create)
        return false;
    IToolHost *host = toolHost();
    QWidget *mainWindow = host ? host->mainWindow() : nullptr;
    // Without a main window a new dialog gets a null parent and is itself a top-level widget, so
    // the fallback list is where an earlier one would be found.
    const QList<QWidget *> candidates =
        mainWindow ? mainWindow->findChildren<QWidget *>() : QApplication::topLevelWidgets();
    for (QWidget *widget : candidates) {
        // inherits follows the class chain by name, so a subclass of the registered dialog matches
        // too. Hidden dialogs are among the candidates, which is why show() comes first.
        if (widget->inherits(it->className.constData())) {
            widget->show();
            widget->raise();
            widget->activateWindow();
            return true;
        }
    }
    QWidget *dialog = it->create(mainWindow);
    if (!dialog)
        return false;
    dialog->show();
    return true;
}

void QToolManager::registerBuiltinTool(int id, const char *className, DialogFactory create)
{
    // Registering an id a second time replaces its earlier entry.
    m_builtins.insert(id, Builtin{QByteArray(className), std::move(create)});
}

QString QToolManager::searchProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/norvoSearch");
}

bool QToolManager::startSearchProgram(const QString &keyword)
{
    QStringList arguments;
    if (!keyword.isEmpty())
        arguments << QStringLiteral("-k") << keyword;
    const bool started =
        platform::startDetached(searchProgramPath(), arguments, QCoreApplication::applicationDirPath());
    if (!started)
        qCWarning(lcTools) << "could not start" << searchProgramPath();
    return started;
}
