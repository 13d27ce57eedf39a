#pragma once

// The small framework of the painted toggle switches: tracks hover, paints at
// opacity 0.45 when disabled, and forwards left-button presses (and, when the
// subclass accepts them, Space, Return and Enter) to activate(). Subclasses
// give their size and their painting.

#include <QWidget>

class QSwitchButtonKxBase : public QWidget
{
    Q_OBJECT

public:
    explicit QSwitchButtonKxBase(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual void paintSwitch(QPainter *painter) = 0;
    virtual QSize switchSize() const = 0;
    virtual void activate(const QPoint &pos);
    virtual bool acceptsKeyboardToggle() const;

    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};
