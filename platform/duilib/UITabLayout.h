#pragma once

// CTabLayoutUI: pages on top of each other, one shown at a time. Every page
// gets the whole inner rectangle; selecting a page hides the others and
// sends "tabselect" with the new index in wParam and the old one in lParam.

#include "UIContainer.h"

namespace DuiLib {

class CTabLayoutUI : public CContainerUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    int GetCurSel() const { return m_iCurSel; }
    // False for an index outside the pages.
    bool SelectItem(int index);
    bool SelectItem(CControlUI *control) { return SelectItem(GetItemIndex(control)); }

    bool AddAt(CControlUI *control, int index) override;
    void SetAttribute(const QString &name, const QString &value) override;
    void SetPos(const QRect &rc) override;

private:
    void ShowSelected();

    int m_iCurSel = -1;
};

} // namespace DuiLib
