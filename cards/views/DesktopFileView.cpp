/*
 * Shows the card's rows as tiles or list lines and turns mouse and keyboard input into selection,
 * renames and drags. The card passes its rows through setRows, which updates the model and holds
 * the scroll position. Moving with the button down on a selected item puts the base class into its
 * dragging state, from which it calls startDrag; that either reports the drag to the card or
 * begins the internal one. An internal drag lasts from beginInternalDrag to endInternalDrag, which
 * press, release, hiding, Escape and a lost mouse grab lead to. The rows share one timer for icon
 * retries, and its timeout repaints the viewport.
 */
#include "cards/views/DesktopFileView.h"

#include "cards/CardsLog.h"
#include "cards/QDragItem.h"
#include "cards/views/CardItemMetrics.h"
#include "cards/views/DesktopFileDelegate.h"
#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/QCardItem.h"
#include "core/ImageHelpers.h"
#include "core/QSettingManager.h"
#include "widgets/QSuspendedScrollBar.h"
#include "widgets/SelectionRubberBandStyle.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kViewportMargin = 8;
constexpr int kMinimumListWidth = 80;

int iconSizeSetting()
{
    return QSettingManager::instance()->deskIconSize();
}

} // namespace

DesktopFileView::DesktopFileView(QWidget *parent, int skinId)
    : QListView(parent)
    , m_model(new DesktopFileModel(this))
    , m_itemPainter(new QCardItem(0, this))
    , m_rubberBandStyle(std::make_unique<SelectionRubberBandStyle>())
{
    m_itemPainter->initForSkin(skinId);
    // Only the painter follows the signal here; applyGrid reads the setting afresh when the style
    // is set or a list is resized.
    connect(QSettingManager::instance(), &QSettingManager::sigDesktopIconSizeChanged, m_itemPainter,
            &QCardItem::slotIconSizeChanged);
    // The painter is a child widget used for drawing only, so it must not appear over the rows
    // itself.
    m_itemPainter->hide();
    m_iconRetryTimer.setSingleShot(true);
    connect(&m_iconRetryTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            viewport()->update();
    });
    setModel(m_model);
    setItemDelegate(new DesktopFileDelegate(this));

    setSelectionMode(ExtendedSelection);
    setEditTriggers(EditKeyPressed);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(kViewportMargin, kViewportMargin, kViewportMargin, kViewportMargin);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_scrollBar = new QSuspendedScrollBar(Qt::Vertical, true, this, this, verticalScrollBar());

    setStyle(m_rubberBandStyle.get());
    setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    setResizeMode(Adjust);
    setItemStyle(false);
}

DesktopFileView::~DesktopFileView()
{
    // The callbacks go first so that nothing the teardown triggers, such as an editor closing,
    // reaches the card.
    clearCallbacks();
    // The preview was created without a parent, so nothing else here deletes it.
    delete m_dragPreview;
    // Rows still here are deleted with the view's children, after its
    // members (the icon cache) are gone.
    m_model->syncRows({}, QString(), nullptr);
    for (DesktopFileRow *row : findChildren<DesktopFileRow *>(QString(), Qt::FindDirectChildrenOnly))
        row->detachFromView();
    // The rows are children of the view and go with it; the style must
    // outlive the view's use of it.
    setStyle(nullptr);
}

// --- styles and grid ------------------------------------------------------------------

QSize DesktopFileView::gridSizeFor(bool list, int iconSize, int viewportWidth)
{
    const CardItemMetrics &m = CardItemMetrics::forSize(iconSize);
    if (list)
        return QSize(std::max(kMinimumListWidth, viewportWidth), m.rowHeight);
    return m.tile;
}

void DesktopFileView::setItemStyle(bool list)
{
    m_listStyle = list;
    m_itemPainter->setItemStyle(list ? 1 : 0);
    if (list) {
        setViewMode(ListMode);
        setFlow(TopToBottom);
        setWrapping(false);
    } else {
        setViewMode(IconMode);
        setFlow(LeftToRight);
        setWrapping(true);
    }
    // Static movement turns dragging off in QListView, so setDragEnabled has to come after it.
    setMovement(Static);
    setDragEnabled(true);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionRectVisible(true);
    applyGrid();
}

void DesktopFileView::applyGrid()
{
    const QSize grid = gridSizeFor(m_listStyle, iconSizeSetting(), viewport()->width());
    // Setting the grid lays the items out again, so an unchanged size is skipped.
    if (grid != gridSize())
        setGridSize(grid);
}

void DesktopFileView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (m_listStyle)
        applyGrid();
    if (m_scrollBar)
        m_scrollBar->updateGeometryInParent();
}

// --- rows --------------------------------------------------------------------------------

int DesktopFileView::firstVisibleRow() const
{
    int lo = 0;
    int hi = m_model->rowCount();
    // The bisection needs rectangles that do not move up as the position grows, which both layouts
    // give. With list rows 30 high and a scroll value of 100, row 2 ends at -11 and row 3 at 19,
    // so the answer is 3. When no row qualifies, lo reaches the row count and the result is -1.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (visualRect(m_model->index(mid)).bottom() < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < m_model->rowCount() ? lo : -1;
}

void DesktopFileView::setRows(const QList<DesktopFileRow *> &rows, const QString &filter)
{
    QPointer<DesktopFileRow> anchor;
    int anchorTop = 0;
    // The first visible row serves as an anchor only while the filter is unchanged, no editor is
    // open and the view is scrolled down; otherwise the scroll position is not corrected.
    if (filter == m_filterText && !m_editingRow && verticalScrollBar()->value() > 0) {
        const int first = firstVisibleRow();
        if (first >= 0) {
            anchor = m_model->rowAt(first);
            anchorTop = visualRect(m_model->index(first)).top();
        }
    }
    m_model->syncRows(rows, filter, m_editingRow);
    if (isDragPreviewVisible() && (!m_internalDragRow || !m_internalDragRow->isInModel()))
        endInternalDrag();
    m_filterText = filter;
    if (anchor && anchor->isInModel()) {
        const int top = visualRect(m_model->indexOf(anchor)).top();
        // If two list rows of 30 appear above an anchor whose top was at -10, its top is now 50;
        // the scroll value grows by 60 and brings it back to -10.
        if (top != anchorTop)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + top - anchorTop);
    }
    viewport()->update();
}

void DesktopFileView::updateRow(const DesktopFileRow *row)
{
    const QModelIndex index = m_model->indexOf(row);
    if (index.isValid())
        update(index);
}

QList<DesktopFileRow *> DesktopFileView::visibleRows() const
{
    QList<DesktopFileRow *> rows;
    const QRect area = viewport()->rect();
    const int first = firstVisibleRow();
    if (first < 0)
        return rows;
    for (int i = first; i < m_model->rowCount(); ++i) {
        const QRect r = visualRect(m_model->index(i));
        if (r.top() > area.bottom())
            break;
        if (r.intersects(area))
            rows.append(m_model->rowAt(i));
    }
    return rows;
}

DesktopFileRow *DesktopFileView::rowAtGlobalPos(const QPoint &globalPos) const
{
    const QPoint local = viewport()->mapFromGlobal(globalPos);
    if (!viewport()->rect().contains(local))
        return nullptr;
    // A point between items gives an invalid index, and so null.
    return m_model->rowAt(indexAt(local));
}

void DesktopFileView::armIconRetry(int ms)
{
    // An earlier timeout serves this request too: its repaint asks for icons again, and a row
    // still waiting arms the timer anew. With 300 ms left, a request for 80 restarts the timer;
    // with 50 left, a request for 400 changes nothing.
    if (m_iconRetryTimer.isActive() && m_iconRetryTimer.remainingTime() <= ms)
        return;
    m_iconRetryTimer.start(ms);
}

// --- renaming ------------------------------------------------------------------------------

bool DesktopFileView::startRename(DesktopFileRow *row)
{
    const QModelIndex index = m_model->indexOf(row);
    if (!index.isValid() || !isVisible())
        return false;
    if (m_editingRow && m_editingRow != row)
        return false;
    if (m_editingRow == row && state() == EditingState)
        return true;
    setCurrentIndex(index);
    scrollTo(index);
    edit(index);
    // edit() opens nothing for a row that is not editable, so success is read back from the state.
    return m_editingRow == row && state() == EditingState;
}

void DesktopFileView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QListView::closeEditor(editor, hint);
    // Cleared before the callback, so that a setRows made from it applies the filter to this row
    // again.
    m_editingRow.clear();
    if (m_callbacks.onEditorClosed)
        m_callbacks.onEditorClosed();
}

// --- input -----------------------------------------------------------------------------------

void DesktopFileView::activateForInput()
{
    QWidget *top = window();
    if (top && !top->isActiveWindow())
        top->activateWindow();
    setFocus(Qt::MouseFocusReason);
}

void DesktopFileView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        activateForInput();
        m_doubleClickOnItem = false;
        endInternalDrag();
        m_pressOnItem = indexAt(event->pos()).isValid();
    }
    QListView::mousePressEvent(event);
}

void DesktopFileView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        // Without the left button no drag can be going on, so one left over ends without a drop.
        endInternalDrag();
        QListView::mouseMoveEvent(event);
        return;
    }
    if (m_pressOnItem) {
        if (m_internalDragRow) {
            moveInternalDrag(event->globalPos());
            return;
        }
        const QModelIndex current = currentIndex();
        // Returning without the base class keeps a press on an item that cannot be dragged from
        // turning into a selection drag.
        if (state() == EditingState || !(m_model->flags(current) & Qt::ItemIsDragEnabled)
            || !selectionModel()->isSelected(current))
            return;
        // In this state the base class calls startDrag once the pointer has moved the start
        // distance. An internal drag begun there gets its preview placed right after the base
        // call.
        setState(DraggingState);
    }
    QListView::mouseMoveEvent(event);
    if (m_internalDragRow)
        moveInternalDrag(event->globalPos());
    if (state() == DragSelectingState)
        viewport()->update();
}

void DesktopFileView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_doubleClickOnItem = indexAt(event->pos()).isValid();
    QListView::mouseDoubleClickEvent(event);
}

void DesktopFileView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const bool endsDoubleClick = m_doubleClickOnItem;
    m_doubleClickOnItem = false;
    // Copied first because endInternalDrag clears the member. Both pointers are guarded because a
    // callback may delete the row or the view.
    const QPointer<DesktopFileRow> dragged = m_internalDragRow;
    const QPointer<DesktopFileView> self(this);
    endInternalDrag();
    if (dragged && m_callbacks.onInternalDrop)
        m_callbacks.onInternalDrop(dragged, event->globalPos());
    if (!self)
        return;
    m_pressOnItem = false;
    // Read now because the base class resets the state on release.
    const bool banding = state() == DragSelectingState;
    {
        // No click is reported for the release that ends a double click
        // which opened an item.
        const QSignalBlocker blocker(endsDoubleClick ? this : nullptr);
        QListView::mouseReleaseEvent(event);
    }
    if (banding)
        viewport()->update();
}

void DesktopFileView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_internalDragRow) {
        endInternalDrag();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void DesktopFileView::hideEvent(QHideEvent *event)
{
    endInternalDrag();
    QListView::hideEvent(event);
}

bool DesktopFileView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::UngrabMouse)
        endInternalDrag();
    const bool handled = QListView::viewportEvent(event);
    if (event->type() == QEvent::Paint && !m_rowsPainted && m_model->rowCount() > 0) {
        m_rowsPainted = true;
        qCDebug(lcCards) << "first rows painted:" << m_model->rowCount() << "rows";
    }
    return handled;
}

// --- dragging ----------------------------------------------------------------------------------

void DesktopFileView::startDrag(Qt::DropActions)
{
    DesktopFileRow *row = m_model->rowAt(currentIndex());
    if (!row || !row->isOrdinary())
        return;
    if (row->fileData().isSpecial) {
        if (m_callbacks.canInternalDrag && m_callbacks.canInternalDrag())
            beginInternalDrag(row);
        return;
    }
    if (m_callbacks.onStartDrag)
        m_callbacks.onStartDrag(row);
}

bool DesktopFileView::beginInternalDrag(DesktopFileRow *row)
{
    if (!row || !row->isOrdinary() || !row->isInModel())
        return false;
    if (!m_dragPreview)
        m_dragPreview = new QDragItem;
    // icon() may return null and start a load; the preview does not wait for it and takes a stock
    // icon.
    QPixmap icon = row->icon();
    if (icon.isNull())
        icon = QPixmap::fromImage(stockFolderOrDocumentIcon(row->fileData().isDir));
    const QSize side = m_listStyle ? QSize(24, 24) : QSize(36, 36);
    m_dragPreview->setDragData(QStringList(), icon, side.width(), side.height(), row->displayText());
    m_dragPreview->setTextColor(m_itemPainter->captionColor());
    // The preview is first shown by moveInternalDrag, so a drag can exist without a visible one.
    // That is why endInternalDrag tests both.
    m_internalDragRow = row;
    return true;
}

bool DesktopFileView::isDragPreviewVisible() const
{
    return m_dragPreview && m_dragPreview->isVisible();
}

void DesktopFileView::moveInternalDrag(const QPoint &globalPos)
{
    if (!m_internalDragRow || !m_dragPreview)
        return;
    // Placed before it is shown, so that it does not flash up at its previous position.
    m_dragPreview->centreOn(globalPos);
    m_dragPreview->show();
    if (m_callbacks.onInternalDragMoved)
        m_callbacks.onInternalDragMoved(globalPos);
}

void DesktopFileView::endInternalDrag()
{
    // Lets callers end a drag without asking whether one runs, and keeps onInternalDragEnded to
    // one call per drag. The row is cleared and the preview hidden before that callback, so a
    // nested call returns here.
    if (!m_internalDragRow && !isDragPreviewVisible())
        return;
    m_internalDragRow.clear();
    if (m_dragPreview)
        m_dragPreview->hide();
    if (m_callbacks.onInternalDragEnded)
        m_callbacks.onInternalDragEnded();
}
