/*
 * Builds the small desktop menu on the heap, as it outlives the call that shows it. Its actions
 * hold their own copy of the folder, and the new folder's name is chosen only when that entry is
 * clicked.
 */
#include "desktop/DesktopBackgroundMenu.h"
#include "desktop/monitor/DesktopLog.h"

#include "core/SystemUtils.h"
#include "desktop/contextmenu/ShellVerbMenu.h"
#include "platform/fileclipboard.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QDebug>
#include <QDir>

QString newFolderName(const QString &folder)
{
    return freshItemName(folder, QStringLiteral("新建文件夹"));
}

void showDesktopBackgroundMenu(QWidget *parent, const QPoint &globalPos, const QString &folder,
                               std::function<void()> paste)
{
    auto *menu = new FacileMenu(parent);
    FacileMenuItem *pasteItem = menu->addTextAction(QStringLiteral("粘贴"), paste);
    // Read once while the menu is built; later clipboard changes do not alter the entry.
    if (pasteItem)
        pasteItem->setDisabled(platform::clipboardFiles().paths.isEmpty());
    menu->addTextAction(QStringLiteral("新建文件夹"), [folder] {
        QDir dir(folder);
        const QString name = newFolderName(folder);
        // mkpath also creates the desktop folder itself if it is missing.
        if (!dir.mkpath(name))
            qCWarning(lcDesktop) << "cannot create the folder" << dir.filePath(name);
    });
    menu->addSeparator();
    menu->addTextAction(QStringLiteral("在文件管理器中打开"), [folder] { openInExplorer(folder); });
    menu->exec(globalPos);
}
