#include "QToolManager.h"

#include "platform/process.h"

#include <QCoreApplication>
#include <QDebug>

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
        qWarning() << "[QToolManager] could not start" << searchProgramPath();
    return started;
}
