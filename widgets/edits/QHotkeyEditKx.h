#pragma once

#include <QKeySequence>
#include <QLineEdit>

// A read-only, fixed-size field that records one key combination.
// Focus entering the field (a click) starts capturing; the next key press
// ends it: Escape/Return/Enter cancel (the previous sequence stays),
// Backspace/Delete clear the sequence, a modifier alone keeps capturing, any
// other key stores key + modifiers. Losing focus while capturing cancels.
// keySequenceChanged() fires only when the stored sequence really changes.
// The frame is inset by the 3 px focus halo, so the halo is drawn inside the
// field's 120 x 32.
class QHotkeyEditKx : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QKeySequence keySequence READ keySequence WRITE setKeySequence NOTIFY keySequenceChanged)
    Q_PROPERTY(bool capturing READ isCapturing NOTIFY capturingChanged)
    Q_PROPERTY(QString capturePlaceholder READ capturePlaceholder WRITE setCapturePlaceholder)
public:
    explicit QHotkeyEditKx(QWidget *parent = nullptr);

    QKeySequence keySequence() const { return m_keySequence; }
    void setKeySequence(const QKeySequence &sequence);
    bool isCapturing() const { return m_capturing; }
    QString capturePlaceholder() const { return m_capturePlaceholder; }
    void setCapturePlaceholder(const QString &text);

    // The frame rectangle: the field's rectangle inset by the focus halo.
    QRectF frameRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void keySequenceChanged(const QKeySequence &sequence);
    void capturingChanged(bool capturing);
    void captureCancelled();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupAppearance();
    void updateDisplayText();
    void endCapture(bool cancelled, const QKeySequence &sequence = QKeySequence());

    QKeySequence m_keySequence;
    QKeySequence m_savedSequence;
    QString m_capturePlaceholder;
    bool m_capturing = false;
};
