/*
 * Counts seconds down with a timer and signals the end.
 */
#include "QLineEditVerifyCode.h"

QLineEditVerifyCode::QLineEditVerifyCode(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &QLineEditVerifyCode::slotTimeout);
}

void QLineEditVerifyCode::startCountdown(int seconds)
{
    m_remaining = std::max(seconds, 0);
    if (m_remaining > 0)
        m_timer.start();
    update();
}

void QLineEditVerifyCode::slotTimeout()
{
    // From 3 the ticks give 2, 1 and 0. The timer stops before the signal, so a receiver can start
    // a new countdown.
    --m_remaining;
    if (m_remaining <= 0) {
        m_remaining = 0;
        m_timer.stop();
        emit sigTimeCountFinished();
    }
    update();
}
