/*
 * Works on single paths and keeps no state between calls. Permissions are worked out from the file
 * about to be replaced, so PrepareInstalledPermissions has to run before MoveFileReplacing removes
 * that file. The move itself prefers a rename and copies only when source and target lie on
 * different file systems.
 */
#include "UpdateFiles.h"

#include "setup/common/SetupUtils.h"

#include "platform/base/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray FileMd5OrEmpty(const QString &path)
{
    return FileMd5Hex(path);
}

bool CreateFolderTree(const QString &folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

namespace {

// exists() follows links and is false for a dangling one, so isSymLink() is needed to catch that
// case.
bool existsOrIsLink(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool MoveFileReplacing(const QString &from, const QString &to)
{
    if (!existsOrIsLink(from))
        return false;
    if (existsOrIsLink(to)) {
        const QFileInfo target(to);
        // A real folder is never replaced; a link to a folder is, and only the link is removed.
        if (target.isDir() && !target.isSymLink())
            return false;
        if (!QFile::remove(to))
            return false;
    }
    switch (platform::renameNoReplace(from, to)) {
    case platform::RenameResult::Renamed: return true;
    case platform::RenameResult::CrossDevice: break;
    default: return false;
    }
    // Another file system: the copy is made beside the target and renamed
    // into place, so that a broken copy never stands at `to`.
    const QString part = to + QStringLiteral(".part");
    // Clears a partial copy left by an earlier interrupted move.
    platform::removeItem(part);
    if (!platform::copyItem(from, part))
        return false;
    if (platform::renameNoReplace(part, to) != platform::RenameResult::Renamed) {
        platform::removeItem(part);
        return false;
    }
    platform::removeItem(from);
    return true;
}

QFileDevice::Permissions InstalledPermissions(const QString &content, const QString &destination)
{
    // A dangling link at the destination counts as a new file, since exists() follows it.
    const QFileInfo replaced(destination);
    if (replaced.exists() && !replaced.isDir())
        return replaced.permissions();
    QFile file(content);
    QFileDevice::Permissions bits = file.permissions();
    if (!file.open(QIODevice::ReadOnly))
        return bits;
    const QByteArray head = file.read(4);
    // ELF covers programs and shared libraries alike.
    if (head
            == QByteArray("\x7F"
                          "ELF",
                          4)
        || head.startsWith("#!")) {
        // Execute follows read for each class: 0644 becomes 0755, and 0640 becomes 0750.
        if (bits & QFileDevice::ReadOwner)
            bits |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
        if (bits & QFileDevice::ReadGroup)
            bits |= QFileDevice::ExeGroup;
        if (bits & QFileDevice::ReadOther)
            bits |= QFileDevice::ExeOther;
    }
    return bits;
}

bool PrepareInstalledPermissions(const QString &content, const QString &destination)
{
    const QFileDevice::Permissions bits = InstalledPermissions(content, destination);
    // Bits that already match are not set again.
    return QFile(content).permissions() == bits || QFile::setPermissions(content, bits);
}

bool IsTopLevelShellExtension(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && name.startsWith(ShellExtensionStem(), Qt::CaseInsensitive)
           && name.endsWith(ShellExtensionSuffix(), Qt::CaseInsensitive);
}
