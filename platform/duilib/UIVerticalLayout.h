#pragma once

// CVerticalLayoutUI: lays its children out from top to bottom: children with a
// fixed height get it, the others share what is left equally; each
// child's padding is kept around it and the child padding between children.
// Across the layout a child takes its fixed width or the whole inner width.

#include "UIContainer.h"

namespace DuiLib {

class CVerticalLayoutUI : public CContainerUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;
    void SetPos(const QRect &rc) override;
};

} // namespace DuiLib
