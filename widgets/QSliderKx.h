#pragma once

// A horizontal slider in the accent style: a thin track, a filled part up to
// a circular handle, and an optional percentage label at the right. The label
// shows where the value lies in the range (0 % at the minimum, 100 % at the
// maximum; 0 % for an empty range).

#include <QWidget>

class QSliderKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool valueLabelVisible READ valueLabelVisible WRITE setValueLabelVisible)

public:
    explicit QSliderKx(QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    void setMinimum(int m);
    int maximum() const { return m_maximum; }
    void setMaximum(int m);
    int value() const { return m_value; }
    void setValue(int value);
    bool valueLabelVisible() const { return m_labelVisible; }
    void setValueLabelVisible(bool visible);
    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix);

    int trackLength() const;
    QRect trackRect() const;
    int handlePosition() const;
    int percent() const;
    QString labelText() const;
    bool isHandleHovered() const { return m_hovered; }
    bool isDragging() const { return m_dragging; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setValueFromPosition(int x);
    void updateHover(const QPoint &pos);

    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    bool m_labelVisible = true;
    bool m_dragging = false;
    bool m_hovered = false;
    QString m_suffix = QStringLiteral("%");
};
