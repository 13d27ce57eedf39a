#pragma once

#include <QPoint>
#include <QPointer>
#include <QTableView>

class CustomHeaderView;
class CustomItemDelegate;
class CustomTableModel;
class QRubberBandLw;
class QSuspendedScrollBar;

// A table view for CustomTableModel rows:
// - the item of the row under the pointer receives every press and move as
//   an `mevent` (setData, Qt::UserRole) and a cleared record on release;
// - the hovered row is tracked through the model (signalRowEntered /
//   signalMouseLeave);
// - with checkableRows, a click in the 26 px check box of column 0 toggles
//   that row's selection only;
// - every left drag shows a rubber band; a drag that starts below the rows
//   selects the rows from the pointer's row to the last row;
// - rows are painted striped (#F6F9FC / #ffffff) with a bottom line;
// - the vertical scroll bar is replaced by a floating overlay bar.
// The public settings are meant to be set once after construction.
class CustomTableView : public QTableView
{
    Q_OBJECT
public:
    explicit CustomTableView(QWidget *parent = nullptr);
    ~CustomTableView() override;

    void setModel(QAbstractItemModel *model) override;
    void setHeaderView(CustomHeaderView *header);

    // Whether a viewport point lies in the row check box of a cell.
    virtual bool isInCheckBox(const QModelIndex &index, const QPoint &point);

    QRubberBandLw *rubberBand() const { return m_rubberBand; }
    QSuspendedScrollBar *overlayScrollBar() const { return m_overlayBar; }

    bool checkableRows = false;
    bool rubberBandDisabled = false;
    bool paintRowBackgrounds = true;
    bool showBottomLine = true;
    bool showRowSeparators = false;
    int rowHeight = 40;
    bool saveSelectStatus = false;

signals:
    void signalMouseLeave();
    void signalUpdateHeaderCheckBox();
    void signalContextMenu(QContextMenuEvent *event, QModelIndex index);
    void signalRowEntered(QModelIndex index);
    void signalRealSelectChanged();

public slots:
    void sotRowEntered(QModelIndex index);
    void slotNeedSaveSelectStatus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    QPoint toViewCoordinates(const QPoint &viewportPos) const;
    QPoint toViewportCoordinates(const QPoint &viewPos) const;
    QRect cellRect(const QModelIndex &index) const;
    bool askDelegate(const QModelIndex &index, QMouseEvent *event);
    bool inRowCheckBox(const QModelIndex &index, const QPoint &viewportPos);
    void forwardMouseRecord(QMouseEvent *event);
    void clearMouseRecord(const QModelIndex &index);
    void repaintRow(int row);
    void updateRubberBand();
    void selectRowsFrom(int row);

    QPointer<CustomTableModel> m_model;
    QPointer<CustomHeaderView> m_header;
    QRubberBandLw *m_rubberBand = nullptr;
    QSuspendedScrollBar *m_overlayBar = nullptr;
    QPoint m_pressPoint;   // view coordinates
    QPoint m_currentPoint; // view coordinates
    int m_pressScrollX = 0;
    int m_pressScrollY = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    bool m_pressOnRow = false;
    bool m_pressing = false;
    bool m_moved = false;
    bool m_pressInCheckColumn = false;
};
