#pragma once

#include "widgets/table/CustomModelItem.h"

// Base of a concrete table's row objects. paintState is written by
// BaseItemDelegate::paintRowBackground: 0 normal, 1 hot, 2 hot and pressed,
// 4 selected, 5 selected and hot, 6 selected, hot and pressed.
class BaseModelItem : public CustomModelItem
{
    Q_OBJECT
public:
    explicit BaseModelItem(QObject *parent = nullptr)
        : CustomModelItem(parent)
    {}

    int paintState() const { return m_paintState; }
    void setPaintState(int state) { m_paintState = state; }

private:
    int m_paintState = 0;
};
