/*
 * Maps a task number to its Chinese label; an unlisted number, such as -1 for no task, gives a
 * null string.
 */
#include "AutoShutdownTask.h"

QString autoShutdownTaskName(int taskType)
{
    switch (taskType) {
    case TaskShutdown: return QStringLiteral("关机");
    case TaskRestart: return QStringLiteral("重启");
    case TaskLogOff: return QStringLiteral("注销");
    case TaskSleep: return QStringLiteral("休眠");
    case TaskPowerOff: return QStringLiteral("关闭电源");
    case TaskLock: return QStringLiteral("锁屏");
    default: return QString();
    }
}
