#pragma once

#include "widgets/table/CustomTableModel.h"

// Base of a concrete table's model.
class BaseTableModel : public CustomTableModel
{
    Q_OBJECT
public:
    explicit BaseTableModel(QObject *parent = nullptr)
        : CustomTableModel(parent)
    {}

public slots:
    // As insertItems(), but a count of 0 or less gives false.
    virtual bool appendItems(QObject *item, int row, int count);
};
