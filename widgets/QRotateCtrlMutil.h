#pragma once

// A frame-stepping spinner: every tick shows the next frame of its image
// grid (row-major), for animations drawn as a strip of frames.

#include "widgets/QImageHelper.h"

#include <QTimer>

#include <QWidget>
#include <algorithm>

class QRotateCtrlMutil : public QWidget
{
    Q_OBJECT

public:
    explicit QRotateCtrlMutil(QWidget *parent = nullptr);

    QImageHelper &image() { return m_image; }
    int frame() const { return m_frame; }
    void start(int intervalMs = 50);
    void stop();

protected slots:
    void slot_on_timer();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_frame = 0;
    QTimer m_timer;
    QImageHelper m_image;
};
