#pragma once

// CListLabelElementUI: one row of a combo's list, a text of a fixed height.

#include "UILabel.h"

namespace DuiLib {

class CListLabelElementUI : public CLabelUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;
};

} // namespace DuiLib
