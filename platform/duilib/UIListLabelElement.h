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

    // Whether the skin marks the row as the selected one (selected="true").
    bool IsSelected() const { return m_bSelected; }
    void SetAttribute(const QString &name, const QString &value) override;

private:
    bool m_bSelected = false;
};

} // namespace DuiLib
