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
    // Resolved part by part: a link takes effect before the parts after it
    // ("l/../x" where l leads elsewhere is that elsewhere's parent), as the
    // system resolves it; a cleaned text would drop "l/.." first. Below the
    // first part that does not exist the rest is text, made anew there.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QString(QDir::currentPath() + QLatin1Char('/') + path);
    const QStringList parts = QDir::fromNativeSeparators(absolute).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");
    int i = 0;
    for (; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            resolved = QFileInfo(resolved).path();
            continue;
        }
        const QString next = resolved == QLatin1String("/") ? QString(resolved + part)
                                                            : QString(resolved + QLatin1Char('/') + part);
        const QFileInfo info(next);
        if (!info.exists())
            break;
        resolved = info.canonicalFilePath();
    }
    QStringList rest;
    for (; i < parts.size(); ++i)
        rest.append(parts.at(i));
    if (rest.isEmpty())
        return QDir::cleanPath(resolved);
    return QDir::cleanPath(resolved + QLatin1Char('/') + rest.join(QLatin1Char('/')));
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
    return QDir::cleanPath(path);
}

QString packageTargetPath(const QString &installDir, const QString &name)
{
    const QString relative = cleanRelativeName(name);
    if (!relative.startsWith(QLatin1String("apps/")))
        return QString();
    const QString apps = QDir::cleanPath(installDir + QStringLiteral("/apps"));
    return pathInside(apps, relative.mid(5));
}
