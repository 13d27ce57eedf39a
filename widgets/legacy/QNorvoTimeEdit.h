#pragma once

#include <QWidget>

// The older two-digit time field: each part is written with at least two
// digits once the user leaves it with another length.
class QNorvoTimeEdit : public QWidget
{
    Q_OBJECT
public:
    explicit QNorvoTimeEdit(QWidget *parent = nullptr)
        : QWidget(parent)
    {}

signals:
    void sigTextChanged(QString text);

public slots:
    // Connected to the text signal of the contained line edits.
    void slotTextChanged(QString text);
};
