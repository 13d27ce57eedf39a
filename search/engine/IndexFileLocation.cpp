/*
 * Gives a privileged process an index path beside the shared one, with the effective user's id put
 * before the suffix; other processes keep the shared path.
 */
#include "IndexFileLocation.h"

#include "platform/volumes/volumehandle.h"

#include <QDir>
#include <QFileInfo>

namespace seek {

QString indexFilePathForUser(const QString &sharedPath, bool privileged, unsigned userId)
{
    // An empty path stays empty instead of becoming a bare ".uid0" name.
    if (!privileged || sharedPath.isEmpty())
        return sharedPath;
    const QFileInfo info(sharedPath);
    const QString suffix = info.completeSuffix();
    const QString base = info.completeBaseName();
    QString name = base + QStringLiteral(".uid") + QString::number(userId);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return info.dir().filePath(name);
}

QString indexFilePathForUser(const QString &sharedPath)
{
    return indexFilePathForUser(sharedPath, platform::processHasVolumePrivileges(), platform::effectiveUserId());
}

} // namespace seek
