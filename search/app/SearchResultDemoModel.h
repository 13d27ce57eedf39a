#pragma once

// A small in-memory table model with the five columns of the local result
// model (check box, name, path, size, modified time) that holds its rows
// itself. It is the base of WebSearchDemoModel, the web-search rows of the
// flat result list.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QVector>

class SearchResultDemoModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        int checkState = Qt::Unchecked;
        QString name;
        QString path;
        quint64 size = 0;
        QDateTime modified; // invalid when unknown
        QIcon icon;
        QString badge; // drawn at the end of a compact row (Qt::UserRole of the name)
    };

    explicit SearchResultDemoModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stable: rows that compare equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void removeFirstRows(int n);
    const QVector<Row> &rows() const { return m_rows; }

    // "1023 B", "1 KB", "1 MB" (whole units, rounded down).
    static QString sizeText(quint64 bytes);
    // "今天 14:05" today, "3/7 14:05" this year, "2023/3/7" before; empty when invalid.
    static QString timeText(const QDateTime &time);

Q_SIGNALS:
    void checkStateChanged();

protected:
    QVector<Row> m_rows;
};
