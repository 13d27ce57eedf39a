#pragma once

#include <QRubberBand>

// The rectangle rubber band of the table framework: a translucent light-blue
// fill with a 1 px darker frame.
class QRubberBandLw : public QRubberBand
{
    Q_OBJECT
public:
    explicit QRubberBandLw(QWidget *parent = nullptr)
        : QRubberBand(QRubberBand::Rectangle, parent)
    {}

protected:
    void paintEvent(QPaintEvent *event) override;
};
