#pragma once

// The list model of a card's item view: the rows the view shows, in display
// order. It does not own them (the card does). syncRows brings it in step
// with the card's rows by the least work: removals of runs that are no
// longer shown, one append of the new ones, then one layout change for the
// order, so that the selection, the current index and an open editor follow
// their rows. GUI thread only.

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVector>

class DesktopFileRow;

class DesktopFileModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit DesktopFileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and tool-tip: the display text; edit: the base name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Ordinary rows can be dragged, and renamed unless they are special
    // items of the desktop; the computer, recycle-bin and control-panel rows
    // neither.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    DesktopFileRow *rowAt(const QModelIndex &index) const;
    DesktopFileRow *rowAt(int row) const;
    QModelIndex indexOf(const DesktopFileRow *row) const;
    bool contains(const DesktopFileRow *row) const { return m_rowIndex.contains(row); }
    const QVector<DesktopFileRow *> &rows() const { return m_rows; }

    // Shows, in this order, the rows that match `filter` and `keptRow` (the
    // row whose editor is open stays whatever the filter).
    void syncRows(const QList<DesktopFileRow *> &rows, const QString &filter, const DesktopFileRow *keptRow);

private:
    void rebuildIndex();

    QVector<DesktopFileRow *> m_rows;
    QHash<const DesktopFileRow *, int> m_rowIndex;
};
