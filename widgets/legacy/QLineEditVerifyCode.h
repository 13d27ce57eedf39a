#pragma once

#include <QTimer>
#include <QWidget>

// The older verification-code field with its resend countdown.
class QLineEditVerifyCode : public QWidget
{
    Q_OBJECT
public:
    explicit QLineEditVerifyCode(QWidget *parent = nullptr);

    // Starts a countdown of `seconds` ticks (one per second).
    void startCountdown(int seconds);
    int remaining() const { return m_remaining; }
    QTimer *countdownTimer() { return &m_timer; }

signals:
    void sigOpClicked(int nType);
    void sigTextChanged(QString sText);
    void sigTimeCountFinished();

public slots:
    void slotTimeout();

private:
    QTimer m_timer;
    int m_remaining = 0;
};
