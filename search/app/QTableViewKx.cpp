/*
 * Shows search results either as a compact list of names or as a detail table with a sortable
 * header. applyViewMode() is the hub: it hides columns, shows or hides the header, then sets
 * widths, row height and scroll bar style, and updateGeometries() lays out the result. The chosen
 * sort order is kept here and reaches the model through sectionSorted. Row backgrounds are painted
 * under the cells from the selection and m_hoverRow, so a change to either must repaint whole
 * rows. Mouse events leave as signals that carry row numbers.
 */
#include "search/app/QTableViewKx.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include "search/app/ResultViewStyle.h"
#include "search/app/TableViewKxHeaderView.h"
#include "search/app/TableViewKxItemDelegate.h"
#include "search/engine/QueryParser.h"

namespace {

// The space around the rows, as viewport margins (the top one is the
// header's while it shows).
constexpr int SideMargin = 8;
constexpr int TopMargin = 0;
constexpr int BottomMargin = 8;
// A selection change over more rows than this repaints the whole viewport.
constexpr int RowRepaintLimit = 64;

bool isNavigationKey(int key)
{
    // The keys an embedded table hands to its parent. Left and Right are not among them and stay
    // with the table.
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Up || key == Qt::Key_Down
           || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

} // namespace

QTableViewKx::QTableViewKx(QWidget *parent)
    : QTableView(parent)
{
    // The argument types of the row signals, for queued connections and spies.
    qRegisterMetaType<Qt::MouseButton>("Qt::MouseButton");
    qRegisterMetaType<Qt::KeyboardModifiers>("Qt::KeyboardModifiers");
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
    qRegisterMetaType<Qt::SortOrder>("Qt::SortOrder");
    qRegisterMetaType<QTableViewKx::ViewMode>("QTableViewKx::ViewMode");
    // Both helpers must exist before the calls below, since applyViewMode() and the signal
    // connections use m_header.
    m_header = new TableViewKxHeaderView(this);
    m_delegate = new TableViewKxItemDelegate(this);
    setHorizontalHeader(m_header);
    setItemDelegate(m_delegate);

    // Selection works on whole rows because paintRowBackgrounds() asks for each row whether all of
    // it is selected.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setSortingEnabled(false);
    setShowGrid(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling must be per pixel: updateGeometries() sets the bar's range in pixels, not in rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the hover row would
    // not follow the mouse.
    setMouseTracking(true);
    setDragDropOverwriteMode(false);
    setDragEnabled(false);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    verticalHeader()->hide();
    // Fixed rows all take the default section size, so applyRowHeight() can compare the total
    // length with rows times height.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(resultstyle::DetailRowHeight);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white); // the margins around the rows
    pal.setColor(QPalette::Highlight, resultstyle::selectedRow());
    pal.setColor(QPalette::HighlightedText, resultstyle::nameText());
    setPalette(pal);
    QPalette viewportPalette = viewport()->palette();
    viewportPalette.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(viewportPalette);
    viewport()->setAutoFillBackground(true);
    // The items' own backgrounds are made transparent, as they would otherwise cover the strips
    // that paintRowBackgrounds() has put beneath them.
    setStyleSheet(QStringLiteral("QTableView::item:focus { background: transparent; outline: none; }"
                                 "QTableView::item:selected { background: transparent; }"
                                 "QTableView::item:hover { background: transparent; }"));
    // The filter installed last runs first, so eventFilter() sees a paint event before the scroll
    // area passes it on to the table's own painting.
    viewport()->installEventFilter(this);
    applyScrollBarStyle();

    connect(m_header, &QHeaderView::sectionClicked, this, &QTableViewKx::onHeaderSectionClicked);
    connect(m_header->checkBox(), &QCheckBox::clicked, this,
            [this] { Q_EMIT headerCheckClicked(m_header->checkBox()->checkState()); });
    m_header->setSortIndicator(ColumnName, Qt::AscendingOrder);
    m_header->setSortIndicatorShown(true);
    applyViewMode();
    applyRowHeight();
}

QTableViewKx::~QTableViewKx()
{
    if (m_header)
        m_header->releaseTable();
    // setItemDelegate() does not give the view ownership, so the view first lets go of the
    // delegate and the delegate is then deleted here.
    setItemDelegate(nullptr);
    delete m_delegate;
}

// ---- modes and sizes ----------------------------------------------------------

void QTableViewKx::setViewMode(ViewMode mode)
{
    if (mode == m_viewMode)
        return;
    // The sizes are taken before the mode changes: applyViewMode() hides columns and stretches the
    // name column for the compact list, and the widths of the detail layout would be lost.
    // applyColumnWidths() brings that layout back through restoreDetailLayout().
    if (m_viewMode == ViewDetail)
        m_header->snapshotSectionSizes();
    m_viewMode = mode;
    applyViewMode();
    Q_EMIT viewModeChanged(mode);
}

int QTableViewKx::effectiveRowHeight() const
{
    // A height of 0 means that none was set, and the mode decides. A set height holds in both
    // modes.
    if (m_rowHeight > 0)
        return m_rowHeight;
    return m_viewMode == ViewDetail ? resultstyle::DetailRowHeight : resultstyle::CompactRowHeight;
}

void QTableViewKx::setRowHeight(int height)
{
    // Negative heights become 0, so setRowHeight(-5) returns to the mode's own height.
    const int value = std::max(0, height);
    if (value == m_rowHeight)
        return;
    m_rowHeight = value;
    applyRowHeight();
}

void QTableViewKx::setHeaderVisible(bool visible)
{
    if (visible == m_headerVisible)
        return;
    m_headerVisible = visible;
    applyViewMode();
}

void QTableViewKx::setCheckColumnVisible(bool visible)
{
    if (visible == m_checkColumnVisible)
        return;
    m_checkColumnVisible = visible;
    applyViewMode();
    Q_EMIT checkColumnVisibleChanged(visible);
}

void QTableViewKx::applyViewMode()
{
    const bool detail = m_viewMode == ViewDetail;
    // The check column needs both detail mode and its flag. The flag survives a stay in compact
    // mode, so the column comes back with the details.
    setColumnHidden(ColumnCheck, !(detail && m_checkColumnVisible));
    setColumnHidden(ColumnName, false);
    for (int column : {int(ColumnPath), int(ColumnSize), int(ColumnModified)})
        setColumnHidden(column, !detail);
    const bool headerShown = detail && m_headerVisible;
    m_header->setVisible(headerShown);
    // The line between header and rows is the viewport's top border, so it has to go when the
    // header does; the empty style sheet removes it.
    viewport()->setStyleSheet(headerShown
                                  ? QStringLiteral("background-color: #ffffff;border: none;border-top: 1px "
                                                   "solid #dfe2e8;")
                                  : QString());
    if (m_header->checkBox()) {
        m_header->placeCheckBox();
        m_header->applyNamePathSplit();
        m_header->refreshGeometries();
    }
    applyColumnWidths();
    applyRowHeight();
    applyScrollBarStyle();
    viewport()->update();
}

void QTableViewKx::applyColumnWidths()
{
    // Without a model there are no sections to size. setModel() calls applyViewMode(), which leads
    // back here once there are.
    if (!m_header || !model())
        return;
    if (m_viewMode == ViewDetail) {
        m_header->restoreDetailLayout();
        return;
    }
    // Compact mode has the name column alone, stretched over the viewport. The width set here is
    // at least 150: a viewport 120 wide asks for 150, one 400 wide for 400.
    m_header->setMinimumSectionSize(75);
    m_header->setSectionResizeMode(ColumnName, QHeaderView::Stretch);
    m_header->resizeSectionQuietly(ColumnName, std::max(150, viewport()->width()));
}

void QTableViewKx::applyRowHeight()
{
    const int rowHeight = effectiveRowHeight();
    verticalHeader()->setDefaultSectionSize(rowHeight);
    // Resizing every section is linear in the rows (200,000 after a large
    // search): only when some row does not have the height yet.
    const int rows = model() ? model()->rowCount() : 0;
    // The product is formed in 64 bits because 50 million rows of 48 pixels would already exceed
    // an int.
    if (rows > 0 && verticalHeader()->length() != qint64(rows) * rowHeight)
        verticalHeader()->resizeSections(QHeaderView::Fixed);
    updateGeometries();
}

void QTableViewKx::scheduleRowHeight()
{
    if (m_rowHeightScheduled)
        return;
    // Folds a burst of model signals into one pass: ten batches inserted before control returns to
    // the event loop resize the rows once. The flag is cleared before applyRowHeight(), so rows
    // that arrive during the pass schedule another. With the table as context, the timer does
    // nothing once the table is gone.
    m_rowHeightScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rowHeightScheduled = false;
        applyRowHeight();
    });
}

int QTableViewKx::contentHeight() const
{
    // The height at which all rows show without scrolling, or 0 when there are none. With no
    // header, no frame and a row height of 40, ten rows give 0 + 8 + 400 = 408.
    if (!model() || model()->rowCount() <= 0)
        return 0;
    int height = TopMargin + BottomMargin + 2 * frameWidth();
    if (m_header->isVisible())
        height += resultstyle::HeaderHeight;
    return height + effectiveRowHeight() * model()->rowCount();
}

void QTableViewKx::applyScrollBarStyle()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setObjectName(QStringLiteral("TableViewKxScrollBar"));
    const bool headerShown = m_viewMode == ViewDetail && m_headerVisible;
    // The bar runs along the full height of the table, beside the header and the bottom margin
    // too. Its own margins keep the handle next to the rows: %1 is the header's height or 0, and
    // %2 equals BottomMargin.
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical {  background: transparent;  width: 6px;  margin: %1px 0 "
                       "%2px 0;  border: none;}QScrollBar::handle:vertical {  background: #d0d4de;  "
                       "border-radius: 3px;  min-height: 24px;}QScrollBar::handle:vertical:hover {  "
                       "background: #b8bdc9;}QScrollBar::add-line:vertical, "
                       "QScrollBar::sub-line:vertical {  height: 0;  border: none;  background: "
                       "transparent;}QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {  "
                       "background: transparent;}")
            .arg(headerShown ? resultstyle::HeaderHeight : 0)
            .arg(8));
}

// ---- model and sorting --------------------------------------------------------

void QTableViewKx::setModel(QAbstractItemModel *newModel)
{
    // Only the columns from name to modified can be sorted. With a sort column outside them,
    // neither the model's order nor the indicator is touched here.
    const bool sortable = m_sortColumn >= ColumnName && m_sortColumn <= ColumnModified;
    if (newModel && newModel == model()) {
        // The model shown already: its connections stay, the layout and order are applied again.
        m_header->setupSections();
        applyViewMode();
        if (sortable)
            newModel->sort(m_sortColumn, m_sortOrder);
        return;
    }
    // This drops every connection of sectionSorted, not just the old model's, so any other
    // listener has to connect again after a new model is set.
    disconnect(this, &QTableViewKx::sectionSorted, nullptr, nullptr);
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QTableView::setModel(newModel);
    // The header can set up its sections only after the base class has taken the model, because
    // their number comes from its columns.
    m_header->setupSections();
    applyViewMode();
    if (sortable) {
        m_header->setSortIndicator(m_sortColumn, m_sortOrder);
        m_header->setSortIndicatorShown(true);
        m_header->viewport()->update();
    }
    // The base class makes a new selection model for each model, so these connections are made
    // anew each time. They repaint full strips, since a row's background reaches beyond its cells.
    if (QItemSelectionModel *selection = selectionModel()) {
        connect(selection, &QItemSelectionModel::selectionChanged, this, &QTableViewKx::repaintSelection);
        connect(selection, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current, const QModelIndex &previous) {
                    repaintRow(previous.row());
                    repaintRow(current.row());
                });
    }
    if (!newModel)
        return;
    // A reset or an insertion can bring in rows that lack the current height. Both go through the
    // timer, so that a large search does not resize once per batch.
    connect(newModel, &QAbstractItemModel::modelReset, this, &QTableViewKx::scheduleRowHeight);
    connect(newModel, &QAbstractItemModel::rowsInserted, this, &QTableViewKx::scheduleRowHeight);
    connect(this, &QTableViewKx::sectionSorted, newModel, &QAbstractItemModel::sort);
    // The stored order is applied directly, because sectionSorted is emitted only for a click on
    // the header.
    if (sortable)
        newModel->sort(m_sortColumn, m_sortOrder);
}

void QTableViewKx::onHeaderSectionClicked(int column)
{
    if (column < ColumnName || column > ColumnModified) {
        // The header turned its indicator to the clicked section: put it back.
        m_header->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    // The first click on a column sorts it ascending and the next one descending. A click on
    // another column starts at ascending again, whatever the last order was.
    const Qt::SortOrder order =
        column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The order is stored before the signal goes out, so that slots and a later setModel() find
    // the new one. The emission itself does the sorting, through the connection to the model's
    // sort().
    m_sortColumn = column;
    m_sortOrder = order;
    m_header->setSortIndicator(column, order);
    m_header->setSortIndicatorShown(true);
    m_header->viewport()->update();
    Q_EMIT sectionSorted(column, order);
}

// ---- highlight and renaming ---------------------------------------------------

void QTableViewKx::setHighlightQuery(const QString &text)
{
    if (text == m_highlightQuery)
        return;
    m_highlightQuery = text;
    m_delegate->terms().clear();
    // The text goes through the query parser, as UTF-8, so the highlighted terms come from the
    // parsed query and not from the raw text.
    const seek::QueryNode query = seek::parseQuery(text.toUtf8().toStdString());
    m_delegate->terms().collect(query);
    viewport()->update();
}

bool QTableViewKx::beginRename(int row)
{
    if (!model() || state() == QAbstractItemView::EditingState)
        return false;
    // -1 stands for the current row or, without one, the first row in the list of selected rows.
    // Other negative numbers are refused below.
    if (row == -1) {
        if (currentIndex().isValid()) {
            row = currentIndex().row();
        } else {
            const QModelIndexList selected =
                selectionModel() ? selectionModel()->selectedRows(ColumnName) : QModelIndexList();
            if (selected.isEmpty())
                return false;
            row = selected.first().row();
        }
    }
    if (row < 0 || row >= model()->rowCount())
        return false;
    const QModelIndex index = model()->index(row, ColumnName);
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
        return false;
    // A selection of several rows shrinks to this one before the editor opens, so it is plain
    // which row is being renamed.
    setActiveRow(row);
    setCurrentIndex(index);
    scrollToRow(row);
    // The view has no edit triggers, so clicks and keys open no editor, but this explicit call
    // still does. It can fail, hence the result is read from the view's state.
    edit(index);
    return state() == QAbstractItemView::EditingState;
}

// ---- active row ---------------------------------------------------------------

void QTableViewKx::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    // The old row is repainted to lose its background and the new one to gain it. Either may be
    // -1, which repaintRow() ignores.
    const int old = m_hoverRow;
    m_hoverRow = row;
    repaintRow(old);
    repaintRow(row);
}

void QTableViewKx::setActiveRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) {
        clearActiveRow();
        return;
    }
    // The mouse and this method share m_hoverRow: an active row set by a caller looks hovered
    // until the mouse moves over the table or leaves it.
    setHoverRow(row);
    const QModelIndex index = model()->index(row, ColumnName);
    // NoUpdate moves the current index without touching the selection, which the select() call
    // below then replaces in one step.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The range spans the first to the last column, hidden ones included, because isRowSelected()
    // is true only for a completely selected row.
    const QItemSelection rowSelection(model()->index(row, 0), model()->index(row, model()->columnCount() - 1));
    selectionModel()->select(rowSelection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->update();
}

void QTableViewKx::clearActiveRow()
{
    setHoverRow(-1);
    // Both the selection and the current index are cleared, so beginRename(-1) afterwards finds no
    // row and returns false.
    if (selectionModel()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

void QTableViewKx::scrollToRow(int row)
{
    if (model() && row >= 0 && row < model()->rowCount())
        scrollTo(model()->index(row, ColumnName), QAbstractItemView::EnsureVisible);
}

void QTableViewKx::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // An embedded table does not scroll by itself. The base class also calls this method when the
    // current index changes, so keeping the bar at 0 here covers those calls too.
    if (m_embedded) {
        verticalScrollBar()->setValue(0);
        return;
    }
    QTableView::scrollTo(index, hint);
}

void QTableViewKx::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    // With the bar always off, updateGeometries() does not see the as-needed policy and leaves it
    // alone.
    setVerticalScrollBarPolicy(embedded ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (embedded)
        verticalScrollBar()->setValue(0);
    viewport()->update();
}

void QTableViewKx::repaintRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // A hidden row has height 0 and needs no repaint.
    const int height = rowHeight(row);
    if (height <= 0)
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), height));
}

void QTableViewKx::repaintSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    const int rows = model() ? model()->rowCount() : 0;
    for (const QItemSelection *ranges : {&selected, &deselected}) {
        for (const QItemSelectionRange &range : *ranges) {
            // Ranges are judged one by one: rows 0 to 64 differ by 64 and are still repainted
            // singly, rows 0 to 65 repaint everything.
            if (range.bottom() - range.top() > RowRepaintLimit) {
                viewport()->update();
                return;
            }
            // A deselected range may name rows that the model no longer has, so the loop also
            // stops at the row count.
            for (int row = range.top(); row <= range.bottom() && row < rows; ++row)
                repaintRow(row);
        }
    }
}

// ---- painting -----------------------------------------------------------------

bool QTableViewKx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Paint) {
        // The row backgrounds go under the cells, which the delegate paints
        // without any selection background; the event then goes on.
        QPainter painter(viewport());
        // The painter lives only inside this block. It must be finished before the event goes on,
        // because the table then opens its own painter on the same viewport.
        const QRect clip = static_cast<QPaintEvent *>(event)->rect();
        painter.setClipRect(clip);
        paintRowBackgrounds(&painter, clip);
    }
    return QTableView::eventFilter(watched, event);
}

void QTableViewKx::paintRowBackgrounds(QPainter *painter, const QRect &clip)
{
    if (!painter || !model())
        return;
    // rowAt() gives -1 below the last row. With five rows and a clip that runs past them, last
    // becomes 4; if both ends lie below the rows, nothing is painted. The std::max keeps a clip
    // one pixel high from looking above its own top.
    int first = rowAt(clip.top());
    int last = rowAt(std::max(clip.top(), clip.bottom() - 1));
    if (first == -1 && last == -1)
        return;
    if (first == -1)
        first = 0;
    if (last == -1)
        last = model()->rowCount() - 1;
    QItemSelectionModel *selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        const bool selected = selection && selection->isRowSelected(row, QModelIndex());
        const bool hovered = row == m_hoverRow;
        if (!selected && !hovered)
            continue;
        // The strip covers the full viewport width, the same area that repaintRow() marks, so no
        // part of an old background is left behind.
        const QRect strip(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        if (strip.intersects(clip))
            TableViewKxItemDelegate::paintRowBackground(painter, strip, selected, hovered,
                                                        m_viewMode == ViewDetail);
    }
}

bool QTableViewKx::viewportEvent(QEvent *event)
{
    // Tool tips are answered here for the whole row. The base class would ask the delegate about
    // the single cell under the mouse.
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.isValid() ? rowToolTip(index.row()) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, viewport());
    }
    return true;
}

QString QTableViewKx::rowToolTip(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return QString();
    // The model's own tip on the name column wins. Otherwise the tip is built from name and path,
    // so in compact mode it still tells the path although that column is hidden.
    const QVariant tip = model()->index(row, ColumnName).data(Qt::ToolTipRole);
    if (tip.isValid() && !tip.toString().isEmpty())
        return tip.toString();
    const QString name = model()->index(row, ColumnName).data(Qt::DisplayRole).toString();
    const QString path = model()->index(row, ColumnPath).data(Qt::DisplayRole).toString();
    if (name.isEmpty())
        return path;
    if (path.isEmpty())
        return name;
    return name + QLatin1Char('\n') + path;
}

// ---- input --------------------------------------------------------------------

void QTableViewKx::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->pos());
    // Over the empty space below the rows the index is invalid, and the hover background
    // disappears.
    setHoverRow(index.isValid() ? index.row() : -1);
}

void QTableViewKx::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    QToolTip::hideText();
    QTableView::leaveEvent(event);
}

void QTableViewKx::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (event->button() == Qt::RightButton && index.isValid() && selectionModel()
        && selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        // Keeps a selection of several rows for the context menu.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    // A right press on an unselected row gets here and is handled by the base class, but it emits
    // no rowClicked; contextMenuEvent() reports such rows instead.
    QTableView::mousePressEvent(event);
    if (index.isValid() && event->button() != Qt::RightButton)
        Q_EMIT rowClicked(index.row(), event->button(), event->modifiers());
}

void QTableViewKx::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        Q_EMIT rowDoubleClicked(index.row(), event->button(), event->modifiers());
}

void QTableViewKx::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Only a row leads to the signal; an event over empty space takes the default path.
    if (index.isValid()) {
        Q_EMIT rowContextMenuRequested(index.row(), event->globalPos());
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

void QTableViewKx::keyPressEvent(QKeyEvent *event)
{
    // F2 is consumed only if an editor really opened. Otherwise it goes on like any other key.
    if (event->key() == Qt::Key_F2 && beginRename(-1)) {
        event->accept();
        return;
    }
    if (m_embedded && isNavigationKey(event->key())) {
        event->ignore(); // the scrolling parent moves through the rows
        return;
    }
    QTableView::keyPressEvent(event);
}

void QTableViewKx::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Widths worked out before the first show may rest on a provisional viewport size, so the
    // layout is applied again.
    applyViewMode();
}

void QTableViewKx::updateGeometries()
{
    // QTableView sets the viewport margins to the headers' sizes; the rows
    // keep their space at the sides and below, and the header stays above
    // the viewport, as wide as it.
    //
    // The vertical scroll bar is decided once per pass, from the rows and
    // the viewport height the table's own margins leave (that height does
    // not depend on the bar: the horizontal one is always off), and held
    // while QTableView lays out with its margins and measures the range for
    // a viewport without ours. Left to show itself as needed, the bar would
    // follow each of the two measures in turn and flip without end for row
    // counts around the page height.
    if (m_inGeometries)
        return;
    // Changing the policy, range or margins below can lead back into this method. Such a nested
    // call returns at once, and the outer pass completes the layout.
    m_inGeometries = true;
    const int headerHeight = m_header->isHidden() ? 0 : m_header->height();
    const int top = TopMargin + headerHeight;
    // With a height of 400, no frame and a header of 32, 400 - 32 - 8 = 360 pixels remain. Twelve
    // rows of 30 just fit and keep the bar off; thirteen take 390 and turn it on.
    const int viewportHeight = std::max(0, height() - 2 * frameWidth() - top - BottomMargin);
    const int length = verticalHeader()->length();
    const bool asNeeded = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
    if (asNeeded)
        setVerticalScrollBarPolicy(length > viewportHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QTableView::updateGeometries();
    QScrollBar *bar = verticalScrollBar();
    // These replace the values the base class worked out without the table's margins. For the
    // thirteen rows above the range is 0 to 390 - 360 = 30, which brings the last row exactly to
    // the lower edge.
    bar->setPageStep(viewportHeight);
    bar->setRange(0, std::max(0, length - viewportHeight));
    setViewportMargins(SideMargin, top, SideMargin, BottomMargin);
    // A hidden header still sizes the stretched name column of compact mode.
    const QRect area = viewport()->geometry();
    // The geometry is read after the margins are set, since they move the viewport. The header
    // goes directly above it, in the space that the top margin has left.
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    // The range now says what the held bar showed, so letting it follow the
    // range again changes nothing.
    if (asNeeded)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_inGeometries = false;
}

void QTableViewKx::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that the widths below are worked out for the new size.
    QTableView::resizeEvent(event);
    if (m_viewMode == ViewDetail) {
        m_header->applyNamePathSplit();
        m_header->refreshGeometries();
    } else {
        applyColumnWidths();
    }
}
