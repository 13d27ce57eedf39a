#pragma once

// A thin floating vertical scroll bar laid over the right edge of a view. It
// mirrors the view's own (hidden) scroll bar both ways, shows only while the
// content can scroll, and with fading fades in when the pointer enters or the
// content scrolls and out when the pointer leaves. It never consumes events
// of the widgets it watches.

#include <QScrollBar>

class QGraphicsOpacityEffect;
class QTimer;

class QSuspendedScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    // The orientation argument is ignored: the bar is always vertical.
    QSuspendedScrollBar(Qt::Orientation orientation, bool fading, QWidget *view, QWidget *parent,
                        QScrollBar *source);

    void setMargins(int left, int top, int right, int bottom);
    void updateGeometryInParent();
    double currentOpacity() const;

signals:
    void signal_parent_resize(QSize sz);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void slot_time_out();
    void slot_auto_hide();
    void slot_scroll_show();

private:
    void setOpacity(double value);

    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    QScrollBar *m_source = nullptr;
    QTimer *m_fadeTimer = nullptr;
    QTimer *m_hideTimer = nullptr;
    double m_step = 0;
    int m_width = 5;
    int m_hideDelay = 0;
    QWidget *m_view = nullptr;
    QWidget *m_parent = nullptr;
    QGraphicsOpacityEffect *m_effect = nullptr;
};
