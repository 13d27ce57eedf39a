#pragma once

// A spinner: rotates one image frame by step degrees on every timer tick, over
// an optional unrotated background frame. It turns only between start() and
// stop(); the owner starts it when the ring is shown and hides or deletes it
// when loading ends.

#include "widgets/QImageHelper.h"

#include <QTimer>

#include <QWidget>
#include <algorithm>

class QRotateCtrlLw : public QWidget
{
    Q_OBJECT

public:
    explicit QRotateCtrlLw(QWidget *parent = nullptr);

    void setImageData(const QByteArray &svgData);
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    int angle() const { return m_angle; }
    int step() const { return m_step; }
    void setStep(int degrees) { m_step = degrees; }
    int interval() const { return m_interval; }
    void setInterval(int ms) { m_interval = std::max(1, ms); }
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    QImageHelper &image() { return m_image; }

    // Drawn centred and not rotated, at the given size.
    QImageHelper &backgroundImage() { return m_background; }
    void setBackgroundSize(const QSize &size)
    {
        m_backgroundSize = size;
        update();
    }
    void setBackgroundFrame(int row, int column);

protected slots:
    void slot_on_timer();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_row = 0;
    int m_column = 0;
    int m_angle = 0;
    int m_step = 5;
    int m_interval = 30;
    double m_opacity = 1.0;
    QImageHelper m_image;
    int m_backgroundRow = 0;
    int m_backgroundColumn = 0;
    QSize m_backgroundSize = QSize(-1, -1);
    QImageHelper m_background;
};
