/*
 * Works out which files belong to a tool and whether they are installed as the update description
 * states. collectToolFiles turns the tool's groups and own files into one filtered, sorted list,
 * and toolFilesInstalled checks the MD5 of each file on that list. verifiedProgramPath applies the
 * same name and MD5 checks to a single program. Target paths come from packageTargetPath, whose
 * empty result means that the name is refused.
 */
#include "ToolPackageFiles.h"

#include "tools/data/AppManifest.h"
#include "tools/data/PackagePaths.h"
#include "tools/data/ToolsLog.h"
#include "tools/data/UpdateDescription.h"

#include "platform/base/folderpaths.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// The paths of the main installation's files below `installDir`.
QSet<QString> mainProgramPaths(const QString &installDir)
{
    QSet<QString> paths;
    for (const QString &file : AppManifest::embeddedFiles()) {
        const QString path = platform::pathInside(installDir, file.trimmed());
        if (!path.isEmpty())
            paths.insert(path);
    }
    return paths;
}

// One hit in any of three tests is enough: the list lookup, a pairwise pathsEqual, or the resolved
// path. The last catches a name that is spelled differently but leads to the same place below
// installDir.
bool isMainProgramFile(const QString &name, const QString &installDir, const QSet<QString> &mainPaths)
{
    const QSet<QString> &files = AppManifest::embeddedFiles();
    if (AppManifest::listsFile(files, name))
        return true;
    for (const QString &file : files) {
        if (pathsEqual(file, name))
            return true;
    }
    const QString path = platform::pathInside(installDir, name.trimmed());
    return !path.isEmpty() && mainPaths.contains(path);
}

} // namespace

QStringList collectToolFiles(const ToolManifestEntry &tool, const QMap<QString, SharedGroup> &groups,
                             const UpdateFileMap &entries, const QString &installDir)
{
    QStringList candidates;
    for (const QString &groupName : tool.groups) {
        // An unknown group name yields a default SharedGroup with an empty prefix, which is
        // skipped; otherwise the empty prefix would match every description entry.
        QString prefix = groups.value(groupName).pathPrefix;
        if (prefix.isEmpty())
            continue;
        // The closing separator keeps a group "libs\qt" from also taking "libs\qt5\a.dll". With
        // it, "libs/qt/a.dll" still matches through the slash forms, and an entry named just
        // "libs\qt" matches through folder.
        if (!prefix.endsWith(QLatin1Char('\\')))
            prefix += QLatin1Char('\\');
        const QString folder = prefix.left(prefix.size() - 1);
        // Both separators: the description may write either.
        QString slashPrefix = prefix;
        slashPrefix.replace(QLatin1Char('\\'), QLatin1Char('/'));
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            QString slashName = it.key();
            slashName.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (it.key().startsWith(prefix, Qt::CaseInsensitive)
                || slashName.startsWith(slashPrefix, Qt::CaseInsensitive)
                || it.key().compare(folder, Qt::CaseInsensitive) == 0)
                candidates.append(it.key());
        }
    }
    candidates += tool.files;

    const QSet<QString> mainPaths = mainProgramPaths(installDir);
    QSet<QString> seen;
    QStringList result;
    for (const QString &name : qAsConst(candidates)) {
        if (seen.contains(name))
            continue;
        // Recorded before the checks, so a refused name that several groups supply is logged only
        // once.
        seen.insert(name);
        if (packageTargetPath(installDir, name).isEmpty()) {
            qCWarning(lcTools, "refused package file name %s of tool %d", qUtf8Printable(name), tool.toolId);
            continue;
        }
        if (isMainProgramFile(name, installDir, mainPaths))
            continue;
        result.append(name);
    }
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case compare equal at first; the case-sensitive comparison
        // then gives them a fixed order, "A.dll" before "a.dll".
        return c != 0 ? c < 0 : a < b;
    });
    return result;
}

// Stops at the first file that has no description entry or does not match its MD5. When no files
// are collected, the loop does not run and the answer is true.
bool toolFilesInstalled(const ToolManifestEntry &tool, const QMap<QString, SharedGroup> &groups,
                        const UpdateFileMap &entries, const QString &installDir)
{
    for (const QString &name : collectToolFiles(tool, groups, entries, installDir)) {
        const UpdateFileEntry *entry = findUpdateFileEntry(entries, name);
        if (!entry || entry->name.isEmpty())
            return false;
        if (!fileMatchesMd5(packageTargetPath(installDir, name), entry->md5))
            return false;
    }
    return true;
}

QString verifiedProgramPath(const QString &installDir, const QString &program, const UpdateFileMap &entries,
                            QString *why)
{
    // Every refusal returns an empty path and, if the caller passed why, a reason; on success why
    // is left untouched.
    auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QString();
    };
    const QString path = packageTargetPath(installDir, program);
    if (path.isEmpty())
        return refuse(QStringLiteral("the program's name is refused"));
    const UpdateFileEntry *entry = findUpdateFileEntry(entries, program);
    if (!entry)
        return refuse(QStringLiteral("the update description does not describe the program"));
    if (entry->md5.isEmpty())
        return refuse(QStringLiteral("the update description gives no MD5 for the program"));
    // The file on disk is compared last, after the name and the description have passed, so a
    // refused name never leads to a file being read here.
    if (!fileMatchesMd5(path, entry->md5))
        return refuse(QStringLiteral("the program does not match its MD5"));
    return path;
}
