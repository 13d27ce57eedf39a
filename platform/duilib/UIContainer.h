#pragma once

// CContainerUI: a control that holds others. The plain container gives every
// child its whole inner rectangle (its rectangle less the inset and the
// child's padding); the layouts divide it. Floating children are placed at
// their own position, relative to the container's top-left corner.

#include "UIControl.h"

#include <QList>

namespace DuiLib {

class CContainerUI : public CControlUI
{
    Q_OBJECT
public:
    QString GetClass() const override;
    void *GetInterface(const QString &name) override;

    int GetCount() const { return m_items.size(); }
    CControlUI *GetItemAt(int index) const;
    int GetItemIndex(CControlUI *control) const { return m_items.indexOf(control); }
    virtual bool Add(CControlUI *control);
    virtual bool AddAt(CControlUI *control, int index);
    // Removes and deletes the child.
    virtual bool Remove(CControlUI *control);
    virtual void RemoveAll();

    QMargins GetInset() const { return m_rcInset; }
    void SetInset(const QMargins &inset);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);

    // The first control named `name` at or below this one; null when none.
    CControlUI *FindSubControl(const QString &name) const;

    void SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init = true) override;
    void SetAttribute(const QString &name, const QString &value) override;
    void SetPos(const QRect &rc) override;

protected:
    // The inner rectangle (control coordinates, scaled) that children share.
    QRect InnerRect() const;
    // Places the floating children; the layouts call it after the others.
    void PlaceFloatChild(int index);
    void LayoutFloatChildren();

    QList<CControlUI *> m_items;
    QMargins m_rcInset;
    int m_iChildPadding = 0;
};

} // namespace DuiLib
