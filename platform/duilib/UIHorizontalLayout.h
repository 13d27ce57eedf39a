#pragma once

// CHorizontalLayoutUI: lays its children out from left to right: children with a
// fixed width get it, the others share what is left equally; each
// child's padding is kept around it and the child padding between children.
// Across the layout a child takes its fixed height or the whole inner height.

#include "UIContainer.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;
    void SetPos(const QRect &rc) override;
};

} // namespace DuiLib
