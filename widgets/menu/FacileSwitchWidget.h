#pragma once

// Declared for the menu module's interface: a widget with a switch
// animation value and a finished() signal. Nothing builds one yet.

#include <QWidget>

class FacileSwitchWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double switch_ani READ switchAni WRITE setSwitchAni)

public:
    explicit FacileSwitchWidget(QWidget *parent = nullptr)
        : QWidget(parent)
    {}
    double switchAni() const { return m_switchAni; }
    void setSwitchAni(double value) { m_switchAni = value; }

signals:
    void finished();

private:
    double m_switchAni = 0;
};
