#include "desktop/DesktopBackgroundMenu.h"
#include "desktop/monitor/DesktopLog.h"

#include "core/SystemUtils.h"
#include "widgets/menu/FacileMenu.h"
#include "widgets/menu/FacileMenuItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

bool clipboardHasFiles()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return true;
    }
    return false;
}

} // namespace

QString newFolderName(const QString &folder)
{
    const QString base = QStringLiteral("新建文件夹");
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(base)))
        return base;
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

void showDesktopBackgroundMenu(QWidget *parent, const QPoint &globalPos, const QString &folder,
                               std::function<void()> paste)
{
    auto *menu = new FacileMenu(parent);
    FacileMenuItem *pasteItem = menu->addTextAction(QStringLiteral("粘贴"), paste);
    if (pasteItem)
        pasteItem->setDisabled(!clipboardHasFiles());
    menu->addTextAction(QStringLiteral("新建文件夹"), [folder] {
        QDir dir(folder);
        const QString name = newFolderName(folder);
        if (!dir.mkpath(name))
            qCWarning(lcDesktop) << "cannot create the folder" << dir.filePath(name);
    });
    menu->addSeparator();
    menu->addTextAction(QStringLiteral("在文件管理器中打开"), [folder] { openInExplorer(folder); });
    menu->exec(globalPos);
}
