/*
 * Filters a list of paths down to the items that can be deleted, hands them to recycleFiles in one
 * call and supplies the question asked before anything moves. The two halves meet only through the
 * platform's trash confirmation hook: moveToRecycleBin does not call confirmRecycle itself, so the
 * hook has to be installed before the first deletion for this question to appear. The owner window
 * crosses that hook as a native id, with 0 for none.
 */
#include "RecycleBin.h"

#include "SearchAppLog.h"

#include "core/FileOperations.h"
#include "platform/base/trash.h"
#include "widgets/frameless/MessageDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

namespace searchapp {

namespace {

// Texts of the delete action belong to the quick-search view's context.
QString translate(const char *text)
{
    return QCoreApplication::translate("QViewQuickSearch", text);
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink(); // a dangling link is an item too
}

quintptr nativeOwner(QWidget *owner)
{
    QWidget *window = owner ? owner->window() : nullptr;
    // The handle is tested first because winId() would otherwise create a native window as a side
    // effect.
    return window && window->windowHandle() ? quintptr(window->winId()) : 0;
}

} // namespace

bool moveToRecycleBin(const QStringList &paths, QWidget *owner)
{
    QStringList queued;
    for (const QString &path : paths) {
        // Relative paths are refused as well, since their target would depend on the current
        // directory.
        if (!path.trimmed().isEmpty() && QFileInfo(path).isAbsolute() && entryExists(path)) {
            queued.append(path);
            continue;
        }
        qCWarning(lcSearchApp).noquote()
            << QStringLiteral("无法创建Shell项: %1 (错误: 不存在)").arg(QDir::toNativeSeparators(path));
    }
    if (queued.isEmpty())
        return false;
    return recycleFiles(queued, RecycleConfirm, nativeOwner(owner)) == RecycleSucceeded;
}

bool confirmRecycle(const QStringList &paths, QWidget *owner)
{
    // Tested before the empty list, so off the GUI thread even an empty list gets a no.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        qCWarning(lcSearchApp) << "a move to the trash was asked for off the GUI thread; not confirmed";
        return false;
    }
    if (paths.isEmpty())
        return true;
    // cleanPath drops a trailing slash: fileName() of "/a/b/" is empty, of "/a/b" it is "b".
    const QString text =
        paths.size() == 1
            ? translate("确定要将“%1”移到回收站吗？").arg(QFileInfo(QDir::cleanPath(paths.first())).fileName())
            : translate("确定要将这 %1 个项目移到回收站吗？").arg(paths.size());
    const int answer = MessageDialog::showMessage(owner ? owner->window() : nullptr, text, translate("删除文件"),
                                                  0x24, translate("移到回收站"), translate("取消"));
    return answer == QDialogEx::ResultYes;
}

void installRecycleConfirmation()
{
    platform::setTrashConfirmation([](const QStringList &paths, quintptr ownerWindow) {
        // find() gives null for an id that belongs to no widget of this process; the question then
        // has no parent.
        QWidget *owner = ownerWindow ? QWidget::find(WId(ownerWindow)) : nullptr;
        return confirmRecycle(paths, owner);
    });
}

} // namespace searchapp
