#pragma once

// The painted check box and radio button framework: a checkable button with
// a 16 px indicator and its text, painted at opacity 0.45 when disabled.
// Subclasses paint the indicator.

#include <QAbstractButton>

class QCheckBoxKxBase : public QAbstractButton
{
    Q_OBJECT

public:
    explicit QCheckBoxKxBase(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual void paintIndicator(QPainter *painter, const QRectF &rect, double devicePixelRatio) = 0;
    virtual int indicatorSize() const = 0;
    bool hoverActive() const { return m_hovered && isEnabled(); }

    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void checkStateSet() override;

private:
    bool m_hovered = false;
};
