#include "SelfDelete.h"

#include "core/InstallRecord.h"
#include "setup/common/SetupUtils.h"

#include "platform/base/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ScheduleSelfDelete(const QString &uninstallerPath)
{
    if (uninstallerPath.isEmpty())
        return false;
    // The helper works from the temporary folder, so that it holds no
    // handle on the folder it removes.
    return platform::startDetached(
        uninstallerPath,
        {QString::fromLatin1(kSelfDeleteOption), QString::number(QCoreApplication::applicationPid())},
        GetTempFolder());
}

int RunSelfDeleteHelper(const QStringList &arguments)
{
    bool ok = false;
    const qint64 pid = arguments.size() == 2 && arguments.at(0) == QLatin1String(kSelfDeleteOption)
                           ? arguments.at(1).toLongLong(&ok)
                           : 0;
    if (!ok || pid <= 0)
        return 1;
    if (!WaitForProcessEnd(pid, kSelfDeleteWaitMs))
        return 2;
    const QString self = platform::currentExecutablePath();
    const QFileInfo info(self);
    if (self.isEmpty() || info.fileName() != InstallRecord::UninstallerName() || !info.isFile())
        return 3;
    if (!QFile::remove(self))
        return 4;
    QDir().rmdir(info.absolutePath()); // only when nothing else is left in it
    return 0;
}
