#pragma once

// The item view of a card: a QListView showing the card's rows (the card
// owns them, DesktopFileRow) in one of two styles, icons (a wrapping grid of
// tiles) or list (one full-width row per item), painted by a delegate through
// the card's item painter (QCardItem), never by a widget per item.
//
// The card hands the view its rows and the name filter (setRows); the view
// keeps its model (DesktopFileModel) in step by removals, appends and one
// layout change, so that the selection, the current row, an open editor and
// the scroll position stay where they were.
//
// Icons load in the background on the process's icon loader pool (at most
// three at a time for all cards, desktop/monitor/IconLoaderPool.h) as
// QImage; a paint never waits for one: it uses the cached pixmap, the item's
// own icon or a placeholder, and a finished load repaints the row. The icon
// cache holds at most 16384 KB of pixmaps per view, least recently used
// first out.
//
// What happens in the view reaches the card through seven callbacks
// (Callbacks), in-place renames among them: the view itself never renames a
// file. Dragging a file-system item is the card's (onStartDrag: the card
// hands it to the process's drag handler); the internal drag moves a special
// item of the desktop inside the applications card.
//
// Grid: tiles by Desktop/DeskIconSize (CardItemMetrics); list rows are as
// wide as the viewport (at least 80). GUI thread only.

#include <QCache>
#include <QList>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QDragItem;
class DesktopFileModel;
class DesktopFileRow;
class QCardItem;
class QSuspendedScrollBar;
class SelectionRubberBandStyle;

class DesktopFileView : public QListView
{
    Q_OBJECT

public:
    struct Callbacks
    {
        // A name typed in the editor, different from the old one and not empty.
        std::function<void(DesktopFileRow *row, const QString &newBaseName)> onRenameCommitted;
        // A drag of an ordinary row began (the card's drag).
        std::function<void(DesktopFileRow *row)> onStartDrag;
        // The internal drag of `row` ended at a global point.
        std::function<void(DesktopFileRow *row, const QPoint &globalPos)> onInternalDrop;
        // Whether special items of the desktop may be dragged inside the card.
        std::function<bool()> canInternalDrag;
        std::function<void(const QPoint &globalPos)> onInternalDragMoved;
        std::function<void()> onInternalDragEnded;
        std::function<void()> onEditorClosed;
    };

    static constexpr int IconCacheKilobytes = 16384;

    DesktopFileView(QWidget *parent, int skinId);
    ~DesktopFileView() override;

    void setCallbacks(const Callbacks &callbacks) { m_callbacks = callbacks; }
    void clearCallbacks() { m_callbacks = Callbacks(); }
    const Callbacks &callbacks() const { return m_callbacks; }

    // Icons or list; the grid follows Desktop/DeskIconSize.
    void setItemStyle(bool list);
    bool isListStyle() const { return m_listStyle; }
    // The grid cell for a style, icon size step and viewport width.
    static QSize gridSizeFor(bool list, int iconSize, int viewportWidth);

    // Shows the rows that match `filter` (and the row being edited).
    void setRows(const QList<DesktopFileRow *> &rows, const QString &filter);
    QString filterText() const { return m_filterText; }
    void updateRow(const DesktopFileRow *row);
    // The rows whose rectangles lie in the viewport, top to bottom.
    QList<DesktopFileRow *> visibleRows() const;
    DesktopFileRow *rowAtGlobalPos(const QPoint &globalPos) const;

    // Opens the in-place editor of the row; false when the row is not shown,
    // the view is hidden or another row's editor is open.
    bool startRename(DesktopFileRow *row);
    DesktopFileRow *editingRow() const { return m_editingRow; }

    // Makes the card's window active and the view focused.
    void activateForInput();

    // The internal drag: a preview follows the pointer and onInternalDrop
    // reports the release. beginInternalDrag starts one for an ordinary row
    // or a special item of the desktop (never for the computer, recycle-bin
    // or control-panel rows).
    bool beginInternalDrag(DesktopFileRow *row);
    void endInternalDrag();
    DesktopFileRow *internalDragRow() const { return m_internalDragRow; }
    bool isDragPreviewVisible() const;

    DesktopFileModel *fileModel() const { return m_model; }
    QCardItem *itemPainter() const { return m_itemPainter; }

    // For the rows: their serials, the icon cache and the retry timer.
    qint64 takeSerial() { return ++m_nextSerial; }
    QCache<qint64, QPixmap> &iconCache() { return m_iconCache; }
    // Repaints after `ms` unless the timer fires sooner already.
    void armIconRetry(int ms);
    const QTimer &iconRetryTimer() const { return m_iconRetryTimer; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DesktopFileDelegate;

    void applyGrid();
    void moveInternalDrag(const QPoint &globalPos);
    // The first row whose bottom is not above the viewport (bisection).
    int firstVisibleRow() const;

    DesktopFileModel *m_model = nullptr;
    QCardItem *m_itemPainter = nullptr;
    QPointer<DesktopFileRow> m_editingRow;
    Callbacks m_callbacks;
    QCache<qint64, QPixmap> m_iconCache{IconCacheKilobytes};
    qint64 m_nextSerial = 0;
    QTimer m_iconRetryTimer;
    QString m_filterText;
    QPointer<DesktopFileRow> m_internalDragRow;
    QDragItem *m_dragPreview = nullptr;
    std::unique_ptr<SelectionRubberBandStyle> m_rubberBandStyle;
    QSuspendedScrollBar *m_scrollBar = nullptr;
    bool m_listStyle = false;
    bool m_pressOnItem = false;
    bool m_doubleClickOnItem = false;
    bool m_rowsPainted = false;
};
