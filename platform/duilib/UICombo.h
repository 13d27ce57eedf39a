#pragma once

// CComboUI: a closed list that shows its selected row and drops its rows
// in a box below itself when pressed. Its rows are its ListLabelElement
// children (they are not laid out inside the combo). Choosing a row sends
// "itemselect" with the new index in wParam and the old one in lParam.
// Attributes: normalimage, hotimage, pushedimage, disabledimage, textpadding,
// font, textcolor, dropboxsize ("0,256": height of the box), dropbox (an
// attribute list for the box: bkcolor, bordercolor, bordersize,
// borderround, inset), itemfont, itemtextcolor, itemhottextcolor,
// itemhotbkcolor, itemselectedtextcolor, itemselectedbkcolor,
// itemtextpadding.

#include "UIContainer.h"
#include "UIStateImages_p.h"

#include <QPointer>

namespace DuiLib {

class CComboDropBox;

class CComboUI : public CContainerUI
{
    Q_OBJECT
public:
    CComboUI();
    ~CComboUI() override;

    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    int GetCurSel() const { return m_iCurSel; }
    // False for an index outside the rows.
    bool SelectItem(int index, bool sendNotify = true);
    // The text of the selected row ("" when none).
    QString GetText() const override;

    bool Activate();
    bool IsDropped() const;
    void CloseDropBox();

    bool AddAt(CControlUI *control, int index) override;
    void SetAttribute(const QString &name, const QString &value) override;
    void SetPos(const QRect &rc) override;
    void DoEvent(TEventUI &event) override;
    void PaintStatusImage(QPainter &painter) override;
    void PaintText(QPainter &painter) override;

private:
    friend class CComboDropBox;
    bool TakesMousePress() const override { return true; }

    int m_iCurSel = -1;
    TPressState m_press;
    TStateImages m_images;
    QMargins m_rcTextPadding;
    int m_iFont = -1;
    QColor m_dwTextColor;
    int m_iDropBoxHeight = 150;
    QString m_sDropBoxAttributes;
    int m_iItemFont = -1;
    QColor m_dwItemTextColor;
    QColor m_dwItemHotTextColor;
    QColor m_dwItemHotBkColor;
    QColor m_dwItemSelectedTextColor;
    QColor m_dwItemSelectedBkColor;
    QMargins m_rcItemTextPadding;
    QPointer<CComboDropBox> m_dropBox;
};

} // namespace DuiLib
