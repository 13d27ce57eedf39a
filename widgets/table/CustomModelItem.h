#pragma once

#include "widgets/table/mevent.h"

#include <QObject>

// The object behind one table row. The model owns it (one shared pointer per
// row); the view writes the last mouse record and, with the selection saver
// on, the row's selection state into it.
class CustomModelItem : public QObject
{
    Q_OBJECT
public:
    // Set in flags() while the row is the hovered row.
    static constexpr int HoveredFlag = 2;

    explicit CustomModelItem(QObject *parent = nullptr)
        : QObject(parent)
    {}

    int flags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    mevent mouse() const { return m_mouse; }
    void setMouse(const mevent &record) { m_mouse = record; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

private:
    int m_flags = 1;
    mevent m_mouse;
    bool m_selected = false;
};
