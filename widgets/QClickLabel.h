#pragma once

// A plain label that reports mouse presses as signalClicked().

#include <QLabel>

class QClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QClickLabel(QWidget *parent = nullptr)
        : QLabel(parent)
    {}
    explicit QClickLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {}

signals:
    void signalClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
