#include "PackagePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString cleanRelativeName(const QString &name)
{
    QString s = name.trimmed();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (s.isEmpty() || s.startsWith(QLatin1Char('/')))
        return QString();
    // A drive letter ("C:") or any colon in the first component is no
    // relative name on the system the descriptions are written for.
    if (s.section(QLatin1Char('/'), 0, 0).contains(QLatin1Char(':')))
        return QString();
    QStringList parts;
    for (const QString &part : s.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return QString();
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString canonicalPathOf(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(path);
        rest.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString &part : rest)
        resolved += QLatin1Char('/') + part;
    return QDir::cleanPath(resolved);
}

QString pathInside(const QString &root, const QString &name)
{
    const QString relative = cleanRelativeName(name);
    if (relative.isEmpty() || root.isEmpty())
        return QString();
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    const QString path = base + QLatin1Char('/') + relative;
    const QString canonicalBase = canonicalPathOf(base);
    const QString canonical = canonicalPathOf(path);
    if (!canonical.startsWith(canonicalBase + QLatin1Char('/')))
        return QString();
    return path;
}

QString packageTargetPath(const QString &installDir, const QString &name)
{
    const QString relative = cleanRelativeName(name);
    if (!relative.startsWith(QLatin1String("apps/")))
        return QString();
    const QString apps = QDir::cleanPath(installDir + QStringLiteral("/apps"));
    return pathInside(apps, relative.mid(5));
}
