/*
 * Runs the table's mouse handling, rubber band, selection saving and row backgrounds. Presses and
 * releases go to the cell's delegate first; what it doesn't consume goes to the row check box test
 * or to QTableView. A left press records the anchor point and scroll offsets, moves update the
 * band and the selection from them, and the release resets the drag flags. Presses and moves also
 * store a record in the row's item through the model, for delegates to read when painting. The
 * band works in view coordinates, whereas events, cells and records use viewport coordinates.
 */
#include "CustomTableView.h"

#include "widgets/QSuspendedScrollBar.h"
#include "widgets/table/CustomHeaderView.h"
#include "widgets/table/CustomItemDelegate.h"
#include "widgets/table/CustomModelItem.h"
#include "widgets/table/CustomTableModel.h"
#include "widgets/table/QRubberBandLw.h"
#include "widgets/table/mevent.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {
const QColor kEvenRow(0xF6, 0xF9, 0xFC);
const QColor kOddRow(0xFF, 0xFF, 0xFF);
const QColor kSeparator(0xE9, 0xE9, 0xE9);
const QColor kBottomLine(0xF0, 0xF4, 0xF8);
constexpr int kRowCheckBoxSide = 26;
constexpr int kRowCheckBoxLeft = 14;
// A consumed release still reaches QTableView when the pointer stayed closer than this to the
// press point on both axes.
constexpr int kConsumedReleaseSlack = 50;
} // namespace

CustomTableView::CustomTableView(QWidget *parent)
    : QTableView(parent)
{
    registerMeventType();
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    setShowGrid(false);
    // Scroll values are then pixels, which updateRubberBand() relies on when it shifts the anchor.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_overlayBar = new QSuspendedScrollBar(Qt::Vertical, true, this, this, verticalScrollBar());
    m_rubberBand = new QRubberBandLw(this);
    m_rubberBand->hide();
}

CustomTableView::~CustomTableView()
{
    delete m_rubberBand;
}

void CustomTableView::setModel(QAbstractItemModel *model)
{
    if (m_model)
        disconnect(this, nullptr, m_model, nullptr);
    m_model = qobject_cast<CustomTableModel *>(model);
    if (m_model) {
        connect(this, &CustomTableView::signalMouseLeave, m_model, &CustomTableModel::slotMouseLeave);
        connect(this, &CustomTableView::signalRowEntered, m_model, &CustomTableModel::slotRowEntered);
    }
    // Made on each call, so UniqueConnection is what keeps one row entry from being reported
    // several times.
    connect(this, &QAbstractItemView::entered, this, &CustomTableView::sotRowEntered, Qt::UniqueConnection);
    QTableView::setModel(model);
}

void CustomTableView::setHeaderView(CustomHeaderView *header)
{
    if (!header)
        return;
    m_header = header;
    setHorizontalHeader(header);
    header->show();
    connect(this, SIGNAL(signalUpdateHeaderCheckBox()), header, SLOT(slotUpdateCheckBox()));
    // Read only at this moment: saveSelectStatus must be set before the header is installed for
    // its check box to save the selection.
    if (saveSelectStatus)
        connect(header, &CustomHeaderView::sigCheckBoxClicked, this, &CustomTableView::slotNeedSaveSelectStatus);
}

void CustomTableView::sotRowEntered(QModelIndex index)
{
    emit signalRowEntered(index);
}

// Copies the selection into the row items. selectedRows() lists the column 0 indexes of rows
// selected in full, which is why each row is compared through its column 0 index.
void CustomTableView::slotNeedSaveSelectStatus()
{
    if (!saveSelectStatus || !m_model)
        return;
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (auto *item = qobject_cast<CustomModelItem *>(m_model->itemAt(r)))
            item->setSelected(selected.contains(m_model->index(r, 0)));
    }
    emit signalRealSelectChanged();
}

bool CustomTableView::isInCheckBox(const QModelIndex &index, const QPoint &point)
{
    const QRect cell = visualRect(index);
    // Fixed from the left and centred in height: a cell at left 0, top 40, height 40 gives a box
    // from (14, 47), 26 pixels square.
    const QRect box(cell.left() + kRowCheckBoxLeft, cell.top() + (cell.height() - kRowCheckBoxSide) / 2,
                    kRowCheckBoxSide, kRowCheckBoxSide);
    return box.contains(point);
}

// Adds the size of the visible headers: under a 30 pixel header, viewport point (10, 5) is (10,
// 35) in the view.
QPoint CustomTableView::toViewCoordinates(const QPoint &viewportPos) const
{
    const int dx = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int dy = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    return viewportPos + QPoint(dx, dy);
}

QPoint CustomTableView::toViewportCoordinates(const QPoint &viewPos) const
{
    const int dx = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int dy = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    return viewPos - QPoint(dx, dy);
}

QRect CustomTableView::cellRect(const QModelIndex &index) const
{
    const bool grid = showGrid();
    int x = columnViewportPosition(index.column());
    if (grid && isRightToLeft())
        ++x;
    const int y = rowViewportPosition(index.row());
    // With a grid, the last pixel column and row are left to the grid line. The qualified call is
    // needed because rowHeight alone names a value of this class, as in paintEvent().
    return QRect(x, y, columnWidth(index.column()) - (grid ? 1 : 0),
                 QTableView::rowHeight(index.row()) - (grid ? 1 : 0));
}

bool CustomTableView::askDelegate(const QModelIndex &index, QMouseEvent *event)
{
    if (!index.isValid())
        return false;
    auto *delegate = qobject_cast<CustomItemDelegate *>(itemDelegate(index));
    return delegate && delegate->cellMouseEvent(cellRect(index), event, index);
}

bool CustomTableView::inRowCheckBox(const QModelIndex &index, const QPoint &viewportPos)
{
    if (!checkableRows || rubberBandDisabled || !index.isValid() || !model())
        return false;
    return isInCheckBox(model()->index(index.row(), 0), viewportPos);
}

void CustomTableView::repaintRow(int row)
{
    if (!model() || row < 0)
        return;
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        update(model()->index(row, c));
}

void CustomTableView::forwardMouseRecord(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || !model())
        return;
    mevent record;
    record.button = int(event->button());
    record.type = int(event->type());
    record.x = event->pos().x();
    record.y = event->pos().y();
    // The model keeps one item per row, so the column of the index doesn't matter. Positions stay
    // in viewport coordinates, to match the option.rect a delegate compares them with.
    model()->setData(index, QVariant::fromValue(record), Qt::UserRole);
    repaintRow(index.row());
}

void CustomTableView::clearMouseRecord(const QModelIndex &index)
{
    if (!m_model || !m_model->itemAt(index))
        return;
    m_model->setData(index, QVariant::fromValue(mevent()), Qt::UserRole);
    repaintRow(index.row());
}

void CustomTableView::updateRubberBand()
{
    if (rubberBandDisabled)
        return;
    // Moves the anchor with the content: pressed at y 100 with scroll 0, then scrolled to 40, the
    // anchor is drawn at 60.
    const QPoint shift(m_pressScrollX - m_scrollX, m_pressScrollY - m_scrollY);
    QRect band = QRect(m_pressPoint + shift, m_currentPoint).normalized();
    const QHeaderView *vh = verticalHeader();
    const QHeaderView *hh = horizontalHeader();
    const QScrollBar *vbar = verticalScrollBar();
    const QScrollBar *hbar = horizontalScrollBar();
    // The limits reach one pixel past the free area: a 30 pixel header gives a top of at least 29,
    // and no header gives -1.
    band.setLeft(std::max(band.left(), vh->isVisible() ? vh->width() - 1 : -1));
    band.setTop(std::max(band.top(), hh->isVisible() ? hh->height() - 1 : -1));
    band.setRight(std::min(band.right(), vbar->isVisible() ? width() - vbar->width() + 1 : width() + 1));
    band.setBottom(std::min(band.bottom(), hbar->isVisible() ? height() - hbar->height() + 1 : height() + 1));
    m_rubberBand->setGeometry(band);
    m_rubberBand->setVisible(m_pressing);
}

// Selects from row to the last row, for a drag that began below the rows: with 10 rows, reaching
// row 7 selects 7 to 9.
void CustomTableView::selectRowsFrom(int row)
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model())
        return;
    const int last = model()->rowCount() - 1;
    const int lastColumn = model()->columnCount() - 1;
    if (last < 0 || lastColumn < 0)
        return;
    const QModelIndexList indexes = selection->selectedIndexes();
    if (!indexes.isEmpty()) {
        int minRow = indexes.first().row();
        int maxRow = minRow;
        for (const QModelIndex &i : indexes) {
            minRow = std::min(minRow, i.row());
            maxRow = std::max(maxRow, i.row());
        }
        // The selection already reaches from row to the end; leaving it alone avoids needless
        // selection signals on each move.
        if (minRow == row && maxRow == last)
            return;
    }
    selection->select(QItemSelection(model()->index(row, 0), model()->index(last, lastColumn)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CustomTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const bool consumed = askDelegate(index, event);
    if (event->button() == Qt::LeftButton) {
        // A press on a row check box waits for the release.
        if (!consumed && !inRowCheckBox(index, event->pos()))
            QTableView::mousePressEvent(event);
        m_pressPoint = m_currentPoint = toViewCoordinates(event->pos());
        m_moved = false;
        m_pressScrollX = m_scrollX = horizontalScrollBar()->value();
        m_pressScrollY = m_scrollY = verticalScrollBar()->value();
        // A press on empty space lets mouseMoveEvent() select rows itself; one on a row leaves
        // that to QTableView.
        m_pressOnRow = rowAt(event->pos().y()) >= 0;
        m_pressInCheckColumn = checkableRows && index.isValid() && index.column() == 0;
        if (consumed) {
            // Reuses the check column flag to keep later moves from dragging a selection. The
            // delegate is asked only for valid indexes, so m_pressing ends up false and the band
            // stays hidden.
            m_pressInCheckColumn = true;
            m_pressing = !index.isValid();
        } else {
            m_pressing = true;
        }
        updateRubberBand();
    } else if (!consumed && (index.column() != 0 || !checkableRows)) {
        // An invalid index has column -1, so a press on empty space gets here. In checkable tables
        // a press on column 0 is held back, which leaves the selection as it is.
        QTableView::mousePressEvent(event);
    }
    forwardMouseRecord(event);
}

void CustomTableView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressing)
        m_moved = true;
    if (m_pressing && !m_pressInCheckColumn && !rubberBandDisabled) {
        m_scrollX = horizontalScrollBar()->value();
        m_scrollY = verticalScrollBar()->value();
        m_currentPoint = toViewCoordinates(event->pos());
        updateRubberBand();
        if (!m_pressOnRow) {
            const int row = rowAt(event->pos().y());
            // Back over empty space the drag spans no row any more, so the selection is dropped;
            // outside the viewport it is kept.
            if (row < 0 && viewport()->rect().contains(event->pos())) {
                clearSelection();
                slotNeedSaveSelectStatus();
            } else if (row >= 0) {
                selectRowsFrom(row);
                slotNeedSaveSelectStatus();
            }
        }
    }
    if (!m_pressInCheckColumn) {
        // With the band disabled, a drag isn't passed on, so it can't extend the selection; plain
        // hovering still is.
        if (!rubberBandDisabled || !m_pressing)
            QTableView::mouseMoveEvent(event);
        slotNeedSaveSelectStatus();
    }
    if (rowAt(event->pos().y()) < 0)
        emit signalMouseLeave();
    forwardMouseRecord(event);
}

void CustomTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const bool consumed = askDelegate(index, event);
    if (event->button() == Qt::LeftButton) {
        if (!consumed) {
            if (inRowCheckBox(index, event->pos())) {
                const QModelIndex first = model()->index(index.row(), 0);
                // Column 0 stands for the row in deciding the toggle, and the Rows flag applies it
                // to the whole row without touching others.
                const auto command = selectionModel()->isSelected(first) ? QItemSelectionModel::Deselect
                                                                         : QItemSelectionModel::Select;
                selectionModel()->select(index, command | QItemSelectionModel::Rows);
                slotNeedSaveSelectStatus();
            } else {
                QTableView::mouseReleaseEvent(event);
            }
        } else {
            const QPoint delta = toViewCoordinates(event->pos()) - m_pressPoint;
            // m_moved is set only while m_pressing, so a press the delegate consumed passes at
            // once. Otherwise a move of (30, 10) passes and one of (60, 0) doesn't.
            if (!m_moved
                || (std::abs(delta.x()) < kConsumedReleaseSlack && std::abs(delta.y()) < kConsumedReleaseSlack))
                QTableView::mouseReleaseEvent(event);
        }
        m_pressing = false;
        m_moved = false;
        m_pressInCheckColumn = false;
        if (!rubberBandDisabled)
            m_rubberBand->hide();
    } else if (event->button() == Qt::RightButton && !consumed) {
        if (!index.isValid() && selectionModel())
            selectionModel()->clear();
        if (!m_pressing) {
            emit signalUpdateHeaderCheckBox();
            emit signalContextMenu(nullptr, index);
        }
    }
    // Otherwise the item would keep its press record and could go on being painted as pressed.
    clearMouseRecord(index);
    slotNeedSaveSelectStatus();
}

void CustomTableView::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    const int key = event->key();
    // These keys can change the selection, and with it the header's select-all state.
    if (key == Qt::Key_A || key == Qt::Key_Up || key == Qt::Key_Down)
        emit signalUpdateHeaderCheckBox();
}

void CustomTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    emit signalUpdateHeaderCheckBox();
}

bool CustomTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        emit signalMouseLeave();
        // m_currentPoint is in view coordinates, while indexAt() expects viewport ones.
        clearMouseRecord(indexAt(toViewportCoordinates(m_currentPoint)));
    }
    return QTableView::viewportEvent(event);
}

void CustomTableView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The dynamic property marks the first show, so the bar is placed below the header once; later
    // header changes don't alter its margins here.
    if (!property("FIRST_SHOW").toBool()) {
        setProperty("FIRST_SHOW", true);
        const int top = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
        m_overlayBar->setMargins(0, top, 2, 0);
        m_overlayBar->updateGeometryInParent();
    }
}

void CustomTableView::paintEvent(QPaintEvent *event)
{
    if (!model() || !paintRowBackgrounds) {
        QTableView::paintEvent(event);
        return;
    }
    {
        // This painter must be gone before QTableView::paintEvent() opens its own on the same
        // viewport, hence the inner block.
        QPainter p(viewport());
        const bool grid = showGrid();
        const int lastRow = model()->rowCount() - 1;
        const int lastColumn = model()->columnCount() - 1;
        for (const QRect &r : event->region()) {
            int firstRow = rowAt(r.top());
            int endRow = rowAt(r.bottom());
            // No row at an edge gives -1: with three rows of 40 pixels and a region down to y 200,
            // endRow becomes 2. An empty model gives lastRow -1 and the row loop doesn't run.
            if (firstRow < 0)
                firstRow = 0;
            if (endRow < 0)
                endRow = lastRow;
            int firstCol = columnAt(isRightToLeft() ? r.right() : r.left());
            int endCol = columnAt(isRightToLeft() ? r.left() : r.right());
            if (firstCol < 0)
                firstCol = 0;
            if (endCol < 0)
                endCol = lastColumn;
            if (firstCol > endCol)
                std::swap(firstCol, endCol);
            for (int row = firstRow; row <= endRow; ++row) {
                if (isRowHidden(row))
                    continue;
                for (int col = firstCol; col <= endCol; ++col) {
                    const QModelIndex index = model()->index(row, col);
                    if (!index.isValid() || isColumnHidden(col))
                        continue;
                    QRect cell(columnViewportPosition(col), rowViewportPosition(row), columnWidth(col),
                               QTableView::rowHeight(row));
                    if (grid) {
                        cell.adjust(0, 0, -1, -1);
                        if (isRightToLeft())
                            cell.translate(1, 0);
                    }
                    p.fillRect(cell, row % 2 == 0 ? kEvenRow : kOddRow);
                    // Drawn over the last pixel line of the row above, which is already filled
                    // because rows go from top to bottom.
                    if (showRowSeparators)
                        p.fillRect(QRect(cell.left(), cell.top() - 1, cell.width(), 1), kSeparator);
                }
            }
        }
    }
    QTableView::paintEvent(event);
    if (showBottomLine) {
        QPainter p(viewport());
        // Follows the content when it scrolls.
        const int y = model()->rowCount() * rowHeight - 1 - verticalOffset();
        // y counts each row as rowHeight high: 5 rows of 40 scrolled by 30 give 200 - 1 - 30 =
        // 169.
        p.fillRect(QRect(0, y, viewport()->width(), 1), kBottomLine);
    }
}
