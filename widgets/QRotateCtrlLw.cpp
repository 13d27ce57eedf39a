/*
 * Turns an image by moving an angle on a timer. start() arms the timer, each tick adds the step
 * and requests a repaint, and paintEvent() draws the image at the current angle. stop() keeps the
 * angle, so a later start() goes on from there, while loading a new image resets it to 0.
 */
#include "QRotateCtrlLw.h"

#include <QPainter>

QRotateCtrlLw::QRotateCtrlLw(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &QRotateCtrlLw::slot_on_timer);
}

void QRotateCtrlLw::setImageData(const QByteArray &svgData)
{
    m_angle = 0;
    m_row = m_column = 0;
    m_image.loadSvgData(svgData, 1, 1);
    update();
}

void QRotateCtrlLw::start()
{
    m_timer.stop();
    // setInterval() only stores its value; it reaches the timer here, at the next start.
    m_timer.setInterval(m_interval);
    m_timer.start();
}

void QRotateCtrlLw::stop()
{
    m_timer.stop();
}

void QRotateCtrlLw::setBackgroundFrame(int row, int column)
{
    m_backgroundRow = row;
    m_backgroundColumn = column;
    update();
}

void QRotateCtrlLw::slot_on_timer()
{
    m_angle += m_step;
    // With a step of 5 the angle reaches 360, which looks like 0, and the next tick wraps 365 to
    // 5.
    if (m_angle > 360)
        m_angle %= 360;
    update();
}

void QRotateCtrlLw::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void QRotateCtrlLw::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_opacity < 1)
        painter.setOpacity(m_opacity);

    const QRect c = contentsRect();
    // Drawn before the painter is rotated, so the background stays still.
    if (m_background.isLoaded()) {
        const QRect bg(int((c.width() - m_backgroundSize.width()) * 0.5 + c.left()),
                       int((c.height() - m_backgroundSize.height()) * 0.5 + c.top()), m_backgroundSize.width(),
                       m_backgroundSize.height());
        m_background.draw(&painter, m_backgroundRow, m_backgroundColumn, bg, QPainterPath());
    }

    if (m_angle != 0) {
        const double hx = c.width() * 0.5;
        const double hy = c.height() * 0.5;
        // With the origin at the middle, a 40 x 40 image is drawn from (-20, -20) and spins about
        // its own centre.
        painter.translate(hx, hy);
        painter.rotate(m_angle);
        m_image.draw(&painter, m_row, m_column, QRect(int(-hx), int(-hy), c.width(), c.height()), QPainterPath());
    } else {
        m_image.draw(&painter, m_row, m_column, c, QPainterPath());
    }
}
