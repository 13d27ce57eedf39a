#pragma once

// One piece of the first-run guide's dimming: it paints only its rectangle,
// rounded (radius 8), in (12,17,30) at alpha 184.

#include <QRect>
#include <QWidget>

class GuideShade : public QWidget
{
public:
    explicit GuideShade(QWidget *parent = nullptr);
    void setShadeRect(const QRect &rect);
    QRect shadeRect() const { return m_rect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_rect;
};
