#pragma once

// A selectable tile of the scheduled-shutdown dialog: a checkable push
// button (378 x 48) painted as a white rounded card whose outline shows the
// state (accent when checked or hovered). The time tiles carry their name
// and editors as child widgets; QTaskType adds a painted caption.

#include <QPushButton>

class QTimeType : public QPushButton
{
    Q_OBJECT

public:
    explicit QTimeType(QWidget *parent = nullptr);

    bool isHovered() const { return hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    // Fills and outlines the tile for its state.
    void paintTile(QPainter &painter);

    bool hovered = false;
};
