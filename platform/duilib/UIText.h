#pragma once

// CTextUI: a label whose text breaks into lines from the top left.

#include "UILabel.h"

namespace DuiLib {

class CTextUI : public CLabelUI
{
    Q_OBJECT
public:
    CTextUI();
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;
};

} // namespace DuiLib
