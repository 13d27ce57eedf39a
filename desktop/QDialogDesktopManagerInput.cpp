// The desktop host as the bare desktop: dropped and pasted files, the
// mouse, the wheel and the keys, the desktop folder's menu and the toast.
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "desktop/DesktopBackgroundMenu.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/fileclipboard.h"
#include "platform/base/userfolders.h"
#include "cards/NewItemRename.h"
#include "cards/QDialogDesktopCard.h"
#include "cards/QDrapHandler.h"
#include "cards/views/QDialogSkinBase.h"
#include "desktop/CardCleanMode.h"

#include "core/CardTypes.h"
#include "core/QFileData.h"
#include "core/QSettingManager.h"
#include "core/SystemUtils.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {

// The local files among dropped or pasted URLs, with native separators;
// with `existing` only those that exist.
QStringList localFiles(const QMimeData *data, bool existing)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (!path.isEmpty() && (!existing || QFileInfo::exists(path)))
            paths.append(path);
    }
    return paths;
}

} // namespace

// --- files --------------------------------------------------------------------------

QString QDialogDesktopManager::desktopFolderPath()
{
    return QDir::toNativeSeparators(platform::userFolder(platform::UserFolder::Desktop));
}

void QDialogDesktopManager::startMoveFilesTask(bool copy, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QString target = desktopFolderPath();
    QDir().mkpath(target);
    auto *task = new QTaskMoveFiles(copy, paths, target);
    connect(task, &QTaskMoveFiles::sigMoveFinished, this, [copy, target](bool failed, const QStringList &placed) {
        if (failed)
            qCWarning(lcDesktop) << (copy ? "copying" : "moving") << "into" << target
                       << "left items behind; placed:" << placed;
    });
    task->start(QThread::InheritPriority);
}

void QDialogDesktopManager::pasteIntoDesktop()
{
    // Files cut in a file manager or a card move; everything else is copied.
    const platform::ClipboardFiles files = platform::readFileMimeData(QApplication::clipboard()->mimeData());
    if (!files.paths.isEmpty())
        startMoveFilesTask(files.mode != platform::FileTransferMode::Move, files.paths);
}

void QDialogDesktopManager::showBottomToast(const QString &text)
{
    const QMargins margins(18, 11, 18, 11);
    const QSize size = QTooltipsEx::measureText(2, text, margins);
    const QRect work = screenGeometry(true);
    const QPoint pos((work.left() + work.right()) / 2 - size.width() / 2, work.bottom() - 48 - size.height());
    QTooltipsEx::showText(text, pos, margins, 2600, 2);
}

// --- events ----------------------------------------------------------------------------

void QDialogDesktopManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        emit sigDesktopClicked();
        QDialog::mousePressEvent(event);
        return;
    }
    m_rightPressOnBareDesktop = !cardAtGlobalPos(event->globalPos());
    event->accept();
    if (m_rightPressOnBareDesktop)
        emit sigDesktopClicked();
}

void QDialogDesktopManager::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        clearDesktopIconSelection();
        QDialog::mouseReleaseEvent(event);
        return;
    }
    const bool pressedOnBare = m_rightPressOnBareDesktop;
    m_rightPressOnBareDesktop = false;
    event->accept();
    if (!pressedOnBare || cardAtGlobalPos(event->globalPos()))
        return;
    clearDesktopIconSelection();
    showBackgroundMenu(event->globalPos());
}

void QDialogDesktopManager::showBackgroundMenu(const QPoint &globalPos)
{
    const QString folder = desktopFolderPath();
    // The desktop folder's own background menu (its verbs, the New entries
    // and the registered folder-menu extensions); paste is the host's, so
    // that the files land where the cards claim them. The small menu serves
    // where that menu cannot be shown.
    const float ratio = devicePixelRatioFor();
    const QPoint physical(int(globalPos.x() * ratio), int(globalPos.y() * ratio));
    const QPointer<QDialogDesktopManager> self(this);
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(folder);
    const int shown = SysContextMenu::execBackgroundMenu(this, physical, folder, [self](const QString &verb) {
        if (verb.compare(QLatin1String("paste"), Qt::CaseInsensitive) != 0
            && verb.compare(QLatin1String("pastelink"), Qt::CaseInsensitive) != 0)
            return false;
        if (self)
            self->pasteIntoDesktop();
        return true;
    });
    if (!self)
        return;
    if (shown == -2) {
        showDesktopBackgroundMenu(this, globalPos, folder, [this] { pasteIntoDesktop(); });
        return;
    }
    // An item made through the menu lands in whichever card claims it; that
    // card opens its rename editor.
    for (QDialogSkinBase *card : cards()) {
        auto *desktopCard = qobject_cast<QDialogDesktopCard *>(card);
        if (desktopCard && desktopCard->isVisible() && desktopCard->partitionType() != CardFilterCustom
            && desktopCard->partitionType() != CardFilterTodo)
            desktopCard->watchNewItems(folder, snapshot);
    }
}

void QDialogDesktopManager::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !canUseCleanMode() || cardAtGlobalPos(event->globalPos())) {
        QDialog::mouseDoubleClickEvent(event);
        return;
    }
    m_cleanMode->handleDesktopDoubleClick();
    event->accept();
}

void QDialogDesktopManager::hideEvent(QHideEvent *event)
{
    m_framePainted = false;
    m_snapper.hideSnapGuides(m_snapper.snapCard());
    QDialog::hideEvent(event);
}

void QDialogDesktopManager::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) || delta == 0) {
        QDialog::wheelEvent(event);
        return;
    }
    qCDebug(lcDesktop) << "QDialogDesktopManager::wheelEvent" << delta;
    m_pendingIconSize = QSettingManager::instance()->deskIconSize() + (delta > 0 ? 1 : -1);
    event->accept();
    QTimer::singleShot(100, this, [this] {
        if (m_pendingIconSize == -1)
            return;
        QSettingManager::instance()->setDeskIconSize(m_pendingIconSize);
        m_pendingIconSize = -1;
    });
}

void QDialogDesktopManager::keyPressEvent(QKeyEvent *event)
{
    // A dialog closes on Escape and accepts on Enter; the desktop does neither.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Enter)
        return;
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
        pasteIntoDesktop();
    QDialog::keyPressEvent(event);
}

void QDialogDesktopManager::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void QDialogDesktopManager::dragMoveEvent(QDragMoveEvent *event)
{
    // The system drag of card items is no drop onto the desktop: released
    // over the bare desktop it is cancelled, over a card the cards take it.
    if (QDrapHandler::instance()->isOleDragging() || localFiles(event->mimeData(), false).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(event->possibleActions() & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void QDialogDesktopManager::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData(), true);
    if (paths.isEmpty() || QDrapHandler::instance()->isOleDragging()) {
        event->ignore();
        return;
    }
    const QPoint global = mapToGlobal(event->pos());
    QDialogSkinBase *target = nullptr;
    for (QDialogSkinBase *card : cards()) {
        if (card->isVisible() && cardType(card) != CardFilterTodo
            && QRect(card->mapToGlobal(QPoint(0, 0)), card->size()).contains(global))
            target = card;
    }
    // Whatever happens to the files, this side does the work: the program
    // they came from must not remove them afterwards (a move it finished
    // itself could delete an original before a copy here is complete).
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (target && target->dropFilesAtCursor(paths))
        return;
    // Files no card takes go to the desktop folder rather than nowhere, by
    // the cards' copy-or-move rule: a source that allows no move keeps its
    // files; otherwise Ctrl copies, Shift moves, and without a key files on
    // the desktop's file system move and files from another one are copied.
    // Items already in the desktop folder stay where they are.
    const QString desktop = desktopFolderPath();
    QStringList sources;
    for (const QString &p : paths) {
        if (normalizeDirPath(QFileInfo(p).absolutePath()) != normalizeDirPath(desktop))
            sources.append(p);
    }
    if (sources.isEmpty())
        return;
    const bool copy = !(event->possibleActions() & Qt::MoveAction) || QDialogDesktopCard::decideCopy(sources, desktop);
    startMoveFilesTask(copy, sources);
}
