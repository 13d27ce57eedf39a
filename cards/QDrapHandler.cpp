#include "cards/QDrapHandler.h"
#include "cards/CardsLog.h"

#include "cards/QDragItem.h"
#include "platform/fileclipboard.h"
#include "platform/mousestate.h"

#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QMimeData>

QDrapHandler *QDrapHandler::instance()
{
    // Never deleted: the preview and the starter live until the process ends.
    static QDrapHandler *handler = new QDrapHandler;
    return handler;
}

QDrapHandler::QDrapHandler()
    : m_dragItem(new QDragItem)
{
    connect(&m_pollTimer, &QTimer::timeout, this, &QDrapHandler::slotTimeout);
}

void QDrapHandler::beginDrag(const QList<QFileData> &items, const QPixmap &icon, int iconWidth, int iconHeight,
                             const QString &label, int intervalMs)
{
    m_paused = true;
    m_idle = false;
    m_dragItem->setDragData(items, icon, iconWidth, iconHeight, label);
    m_lastPos = QCursor::pos();
    m_pollTimer.start(intervalMs);
}

void QDrapHandler::slotTimeout()
{
    const QPoint pos = QCursor::pos();
    // A system drag owns the button; only moves are reported.
    if (!isOleDragging() && !platform::isPrimaryMouseButtonDown()) {
        finishDrag();
        return;
    }
    if (pos == m_lastPos)
        return;
    m_lastPos = pos;
    emit sigMouseGlobalPos(pos);
}

void QDrapHandler::finishDrag()
{
    m_pollTimer.stop();
    emit sigMouseGlobalBtnReleased(QCursor::pos());
    endDrag();
}

void QDrapHandler::cancelDrag()
{
    endDrag();
}

void QDrapHandler::endDrag()
{
    m_dragItem->hide();
    m_pollTimer.stop();
    m_idle = true;
    m_dragItem->clearItems();
}

void QDrapHandler::setPaused(bool paused)
{
    m_paused = paused;
    // Back over a card: the system drag gives the drag back to the cards.
    if (paused && isOleDragging()) {
        if (m_canceller)
            m_canceller();
        else
            QDrag::cancel();
    }
}

QMimeData *QDrapHandler::makeMimeData(const QStringList &paths)
{
    // The file managers' copied-files formats without a drop effect: a drop
    // target decides itself whether it copies or moves.
    QMimeData *data = platform::createFileMimeData(paths, platform::FileTransferMode::Copy, false);
    QStringList plain;
    for (const QString &p : paths) {
        if (!p.isEmpty())
            plain.append(QDir::fromNativeSeparators(p));
    }
    data->setText(plain.join(QLatin1Char('\n')));
    return data;
}

bool QDrapHandler::startOleDrag(const QStringList &paths)
{
    if (!m_dragStarter) {
        m_dragStarter = new IDragHelper;
        m_dragStarter->handler = this;
    }
    qCDebug(lcCards) << "=== Starting Drag Drop Operation === File count:" << paths.size();
    m_dragStarter->dragging = true;
    bool ran = false;
    if (m_runner) {
        ran = m_runner(paths);
    } else {
        // Made on the heap and left to Qt: after the drop the receiving
        // program still asks for the data, and the window system's drag
        // keeps the object until then and deletes it afterwards.
        auto *drag = new QDrag(this);
        drag->setMimeData(makeMimeData(paths));
        QPixmap picture = m_dragItem->grab();
        if (!picture.isNull()) {
            drag->setPixmap(picture);
            drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
        }
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        qCDebug(lcCards) << "drag ended, action:" << int(action);
        ran = true;
    }
    m_dragStarter->dragging = false;
    qCDebug(lcCards) << "=== Drag Drop Operation Completed ===";
    return ran;
}
