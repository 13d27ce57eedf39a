#include "core/FileOperations.h"
#include "core/CoreLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include "platform/base/trash.h"

namespace {

// Names tried before a collision counts as a failure.
constexpr int kMaxFreeNameTries = 10000;
// Renames that lose a race for a free name before the item fails.
constexpr int kMaxRenameRaces = 16;

void diagnose(const char *what, const QString &path, const QString &reason)
{
    qCWarning(lcCore, "%s%s (错误: %s)", what, qUtf8Printable(QDir::toNativeSeparators(path)),
              qUtf8Printable(reason));
}

QString cleanAbsolute(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An entry exists, a dangling symbolic link included.
bool entryExists(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

bool entryExists(const QString &path)
{
    return entryExists(QFileInfo(path));
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// Splits "report.final.doc" into "report.final" and ".doc"; "archive.tar.gz"
// keeps ".tar.gz" together; a leading dot alone (".profile") is no suffix.
void splitName(const QString &name, bool isFolder, QString *base, QString *suffix)
{
    int dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const int tar = name.lastIndexOf(QLatin1String(".tar"), dot - 1, Qt::CaseInsensitive);
        if (tar > 0 && tar + 4 == dot)
            dot = tar;
    }
    if (dot <= 0) {
        *base = name;
        suffix->clear();
    } else {
        *base = name.left(dot);
        *suffix = name.mid(dot);
    }
}

// The first name in `folder` that is free: `name` itself, else "base (2).ext",
// "base (3).ext"... Empty when none is found.
QString freeTargetPath(const QString &folder, const QString &name, bool isFolder)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!entryExists(candidate))
        return candidate;
    QString base, suffix;
    splitName(name, isFolder, &base, &suffix);
    for (int n = 2; n < kMaxFreeNameTries; ++n) {
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!entryExists(candidate))
            return candidate;
    }
    return QString();
}

// The first regular file at or below `path` that another program holds,
// not following symbolic links; empty when there is none.
QString fileInUseBelow(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QString();
    if (!info.isDir())
        return platform::isFileInUse(path) ? path : QString();
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!it.fileInfo().isSymLink() && platform::isFileInUse(file))
            return file;
    }
    return QString();
}

struct Target
{
    QString path;      // as the caller named it, cleaned
    QString canonical; // with links resolved, for comparisons
};

bool openTarget(const QString &targetFolder, Target *target)
{
    target->path = cleanAbsolute(targetFolder);
    const QFileInfo info(target->path);
    if (target->path.isEmpty() || !info.isDir()) {
        diagnose("无法创建目标目录项: ", targetFolder,
                 targetFolder.isEmpty() ? QStringLiteral("空路径") : QStringLiteral("不是已有的文件夹"));
        return false;
    }
    target->canonical = info.canonicalFilePath();
    return true;
}

// Refuses to put a folder into itself or below itself.
bool wouldNestInItself(const QFileInfo &source, const Target &target)
{
    if (!source.isDir() || source.isSymLink())
        return false;
    return isSameOrInside(target.canonical, source.canonicalFilePath());
}

// A move across file systems: copy whole, then remove the original.
bool moveAcross(const QFileInfo &source, const QString &dest, QStringList *placed)
{
    const QString from = source.absoluteFilePath();
    // Without write access to its folder the original could not be removed
    // after the copy, and the item would end up in two places.
    if (!QFileInfo(source.absolutePath()).isWritable()) {
        diagnose("无法移动源项: ", from, QStringLiteral("原文件夹不可写"));
        return false;
    }
    const QString busy = fileInUseBelow(from);
    if (!busy.isEmpty()) {
        diagnose("文件被占用: ", busy, QStringLiteral("无法移动"));
        return false;
    }
    QString error;
    if (!platform::copyItem(from, dest, &error)) {
        diagnose("移动失败: ", from, error);
        return false;
    }
    if (placed)
        placed->append(dest);
    if (!platform::removeItem(from, &error)) {
        // The copy is complete; what is left of the original stays too.
        diagnose("已复制但无法删除源项: ", from, error);
        return false;
    }
    return true;
}

bool moveOne(const QString &sourcePath, const Target &target, QStringList *placed)
{
    const QFileInfo source(cleanAbsolute(sourcePath));
    if (sourcePath.isEmpty() || !entryExists(source)) {
        diagnose("无法创建源项: ", sourcePath, QStringLiteral("不存在"));
        return false;
    }
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == target.canonical) {
        if (placed)
            placed->append(source.absoluteFilePath());
        return true; // already there
    }
    if (wouldNestInItself(source, target)) {
        diagnose("无法移动源项: ", sourcePath, QStringLiteral("目标文件夹在源文件夹之内"));
        return false;
    }
    for (int race = 0; race < kMaxRenameRaces; ++race) {
        const QString dest = freeTargetPath(target.path, source.fileName(), source.isDir());
        if (dest.isEmpty()) {
            diagnose("无法移动源项: ", sourcePath, QStringLiteral("没有空闲的名称"));
            return false;
        }
        QString error;
        switch (platform::renameNoReplace(source.absoluteFilePath(), dest, &error)) {
        case platform::RenameResult::Renamed:
            if (placed)
                placed->append(dest);
            return true;
        case platform::RenameResult::TargetExists:
            continue; // the name was taken meanwhile: take the next free one
        case platform::RenameResult::CrossDevice: return moveAcross(source, dest, placed);
        case platform::RenameResult::Failed: diagnose("无法移动源项: ", sourcePath, error); return false;
        }
    }
    diagnose("无法移动源项: ", sourcePath, QStringLiteral("没有空闲的名称"));
    return false;
}

enum class CopyOutcome { Copied, Failed, InUse };

CopyOutcome copyOne(const QString &sourcePath, const Target &target, QStringList *placed)
{
    const QFileInfo source(cleanAbsolute(sourcePath));
    if (sourcePath.isEmpty() || !entryExists(source)) {
        diagnose("无法处理文件: ", sourcePath, QStringLiteral("不存在"));
        return CopyOutcome::Failed;
    }
    if (wouldNestInItself(source, target)) {
        diagnose("无法处理文件: ", sourcePath, QStringLiteral("目标文件夹在源文件夹之内"));
        return CopyOutcome::Failed;
    }
    if (!fileInUseBelow(source.absoluteFilePath()).isEmpty())
        return CopyOutcome::InUse;
    for (int race = 0; race < kMaxRenameRaces; ++race) {
        const QString dest = freeTargetPath(target.path, source.fileName(), source.isDir());
        if (dest.isEmpty())
            break;
        QString error;
        if (platform::copyItem(source.absoluteFilePath(), dest, &error)) {
            if (placed)
                placed->append(dest);
            return CopyOutcome::Copied;
        }
        if (!entryExists(dest) || race + 1 == kMaxRenameRaces) {
            diagnose("复制失败: ", sourcePath, error);
            return CopyOutcome::Failed;
        }
        // Somebody else took the name meanwhile: take the next free one.
    }
    diagnose("复制失败: ", sourcePath, QStringLiteral("没有空闲的名称"));
    return CopyOutcome::Failed;
}

// The listed paths, cleaned, without repeats and without those that lie
// inside another listed folder (they go with it).
QStringList outermostPaths(const QStringList &paths)
{
    QStringList cleaned;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QString clean = path.trimmed().isEmpty() ? QString() : cleanAbsolute(path);
        if (!clean.isEmpty() && !seen.contains(clean)) {
            seen.insert(clean);
            cleaned.append(clean);
        }
    }
    QSet<QString> folders;
    for (const QString &path : qAsConst(cleaned)) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            folders.insert(path);
    }
    QStringList result;
    for (const QString &path : qAsConst(cleaned)) {
        bool nested = false;
        for (QString up = QFileInfo(path).path(); !nested; up = QFileInfo(up).path()) {
            nested = folders.contains(up);
            if (up == QFileInfo(up).path()) // reached the root
                break;
        }
        if (!nested)
            result.append(path);
    }
    return result;
}

} // namespace

bool moveItemsToFolder(const QStringList &sources, const QString &targetFolder, QStringList *placed)
{
    Target target;
    if (!openTarget(targetFolder, &target))
        return false;
    bool ok = true;
    for (const QString &source : sources)
        ok = moveOne(source, target, placed) && ok;
    return ok;
}

bool copyItemsToFolder(const QStringList &sources, const QString &targetFolder, QStringList *placed)
{
    Target target;
    if (!openTarget(targetFolder, &target))
        return false;
    bool ok = true;
    QStringList pending = sources;
    for (int retry = 0;; ++retry) {
        QStringList busy;
        for (const QString &source : qAsConst(pending)) {
            switch (copyOne(source, target, placed)) {
            case CopyOutcome::Copied: break;
            case CopyOutcome::Failed: ok = false; break;
            case CopyOutcome::InUse: busy.append(source); break;
            }
        }
        if (busy.isEmpty())
            break;
        if (retry == kInUseRetries) {
            for (const QString &source : qAsConst(busy))
                diagnose("无法处理文件: ", source, QStringLiteral("文件被占用"));
            ok = false;
            break;
        }
        qCWarning(lcCore, "文件被占用，正在重试 (%d/%d)...", retry + 1, kInUseRetries);
        QThread::msleep(kInUseRetryPauseMs);
        pending = busy;
    }
    return ok;
}

int recycleFiles(const QStringList &paths, int mode, quintptr ownerWindow)
{
    if (mode != RecycleConfirm && mode != RecycleSilent)
        return RecycleFailed;
    const bool silent = mode == RecycleSilent;

    bool failed = false;
    for (const QString &path : paths) {
        if (!path.trimmed().isEmpty())
            continue;
        qCWarning(lcCore, "Cannot queue deletion: \"%s\" (空路径)", qUtf8Printable(path));
        if (silent)
            return RecycleFailed;
        failed = true;
    }

    const QStringList items = outermostPaths(paths);
    QStringList queued;
    for (const QString &path : items) {
        if (entryExists(path)) {
            queued.append(path);
            continue;
        }
        qCWarning(lcCore, "Cannot queue deletion: %s (不存在)", qUtf8Printable(QDir::toNativeSeparators(path)));
        if (silent)
            return RecycleFailed; // nothing is touched
        failed = true;
    }

    if (!silent && !queued.isEmpty() && !platform::confirmMoveToTrash(queued, ownerWindow))
        return RecycleCancelled;

    for (const QString &path : qAsConst(queued)) {
        QString error;
        if (platform::moveToTrash(path, nullptr, &error))
            continue;
        diagnose("无法移到回收站: ", path, error);
        failed = true;
        if (silent)
            break; // stop at the first failure
    }
    if (failed)
        return RecycleFailed;

    if (silent) {
        // Every listed path must be gone now; one inside a recycled folder
        // went with it.
        for (const QString &path : paths) {
            if (entryExists(cleanAbsolute(path)))
                return RecycleFailed;
        }
    }
    return RecycleSucceeded;
}
