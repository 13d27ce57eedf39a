#pragma once

// Declared for the menu module's interface: a menu bar that reports which
// entry was triggered. Nothing builds one yet.

#include <QWidget>

class FacileMenuBar : public QWidget
{
    Q_OBJECT

public:
    explicit FacileMenuBar(QWidget *parent = nullptr)
        : QWidget(parent)
    {}

signals:
    void triggered();

public slots:
    void trigger(int index) { switchTrigger(index, -1); }
    virtual void switchTrigger(int index, int prevIndex)
    {
        Q_UNUSED(index)
        Q_UNUSED(prevIndex)
        emit triggered();
    }
};
