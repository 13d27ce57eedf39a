#pragma once

#include "widgets/table/HeaderColumnInfo.h"

#include <QColor>
#include <QHeaderView>
#include <QMap>

// A horizontal header with per-column settings (HeaderColumnInfo), hover and
// pressed text colours, a sort arrow and an optional select-all check box in
// column 0. Columns keep their design widths while the header is within 4 px
// of its minimum width and scale proportionally beyond that.
class CustomHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CustomHeaderView(QWidget *parent = nullptr);

    // The record of a column; a missing record is created with the defaults.
    HeaderColumnInfo &columnInfo(int column);
    bool hasColumnInfo(int column) const { return m_columnInfos.contains(column); }
    int columnInfoCount() const { return m_columnInfos.size(); }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c) { m_textColor = c; }
    QColor hoverTextColor() const { return m_hoverTextColor; }
    void setHoverTextColor(const QColor &c) { m_hoverTextColor = c; }
    QColor pressedTextColor() const { return m_pressedTextColor; }
    void setPressedTextColor(const QColor &c) { m_pressedTextColor = c; }
    QColor topLineColor() const { return m_topLineColor; }
    void setTopLineColor(const QColor &c) { m_topLineColor = c; }
    QColor bottomLineColor() const { return m_bottomLineColor; }
    void setBottomLineColor(const QColor &c) { m_bottomLineColor = c; }
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &c) { m_backgroundColor = c; }
    bool checkBoxColumn() const { return m_checkBoxColumn; }
    void setCheckBoxColumn(bool on) { m_checkBoxColumn = on; }
    bool isFitted() const { return m_fitted; }
    int sortedColumn() const { return m_sortedColumn; }

    virtual bool isInCheckBox(const QModelIndex &index, const QPoint &point);

signals:
    void sigCheckBoxClicked();

public slots:
    void slotSortIndicatorChanged(int logicalIndex, Qt::SortOrder order);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;

    QColor m_textColor{0x60, 0x6E, 0x80};
    QColor m_hoverTextColor{0x8E, 0x9A, 0xA9};
    QColor m_pressedTextColor{0x60, 0x6E, 0x80};
    QColor m_topLineColor{0xF0, 0xF4, 0xF8};
    QColor m_bottomLineColor{0xF0, 0xF4, 0xF8};
    QColor m_backgroundColor{0xFF, 0xFF, 0xFF};
    bool m_checkBoxColumn = true;
    bool m_fitted = true;
    int m_sortedColumn = -1;
    QMap<int, HeaderColumnInfo> m_columnInfos;
};
