#pragma once

#include "widgets/table/CustomHeaderView.h"

// Base of a concrete table's header: 30 px tall, with a painted select-all
// check box in column 0 (while checkBoxColumn is on) that follows the view's
// selection, and a sort arrow beside the sorted column's title.
class QBaseHeaderView : public CustomHeaderView
{
    Q_OBJECT
public:
    explicit QBaseHeaderView(QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    int checkBoxState() const { return m_checkBoxState; }
    bool checkBoxEnabled() const { return m_checkBoxEnabled; }
    void setCheckBoxEnabled(bool on)
    {
        m_checkBoxEnabled = on;
        updateSection(0);
    }
    bool topLine() const { return m_topLine; }
    void setTopLine(bool on) { m_topLine = on; }
    bool bottomLine() const { return m_bottomLine; }
    void setBottomLine(bool on) { m_bottomLine = on; }

    // The 16 x 16 select-all box at (20, 6) of the header.
    bool isInCheckBox(const QModelIndex &index, const QPoint &point) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

public slots:
    virtual void slotUpdateCheckBox();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void selectAllRows();

    bool m_checked = false;
    bool m_topLine = false;
    bool m_bottomLine = true;
    int m_checkBoxState = 0;
    bool m_checkBoxEnabled = true;
    QMetaObject::Connection m_selectionConnection;
};
