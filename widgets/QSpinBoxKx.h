#pragma once

// A compact integer field: the number centred in a rounded frame with two
// small step buttons at the right. Typed text is committed as soon as it is
// a number within the range; a number below the minimum (the first digits of
// a larger one) waits until editing ends and is then clamped.

#include <QWidget>

class QIntValidator;
class QLineEdit;
class QToolButton;

class QSpinBoxKx : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int singleStep READ singleStep WRITE setSingleStep)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool stepperVisible READ stepperVisible WRITE setStepperVisible)

public:
    explicit QSpinBoxKx(QWidget *parent = nullptr);

    int minimum() const { return m_minimum; }
    void setMinimum(int m);
    int maximum() const { return m_maximum; }
    void setMaximum(int m);
    int singleStep() const { return m_singleStep; }
    void setSingleStep(int step);
    int value() const { return m_value; }
    void setValue(int value);
    bool stepperVisible() const { return m_stepperVisible; }
    void setStepperVisible(bool visible);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void valueChanged(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void onStepUp();
    void onStepDown();

private:
    void layoutChildren();
    void commitText(bool finished);
    void syncText();
    void updateStepButtons();
    void storeClamped(int value, bool notify);
    void drawStepArrow(QPainter &painter, QToolButton *button, bool up);

    QLineEdit *m_edit = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QIntValidator *m_validator = nullptr;
    int m_minimum = 1;
    int m_maximum = 99;
    int m_singleStep = 1;
    int m_value = 1;
    bool m_updating = false;
    bool m_stepperVisible = true;
};
