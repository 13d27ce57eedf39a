#pragma once

#include <QIcon>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QComboBox;

// The row list inside the older combo box's popup: paints its rows (current
// row highlighted, hovered row tinted), shows a row's text as a tooltip and
// reports the released row with signalSelected.
class QComboBoxLwPopupList : public QWidget
{
    Q_OBJECT
public:
    explicit QComboBoxLwPopupList(QWidget *parent = nullptr);

    void setItems(const QStringList &texts, const QList<QIcon> &icons);
    void clearItems();
    QStringList texts() const { return m_texts; }
    int current() const { return m_current; }
    void setCurrent(int row)
    {
        m_current = row;
        update();
    }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height)
    {
        m_rowHeight = std::max(height, 1);
        update();
    }
    int scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(int offset)
    {
        m_scrollOffset = offset;
        update();
    }
    QRect viewportRect() const { return m_viewportRect; }
    void setViewportRect(const QRect &rect) { m_viewportRect = rect; }
    int hoverRow() const { return m_hoverRow; }
    int pressState() const { return m_pressState; }
    bool hasIcons() const { return m_hasIcons; }
    void setOwner(QComboBox *owner) { m_owner = owner; }

    // A subclass paints a row itself by returning true.
    virtual bool paintItem(QPainter *painter, const QRect &rect, int row, int state, const QIcon &icon,
                           const QString &text);

signals:
    void signalSelected(int nRow);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(int y) const;

    int m_current = 0;
    int m_scrollOffset = 0;
    QRect m_viewportRect;
    QStringList m_texts;
    QList<QIcon> m_icons;
    QComboBox *m_owner = nullptr;
    int m_rowHeight = 30;
    int m_iconSize = 16;
    int m_pressState = 0;
    int m_hoverRow = -1;
    bool m_hasIcons = false;
};
