#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QTabWidgetKx;

// The painted tab strip of QTabWidgetKx: titles side by side, the current one
// in the accent blue with a 2 px bar under it. It only reports clicks to its
// owner; the owner decides the current page.
class TabBarKx : public QWidget
{
    Q_OBJECT
public:
    explicit TabBarKx(QTabWidgetKx *owner, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void insertTitle(int index, const QString &title);
    QStringList titles() const { return m_titles; }
    int current() const { return m_current; }
    // Repaints only when the index changes.
    void setCurrent(int index);
    int hover() const { return m_hover; }
    // Index of the tab under a point (bar coordinates), -1 for none.
    int tabAt(const QPoint &point) const;
    // Tab rectangles as laid out for the current titles.
    QList<QRect> computeTabRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont titleFont() const;

    QTabWidgetKx *m_owner;
    QStringList m_titles;
    QList<QRect> m_tabRects;
    int m_current = 0;
    int m_hover = -1;
};
