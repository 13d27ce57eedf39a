#pragma once

#include "widgets/table/CustomTableView.h"

// Base of a concrete table's view.
class QBaseTableView : public CustomTableView
{
    Q_OBJECT
public:
    explicit QBaseTableView(QWidget *parent = nullptr)
        : CustomTableView(parent)
    {}
};
