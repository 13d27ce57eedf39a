#pragma once

// COptionUI: a button that stays selected. Options of one group
// (attribute group) select one at a time; one without a group toggles.
// Every change of the selection sends "selectchanged". Attributes: selected,
// group, selectedimage, selectedhotimage, selectedbkcolor, selectedtextcolor.

#include "UIButton.h"

namespace DuiLib {

class COptionUI : public CButtonUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    bool IsSelected() const { return m_bSelected; }
    // Changes the selection; `sendNotify` false keeps it quiet (used while
    // the skin is read).
    virtual void Selected(bool selected, bool sendNotify = true);
    QString GetGroup() const { return m_sGroupName; }

    bool Activate() override;
    void SetAttribute(const QString &name, const QString &value) override;
    void PaintStatusImage(QPainter &painter) override;
    void PaintBkColor(QPainter &painter) override;

protected:
    QColor CurrentTextColor() const override;

    bool m_bSelected = false;
    QString m_sGroupName;
    QString m_sSelectedImage;
    QString m_sSelectedHotImage;
    QColor m_dwSelectedBkColor;
    QColor m_dwSelectedTextColor;
};

} // namespace DuiLib
