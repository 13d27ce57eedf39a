#pragma once

// The order of a card's rows: the item-order file every built-in card keeps
// (CardItemOrder.h holds its format) and the applications card's re-order by
// dragging a row inside it, with the drop markers between rows.
//
// A re-order works on the card's own row list (a reference given at
// construction) and shows the result in the card's view at once; the order
// file follows every change. The insertion cell is the grid cell a dragged
// row goes before; (-1, -1) means the end and (-2, -2) that none is marked.
// GUI thread only.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class DesktopFileRow;
class QCardContext;
class QDeskSettingManger;

class QCardRowOrder
{
public:
    QCardRowOrder(QCardContext &card, QList<DesktopFileRow *> &rows, const QDeskSettingManger &settings);

    // --- the item-order file ---
    // Writes the rows' order (custom cards keep none).
    void save();
    QMap<int, QString> load() const;
    // "computer", "recycle", "control" for the special rows 1, 2, 3; back
    // (ignoring case), 0 for an item path.
    static QString specialOrderKey(int specialId);
    static int specialIdForOrderKey(const QString &key);
    // How many special rows lead the rows.
    int specialRowCount() const;

    // --- the re-order by a drag inside the card ---
    // The row index a drop at a global point goes to (-1 outside the view),
    // marking the rows beside it.
    int dropIndexAt(const QPoint &globalPos, bool showMarkers);
    bool markRowPair(DesktopFileRow *first, DesktopFileRow *second);
    void clearDropMarkers();
    void moveRowByDrop(DesktopFileRow *row, const QPoint &globalPos);
    // The drag preview's rectangle centred on a global point, and the rows
    // it overlaps with the overlap, both in the view's viewport coordinates.
    QRect dragPreviewRect(const QPoint &globalPos) const;
    struct PreviewHit
    {
        DesktopFileRow *row;
        QRect overlap;
    };
    QList<PreviewHit> rowsUnderPreview(const QRect &preview) const;
    // The row that wholly holds the preview when it overlaps that row only;
    // null otherwise.
    DesktopFileRow *rowHoldingPreview(const QRect &preview) const;
    // Marks the gap the preview of `source` points at and keeps its grid
    // cell as the insertion cell.
    void markInsertionGap(const QRect &preview, const DesktopFileRow *source);
    // Moves `source` before the row of the insertion cell (to the end for
    // (-1, -1)), keeping the special rows first, and saves the order.
    void moveToInsertionCell(DesktopFileRow *source);
    QPoint insertionCell() const { return m_insertionCell; }
    void resetInsertionCell() { m_insertionCell = QPoint(-2, -2); }

private:
    QCardContext &m_card;
    QList<DesktopFileRow *> &m_rows;
    const QDeskSettingManger &m_settings;
    QPoint m_insertionCell{-2, -2};
    // The order the file held when it was last read or written, and the
    // file's size and time then: an unchanged order is not written again.
    mutable QString m_knownFile;
    mutable QStringList m_knownPaths;
    mutable qint64 m_knownSize = -1;
    mutable QDateTime m_knownTime;
    void rememberFile(const QString &file, const QStringList &paths) const;
};
