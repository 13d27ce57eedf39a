#pragma once

// A small image button that shows a turning arc while its timer runs
// (start() / stop()); otherwise it paints as a plain QPushButtonLw.

#include "widgets/QPushButtonLw.h"

#include <QTimer>

class QLoadingButton : public QPushButtonLw
{
    Q_OBJECT

public:
    explicit QLoadingButton(QWidget *parent = nullptr);

    void start();
    void stop();
    int angle() const { return m_angle; }

public slots:
    void slotTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    QTimer m_timer;
};
