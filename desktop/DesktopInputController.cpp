// The desktop host as the bare desktop: dropped and pasted files, the
// mouse, the wheel and the keys, the desktop folder's menu, and the drag of
// card items out of the cards.
#include "desktop/DesktopInputController.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/NewItemRename.h"
#include "cards/QDialogDesktopCard.h"
#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "cards/views/QDialogSkinBase.h"
#include "desktop/DesktopBackgroundMenu.h"
#include "desktop/contextmenu/SysContextMenu.h"
#include "platform/base/userfolders.h"
#include "platform/fileclipboard.h"
#include "platform/mousestate.h"

#include "core/CardTypes.h"
#include "core/DesktopWindowHelpers.h"
#include "core/QFileData.h"
#include "core/QSettingManager.h"
#include "core/Tasks/QTaskMoveFiles.h"
#include "widgets/DevicePixelRatio.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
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

// The last decision, process-wide: the pointer was over a card.
bool g_lastInCard = true;
// The start line is written once per phase outside the cards.
bool g_startLogged = false;
} // namespace

DesktopInputController::DesktopInputController(Host host, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
{}

// --- hit testing ------------------------------------------------------------------------

QDialogSkinBase *DesktopInputController::cardAt(const QPoint &globalPos) const
{
    // What lies under the pointer: another program's window over the
    // desktop hides the cards there.
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    if (!under)
        return nullptr;
    // The drag preview follows the pointer and takes no input: what lies
    // under it counts.
    if (under->window() == QDrapHandler::instance()->dragItem())
        under = m_host.window;
    for (QDialogSkinBase *card : m_host.cards()) {
        if (card->isVisible() && (card == under || card->isAncestorOf(under)))
            return card;
    }
    if (under->window() != m_host.window && under->window() != m_host.wallpaperWindow)
        return nullptr;
    for (QDialogSkinBase *card : m_host.cards()) {
        if (card->isVisible() && card->rect().contains(card->mapFromGlobal(globalPos)))
            return card;
    }
    return nullptr;
}

bool DesktopInputController::isPointInCard(const QPoint &globalPos, bool *notTodo) const
{
    const QDialogSkinBase *card = cardAt(globalPos);
    if (notTodo)
        *notTodo = !card || card->partitionType() != CardFilterTodo;
    return card != nullptr;
}

// --- files --------------------------------------------------------------------------

QString DesktopInputController::desktopFolderPath()
{
    return QDir::toNativeSeparators(platform::userFolder(platform::UserFolder::Desktop));
}

void DesktopInputController::moveFilesIntoDesktop(bool copy, const QStringList &paths)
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

void DesktopInputController::paste()
{
    // Files cut in a file manager or a card move; everything else is copied.
    const platform::ClipboardFiles files = platform::readFileMimeData(QApplication::clipboard()->mimeData());
    if (!files.paths.isEmpty())
        moveFilesIntoDesktop(files.mode != platform::FileTransferMode::Move, files.paths);
}

// --- events ----------------------------------------------------------------------------

bool DesktopInputController::mousePress(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        m_host.desktopClicked();
        return false;
    }
    m_rightPressOnBareDesktop = !cardAt(event->globalPos());
    event->accept();
    if (m_rightPressOnBareDesktop)
        m_host.desktopClicked();
    return true;
}

bool DesktopInputController::mouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        clearDesktopIconSelection();
        return false;
    }
    const bool pressedOnBare = m_rightPressOnBareDesktop;
    m_rightPressOnBareDesktop = false;
    event->accept();
    if (!pressedOnBare || cardAt(event->globalPos()))
        return true;
    clearDesktopIconSelection();
    showBackgroundMenu(event->globalPos());
    return true;
}

void DesktopInputController::showBackgroundMenu(const QPoint &globalPos)
{
    const QString folder = desktopFolderPath();
    // The desktop folder's own background menu (its verbs, the New entries
    // and the registered folder-menu extensions); paste is the host's, so
    // that the files land where the cards claim them. The small menu serves
    // where that menu cannot be shown.
    const float ratio = devicePixelRatioFor();
    const QPoint physical(int(globalPos.x() * ratio), int(globalPos.y() * ratio));
    const QPointer<DesktopInputController> self(this);
    const QSet<QString> snapshot = NewItemRename::folderEntrySnapshot(folder);
    const int shown =
        SysContextMenu::execBackgroundMenu(m_host.window, physical, folder, [self](const QString &verb) {
            if (verb.compare(QLatin1String("paste"), Qt::CaseInsensitive) != 0
                && verb.compare(QLatin1String("pastelink"), Qt::CaseInsensitive) != 0)
                return false;
            if (self)
                self->paste();
            return true;
        });
    if (!self)
        return;
    if (shown == -2) {
        showDesktopBackgroundMenu(m_host.window, globalPos, folder, [this] { paste(); });
        return;
    }
    // An item made through the menu lands in whichever card claims it; that
    // card opens its rename editor.
    for (QDialogSkinBase *card : m_host.cards()) {
        auto *desktopCard = qobject_cast<QDialogDesktopCard *>(card);
        if (desktopCard && desktopCard->isVisible() && desktopCard->partitionType() != CardFilterCustom
            && desktopCard->partitionType() != CardFilterTodo)
            desktopCard->watchNewItems(folder, snapshot);
    }
}

bool DesktopInputController::mouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_host.canUseCleanMode() || cardAt(event->globalPos()))
        return false;
    m_host.toggleCleanMode();
    event->accept();
    return true;
}

bool DesktopInputController::wheel(QWheelEvent *event)
{
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) || delta == 0)
        return false;
    qCDebug(lcDesktop) << "QDialogDesktopManager::wheelEvent" << delta;
    m_pendingIconSize = QSettingManager::instance()->deskIconSize() + (delta > 0 ? 1 : -1);
    event->accept();
    QTimer::singleShot(100, this, [this] {
        if (m_pendingIconSize == -1)
            return;
        QSettingManager::instance()->setDeskIconSize(m_pendingIconSize);
        m_pendingIconSize = -1;
    });
    return true;
}

bool DesktopInputController::keyPress(QKeyEvent *event)
{
    // A dialog closes on Escape and accepts on Enter; the desktop does neither.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Enter)
        return true;
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
        paste();
    return false;
}

void DesktopInputController::dragMove(QDragMoveEvent *event)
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

void DesktopInputController::drop(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData(), true);
    if (paths.isEmpty() || QDrapHandler::instance()->isOleDragging()) {
        event->ignore();
        return;
    }
    const QPoint global = m_host.window->mapToGlobal(event->pos());
    QDialogSkinBase *target = nullptr;
    for (QDialogSkinBase *card : m_host.cards()) {
        if (card->isVisible() && card->partitionType() != CardFilterTodo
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
    const bool copy =
        !(event->possibleActions() & Qt::MoveAction) || QDialogDesktopCard::decideCopy(sources, desktop);
    moveFilesIntoDesktop(copy, sources);
}

// --- dragging card items out ----------------------------------------------------------

void DesktopInputController::dragPointerMoved(const QPoint &pos)
{
    QDrapHandler *handler = QDrapHandler::instance();
    bool showPreview = true;
    const bool inCard = isPointInCard(pos, &showPreview);
    if (inCard != g_lastInCard) {
        qCDebug(lcDesktop) << "[inChildCard] slot decision" << (inCard ? "pause" : "request_OLE_start")
                           << "showDrag=" << showPreview << "pos=" << pos << "paused=" << handler->isPaused()
                           << "running=" << handler->isRunning();
        g_lastInCard = inCard;
        g_startLogged = false;
    }
    if (inCard) {
        handler->setPaused(true);
        handler->dragItem()->setVisible(showPreview && !handler->isIdle());
        return;
    }
    QTooltipsEx::hideText();
    if (handler->isOleDragging())
        return;
    const QPointer<DesktopInputController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->beginSystemDrag();
    });
}

void DesktopInputController::beginSystemDrag()
{
    QDrapHandler *handler = QDrapHandler::instance();
    if (isPointInCard(QCursor::pos(), nullptr) || !handler->isRunning() || !handler->isPaused()
        || handler->isOleDragging()) {
        qCDebug(lcDesktop) << "[inChildCard] OLE start aborted: back in card before start";
        return;
    }
    if (!g_startLogged) {
        qCDebug(lcDesktop) << "[inChildCard] calling IDragHelper->startOleDrag()"
                           << "paused=" << handler->isPaused() << "running=" << handler->isRunning();
        g_startLogged = true;
    }
    // A button released before this step: the next poll ends the drag.
    if (!platform::isPrimaryMouseButtonDown())
        return;
    handler->setPaused(false);
    handler->dragItem()->hide();
    handler->startOleDrag(handler->dragItem()->itemPaths());
    // Cancelled by a return over a card: the own phase goes on.
    if (!handler->isIdle() && !handler->isPaused())
        handler->finishDrag();
}
