#pragma once

#include "widgets/QLineEditKx.h"

#include <QTime>

// A time field of the Kx look. The text is a view of `time`, always valid:
// a commit (Return, focus out) that does not parse rewrites the last valid
// time. Up/Down and the mouse wheel step the section under the cursor
// (hours, minutes, seconds) with wrap-around; Left/Right move between
// sections. timeChanged() fires only when the value really changes.
class QTimeEditKx : public QLineEditKx
{
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
public:
    // Out-of-range parts are clamped (hour 0..23, minute and second 0..59).
    explicit QTimeEditKx(int hour = 0, int minute = 0, int second = 0, QWidget *parent = nullptr);

    QTime time() const { return m_time; }
    // An invalid time stands for 00:00:00.
    void setTime(const QTime &time);
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format);

    // Commits the text; false (and the old value rewritten) when it does not parse.
    bool commitText(bool notify);
    // Steps the section under the cursor by +1 or -1.
    void stepBy(int step);
    // Selects section 0 (hours), 1 (minutes) or 2 (seconds).
    void selectSection(int section);
    int currentSection() const;

    QSize sizeHint() const override;

signals:
    void timeChanged(const QTime &time);
    void sigTextChanged(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private slots:
    void onEditingFinished();

private:
    void applyTime(const QTime &time, bool notify);
    void writeText();

    QTime m_time;
    QString m_displayFormat = QStringLiteral("HH:mm:ss");
    bool m_writing = false;
};
