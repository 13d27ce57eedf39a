/*
 * Keeps a select-all check box and the view's row selection in step, and paints sections from the
 * hover and press states held in m_columnInfos. Selection changes reach slotUpdateCheckBox(),
 * which derives m_checked and the box's paint state from the number of selected rows; a click
 * travels the other way, from mouseReleaseEvent() to the selection model. Moving the pointer onto
 * a section raises its state from 0 to 1, a press takes 1 to 2 and a release takes 2 back to 1.
 * With the check box column on, left clicks in column 0 are handled here and not passed to the
 * base class.
 */
#include "QBaseHeaderView.h"

#include "widgets/table/TableArt.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

QBaseHeaderView::QBaseHeaderView(QWidget *parent)
    : CustomHeaderView(parent)
{
    setFixedHeight(30);
    setMouseTracking(true);
    // A QHeaderView created on its own starts with unclickable sections and emits no
    // sectionClicked until this is set.
    setSectionsClickable(true);
}

bool QBaseHeaderView::isInCheckBox(const QModelIndex &index, const QPoint &point)
{
    // mouseMoveEvent() passes an invalid index. With a null visual rectangle, whose top left is
    // (0, 0), the box covers x 20 to 35 and y 6 to 21.
    const QRect box(visualRect(index).topLeft() + QPoint(20, 6), QSize(16, 16));
    return box.contains(point);
}

void QBaseHeaderView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // Without this, a replaced selection model that is still alive would go on updating the check
    // box.
    disconnect(m_selectionConnection);
    CustomHeaderView::setSelectionModel(selectionModel);
    if (selectionModel)
        m_selectionConnection = connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                                        &QBaseHeaderView::onSelectionChanged);
}

void QBaseHeaderView::onSelectionChanged(const QItemSelection &, const QItemSelection &deselected)
{
    // slotUpdateCheckBox() is virtual, so an override starts from a cleared state after a
    // deselection; the version in this class recomputes both fields.
    if (m_checkBoxColumn && !deselected.isEmpty()) {
        m_checked = false;
        m_checkBoxState = 0;
    }
    slotUpdateCheckBox();
}

void QBaseHeaderView::slotUpdateCheckBox()
{
    if (!m_checkBoxColumn)
        return;
    const int rows = model() ? model()->rowCount() : 0;
    // selectedRows() counts rows that are selected in all columns. Of 5 rows, 4 selected give
    // state 0 and 5 give state 4; the test for more than 0 keeps an empty table, where 0 equals 0,
    // unchecked.
    const int selected = selectionModel() ? selectionModel()->selectedRows().size() : 0;
    m_checked = selected > 0 && selected == rows;
    m_checkBoxState = m_checked ? 4 : 0;
    updateSection(0);
}

void QBaseHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setFont(QApplication::font());
    painter->fillRect(rect, m_backgroundColor);
    if (m_topLine)
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), m_topLineColor);
    if (m_bottomLine)
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), m_bottomLineColor);

    // A section without settings gets just the background and lines. Every early return below has
    // to restore the painter to balance the save() above.
    const auto it = m_columnInfos.constFind(logicalIndex);
    if (it == m_columnInfos.constEnd()) {
        painter->restore();
        return;
    }
    const HeaderColumnInfo &info = *it;
    if (info.divider && logicalIndex + 1 != m_columnInfos.size()) {
        // At a height of 30, e is 8 and the divider is 13 px tall, starting 8 px below the top.
        const int e = (height() - 14) / 2;
        painter->fillRect(QRect(rect.right(), rect.top() + e, 1, rect.height() - 2 * e - 1), m_bottomLineColor);
    }

    if (logicalIndex == 0 && m_checkBoxColumn) {
        const QRect box(rect.left() + 20, rect.top() + 6, 16, 16);
        tableart::drawHeaderCheckBox(painter, box, m_checkBoxEnabled ? m_checkBoxState : 3);
        painter->restore();
        return;
    }

    QColor pen = m_textColor;
    if (info.sortable)
        pen = info.state == 1 ? m_hoverTextColor : info.state == 2 ? m_pressedTextColor : m_textColor;
    // The text offsets apply to left and right alignment; a centred title ignores them.
    QRect textRect;
    if (info.textAlignment & Qt::AlignLeft)
        textRect = rect.translated(info.textOffsetX, info.textOffsetY);
    else if (info.textAlignment & Qt::AlignRight)
        textRect = rect.adjusted(0, 0, -info.textOffsetX, 0).translated(0, info.textOffsetY);
    else if (info.textAlignment & Qt::AlignHCenter)
        textRect = rect;
    textRect.translate(0, -1);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, pen);
    painter->setPen(pen);
    style()->drawItemText(painter, textRect, info.textAlignment, pal, true, info.title, QPalette::WindowText);

    if (info.sortable && logicalIndex == m_sortedColumn) {
        const int top = int((rect.height() - 14) * 0.5 + info.arrowOffsetY) + rect.top();
        // Stays -1, and so draws no arrow, when neither alignment flag is set. Right-aligned in a
        // section spanning x 0 to 99 with offset 8, the arrow starts at 77 and ends at 90, leaving
        // 8 px before the divider's column.
        int left = -1;
        if (info.arrowAlignment & Qt::AlignLeft)
            left = rect.left() + info.arrowOffsetX;
        else if (info.arrowAlignment & Qt::AlignRight)
            left = rect.right() - info.arrowOffsetX - 14;
        if (left >= 0) {
            const int column = sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 0;
            tableart::drawSortArrow(painter, QRect(left, top, 14, 14), info.state, column);
        }
    }
    painter->restore();
}

void QBaseHeaderView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CustomHeaderView::mousePressEvent(event);
        return;
    }
    const int column = logicalIndexAt(event->pos());
    if (!m_columnInfos.contains(column)) {
        event->accept();
        return;
    }
    // The section that was hovered becomes pressed and the others fall back to normal, so at
    // release state 2 still marks where the press began.
    for (auto it = m_columnInfos.begin(); it != m_columnInfos.end(); ++it)
        it->state = it->state == 1 ? 2 : 0;
    if (column == 0)
        m_checkBoxState = m_checked ? 6 : 2;
    updateSection(0);
    viewport()->update();
    if (column == 0 && m_checkBoxColumn)
        return;
    CustomHeaderView::mousePressEvent(event);
}

void QBaseHeaderView::selectAllRows()
{
    QAbstractItemModel *m = model();
    QItemSelectionModel *selection = selectionModel();
    if (!m || !selection || m->rowCount() == 0 || m->columnCount() == 0)
        return;
    // The range runs from the first to the last cell, which is why an empty model has to return
    // earlier: it has no valid corner indexes.
    const QItemSelection all(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1));
    selection->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void QBaseHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        CustomHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int column = logicalIndexAt(event->pos());
    if (!m_columnInfos.contains(column)) {
        event->accept();
        return;
    }
    for (auto it = m_columnInfos.begin(); it != m_columnInfos.end(); ++it)
        it->state = it->state == 2 ? 1 : 0;
    if (column == 0 && m_checkBoxColumn) {
        // Both branches change the selection, and the model emits selectionChanged during the
        // call, so onSelectionChanged() can run before the next statement here.
        if (m_checked) {
            m_checked = false;
            m_checkBoxState = 0;
            if (selectionModel())
                selectionModel()->clear();
        } else {
            selectAllRows();
            // Selecting may emit selectionChanged and recompute the state;
            // the click itself means "all checked".
            m_checked = true;
            m_checkBoxState = 4;
        }
        // Emitted once the flags are final, so a directly connected slot reads the new value from
        // isChecked().
        emit sigCheckBoxClicked();
    }
    updateSection(0);
    viewport()->update();
    if (column == 0 && m_checkBoxColumn)
        return;
    // QHeaderView emits sectionClicked on release, so holding the event back keeps an unsortable
    // column from sorting.
    if (m_columnInfos.value(column).sortable)
        CustomHeaderView::mouseReleaseEvent(event);
}

void QBaseHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    CustomHeaderView::mouseMoveEvent(event);
    const int column = logicalIndexAt(event->pos());
    if (!m_columnInfos.contains(column))
        return;
    for (auto it = m_columnInfos.begin(); it != m_columnInfos.end(); ++it) {
        int state = it->state;
        // State 2 is left alone in both branches, so a pressed section keeps its look while the
        // pointer is dragged.
        if (it.key() == column) {
            if (state == 0)
                state = 1;
        } else if (state == 1) {
            state = 0;
        }
        if (state != it->state) {
            it->state = state;
            updateSection(it.key());
        }
    }
    if (m_checkBoxColumn) {
        const bool inBox = column == 0 && isInCheckBox(QModelIndex(), event->pos());
        // While m_checked is set, entering the box gives 5 and leaving it gives 4; otherwise the
        // pair is 1 and 0. The comparison below avoids a repaint on moves that change nothing.
        const int state = inBox ? (m_checked ? 5 : 1) : (m_checked ? 4 : 0);
        if (state != m_checkBoxState) {
            m_checkBoxState = state;
            updateSection(0);
        }
    }
}
