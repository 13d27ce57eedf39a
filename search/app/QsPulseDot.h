#pragma once

// The breathing dot in front of the quick-search view's status text: a 6 x 6
// disc whose opacity swings between 40 % and 100 % (a phase step every 50 ms).

#include <QColor>
#include <QWidget>

class QTimer;

class QsPulseDot : public QWidget
{
    Q_OBJECT

public:
    explicit QsPulseDot(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Repaints only when the colour really changes.
    void setColor(const QColor &color);
    double phase() const { return m_phase; }
    // The opacity of the disc at the current phase, 0.4 .. 1.0.
    double currentOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color{245, 166, 35};
    double m_phase = 0.0;
    QTimer *m_timer = nullptr;
};
