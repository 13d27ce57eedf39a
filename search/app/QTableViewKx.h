#pragma once

// The result table of the search program: a QTableView over a five-column
// result model (check, name, path, size, modified) in one of two modes. In
// compact mode only the name column shows, each row painted as an icon tile
// with the name above the path (and an optional badge); in detail mode the
// header with sortable columns shows and every column is painted apart.
//
// Parts: painting, highlights and the rename editor are the delegate's
// (TableViewKxItemDelegate), column sizing, the sort arrow and the check box
// the header's (TableViewKxHeaderView); this class takes the input (hover,
// active row, clicks, keys, tool tips), paints the rounded row backgrounds
// under the cells, and reports rows by number. It never sorts by itself: a
// click on a header section asks the model (sectionSorted -> model sort).
//
// The model follows the contract of SearchResultModel and WebSearchDemoModel:
// column 1 display/decoration/edit/tool-tip/user (badge) roles, column 2 the
// folder text, columns 3 and 4 size and time texts, column 0 the check state,
// Qt::ItemIsEditable on column 1 when the name may be renamed, setData with
// Qt::EditRole on column 1 to rename (false = refused), and sort().

#include <QTableView>

class TableViewKxHeaderView;
class TableViewKxItemDelegate;

class QTableViewKx : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(int rowHeight READ effectiveRowHeight WRITE setRowHeight)
    Q_PROPERTY(bool headerVisible READ headerVisible WRITE setHeaderVisible)
    Q_PROPERTY(bool checkColumnVisible READ checkColumnVisible WRITE setCheckColumnVisible)

public:
    enum ViewMode { ViewCompact = 0, ViewDetail = 1 };
    Q_ENUM(ViewMode)
    enum Column {
        ColumnCheck = 0,
        ColumnName = 1,
        ColumnPath = 2,
        ColumnSize = 3,
        ColumnModified = 4,
        ColumnCount = 5
    };
    Q_ENUM(Column)

    explicit QTableViewKx(QWidget *parent = nullptr);
    ~QTableViewKx() override;

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    // The explicit row height when set (> 0), else 54 in detail and 48 in compact mode.
    int effectiveRowHeight() const;
    void setRowHeight(int height);
    bool headerVisible() const { return m_headerVisible; }
    void setHeaderVisible(bool visible);
    bool checkColumnVisible() const { return m_checkColumnVisible; }
    void setCheckColumnVisible(bool visible);

    // The height that shows every row (margins, frame and a shown header
    // included); 0 without model or rows.
    int contentHeight() const;
    QString highlightQuery() const { return m_highlightQuery; }
    void setHighlightQuery(const QString &text);
    // Opens the rename editor on a row (-1: the current one, else the first
    // selected); whether it is open.
    bool beginRename(int row = -1);
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    void setActiveRow(int row);
    void clearActiveRow();
    void scrollToRow(int row);
    bool isEmbedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    void repaintRow(int row);
    // The row under the mouse or made active by the keyboard; -1 for none.
    int hoverRow() const { return m_hoverRow; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    QString rowToolTip(int row) const;

    TableViewKxHeaderView *kxHeader() const { return m_header; }
    TableViewKxItemDelegate *kxDelegate() const { return m_delegate; }

    void applyViewMode();
    void applyColumnWidths();
    void applyRowHeight();
    void applyScrollBarStyle();

    void setModel(QAbstractItemModel *model) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void viewModeChanged(QTableViewKx::ViewMode mode);
    void checkColumnVisibleChanged(bool visible);
    void sectionSorted(int column, Qt::SortOrder order);
    void headerCheckClicked(Qt::CheckState state);
    void rowClicked(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void rowDoubleClicked(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void rowContextMenuRequested(int row, QPoint globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void onHeaderSectionClicked(int column);
    void paintRowBackgrounds(QPainter *painter, const QRect &clip);
    void setHoverRow(int row);
    void repaintSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void scheduleRowHeight();

    TableViewKxHeaderView *m_header = nullptr;
    TableViewKxItemDelegate *m_delegate = nullptr;
    ViewMode m_viewMode = ViewDetail;
    int m_rowHeight = 0;
    bool m_headerVisible = true;
    bool m_checkColumnVisible = false;
    QString m_highlightQuery;
    int m_hoverRow = -1;
    int m_sortColumn = ColumnName;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_embedded = false;
    bool m_rowHeightScheduled = false;
    bool m_inGeometries = false;
};
