#pragma once

// A short message over the bottom of a card's content: a dark rounded label
// in the middle near the bottom edge, hidden again after DurationMs or when
// the next message replaces it. It takes no mouse input. GUI thread only.

#include <QLabel>
#include <QTimer>

class CardToast : public QLabel
{
    Q_OBJECT

public:
    static constexpr int DurationMs = 2600;

    explicit CardToast(QWidget *parent);

    // Shows `text` (plain text) and restarts the time it stays.
    void showText(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTimer m_hideTimer;
};
