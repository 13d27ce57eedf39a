#pragma once

// The on/off switch of the settings pages: a 40 x 22 pill with a 16 px white
// knob on the left (off) or right (on). A left press (or Space, Return,
// Enter with focus) toggles at once; the knob is not animated.

#include "widgets/QSwitchButtonKxBase.h"

class QSettingSwitchKx : public QSwitchButtonKxBase
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)

public:
    explicit QSettingSwitchKx(QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    // The track rectangle: 40 x 22 centred in the widget.
    QRectF trackRect() const;
    QColor trackColor() const;

public slots:
    void toggle();

signals:
    void toggled(bool checked);

protected:
    void paintSwitch(QPainter *painter) override;
    QSize switchSize() const override;
    void activate(const QPoint &pos) override;
    bool acceptsKeyboardToggle() const override;

private:
    bool m_checked = false;
};
