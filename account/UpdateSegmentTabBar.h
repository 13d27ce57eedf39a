#pragma once

// The two tabs of the update dialog, "本次更新" and "更新历史"; onTabChanged
// hears a click on the tab that is not selected.

#include <QRectF>
#include <QWidget>

#include <functional>

class UpdateSegmentTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateSegmentTabBar(QWidget *parent = nullptr);

    int selectedIndex = 0;
    int hoveredIndex = -1;
    std::function<void(int)> onTabChanged;
    QRectF tabRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tabAt(const QPointF &pos) const;
    QRectF m_tabs[2];
};
