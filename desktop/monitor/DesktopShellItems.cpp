#include "desktop/monitor/DesktopShellItems.h"

#include "core/SystemUtils.h"
#include "platform/fileicons.h"

#include <QFileInfo>
#include <QSet>

bool listDesktopShellItems(QList<QFileData> &out, const std::function<bool()> &stopRequested)
{
    QSet<QString> added;
    for (const QFileData &item : qAsConst(out))
        added.insert(item.path);
    for (const platform::SpecialItem special :
         {platform::SpecialItem::Computer, platform::SpecialItem::Trash, platform::SpecialItem::Home}) {
        if (stopRequested && stopRequested())
            return false;
        QFileData item;
        item.isSpecial = true;
        item.isDir = true;
        item.path = platform::specialItemParsingName(special);
        item.baseName = platform::specialItemDisplayName(special);
        if (item.path.isEmpty() || item.baseName.isEmpty() || added.contains(item.path))
            continue;
        added.insert(item.path);
        out.append(item);
    }
    return !(stopRequested && stopRequested());
}

namespace {

// A symbolic link counts as present even when its target is not.
bool entryExists(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

bool openPath(const QString &path)
{
    return shellExecute(path) == ShellExecuteOk;
}

} // namespace

bool openFileData(const QFileData &item)
{
    if (item.isSpecial)
        return openInExplorer(item.path);
    if (item.isLink) {
        if (!entryExists(item.path))
            return false;
        // A launcher the user chose not to trust is done with: its target
        // (the program of its Exec line) must not start in its place.
        const int result = shellExecute(item.path);
        if (result == ShellExecuteOk || result == ShellExecuteCancelled)
            return true;
        return !item.linkTarget.isEmpty() && QFileInfo::exists(item.linkTarget) && openPath(item.linkTarget);
    }
    if (!QFileInfo::exists(item.path))
        return false;
    if (item.isDir)
        return openFolderAndSelect(item.path);
    return openPath(item.path);
}
