/*
 * Applies the folder test and the containment check to the same converted name, not to the raw
 * one.
 */
#include "PackagePaths.h"

#include "platform/base/folderpaths.h"

QString packageTargetPath(const QString &installDir, const QString &name)
{
    const QString relative = platform::plainRelativeName(name.trimmed());
    if (!relative.startsWith(QLatin1String("apps/")))
        return QString();
    return platform::pathInside(installDir, relative);
}
