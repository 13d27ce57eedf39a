#include "QToolManager.h"
#include "tools/ToolsLog.h"

#include "platform/process.h"

#include <QCoreApplication>

QToolManager *QToolManager::instance()
{
    static QToolManager manager;
    return &manager;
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
