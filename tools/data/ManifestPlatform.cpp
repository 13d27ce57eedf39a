/*
 * Compares without regard to case, so "Linux-X86_64" passes too.
 */
#include "ManifestPlatform.h"

bool manifestPlatformAccepted(const QString &platform)
{
    return platform.isEmpty() || platform.compare(QLatin1String(kManifestPlatform), Qt::CaseInsensitive) == 0;
}
