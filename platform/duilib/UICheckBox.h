#pragma once

// CCheckBoxUI: an option without a group that reads as ticked or not.

#include "UIOption.h"

namespace DuiLib {

class CCheckBoxUI : public COptionUI
{
    Q_OBJECT
public:
    CCheckBoxUI();
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool sendNotify = true) { Selected(check, sendNotify); }
};

} // namespace DuiLib
