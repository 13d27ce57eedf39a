// The desktop host's part of dragging card items: while the pointer is over
// a card the drag is the cards' own (the handler paused, the preview shown
// except over the to-do card); once it leaves every card the host hands the
// items to a system drag, which other programs take as files. Coming back
// over a card pauses the handler again, which cancels the system drag.
#include "desktop/QDialogDesktopManager.h"
#include "desktop/monitor/DesktopLog.h"

#include "cards/QDragItem.h"
#include "cards/QDrapHandler.h"
#include "platform/mousestate.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QCursor>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {
// The last decision, process-wide: the pointer was over a card.
bool g_lastInCard = true;
// The start line is written once per phase outside the cards.
bool g_startLogged = false;
} // namespace

void QDialogDesktopManager::slotMouseGlobalPosChanged(QPoint pos)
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
    const QPointer<QDialogDesktopManager> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->beginOleDragOut();
    });
}

void QDialogDesktopManager::beginOleDragOut()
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
