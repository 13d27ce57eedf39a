#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QSharedPointer>

// A table model whose rows are objects (usually CustomModelItem subclasses).
// Each row holds the only shared pointer to its item, so removing the row
// deletes the item. DisplayRole answers the item pointer as a void* variant;
// delegates paint from the item. setData with Qt::UserRole stores an
// `mevent` in the row's item.
class CustomTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CustomTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Rows outside the model give false and announce nothing.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void setColumns(int columns) { m_columns = columns; }
    QModelIndex hoverIndex() const { return m_hoverIndex; }

public slots:
    // Appends the item as the last row and takes ownership (callers pass
    // row = rowCount() and count = 1). A null item gives false.
    virtual bool insertItems(QObject *item, int row, int count);
    virtual bool prependItem(QObject *item);
    virtual QObject *itemAt(const QModelIndex &index) const;
    virtual QObject *itemAt(int row) const;

protected slots:
    void slotRowEntered(QModelIndex current);
    void slotMouseLeave();

protected:
    bool appendOne(QObject *item);

    QList<QSharedPointer<QObject>> m_rows;
    QPersistentModelIndex m_hoverIndex;
    int m_columns = 0;

    friend class CustomTableView;
};
