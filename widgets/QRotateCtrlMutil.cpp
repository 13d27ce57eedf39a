/*
 * Counts timer ticks and turns the count into a row and column of the image when painting; start()
 * and stop() only run the timer.
 */
#include "QRotateCtrlMutil.h"

#include <QPainter>

QRotateCtrlMutil::QRotateCtrlMutil(QWidget *parent)
    : QWidget(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &QRotateCtrlMutil::slot_on_timer);
}

void QRotateCtrlMutil::start(int intervalMs)
{
    m_timer.start(std::max(1, intervalMs));
}

void QRotateCtrlMutil::stop()
{
    m_timer.stop();
}

void QRotateCtrlMutil::slot_on_timer()
{
    ++m_frame;
    update();
}

void QRotateCtrlMutil::paintEvent(QPaintEvent *)
{
    const int frames = m_image.rows() * m_image.columns();
    if (!m_image.isLoaded() || frames <= 0)
        return;
    // In a grid of 2 rows and 3 columns, count 7 gives index 1, so row 0, column 1.
    const int index = m_frame % frames;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_image.draw(&painter, index / m_image.columns(), index % m_image.columns(), contentsRect());
}
