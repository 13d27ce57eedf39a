/*
 * Keeps an ordered list of child controls, owns them, and hands them the manager and their places.
 * A change to the list or the spacing only asks for a new layout through NeedUpdate; SetPos does
 * the placing. Lists and Qt parents are kept in step by AddAt, Remove and RemoveAll.
 */
#include "UIContainer.h"

#include "UIManager.h"
#include "UIRender.h"

namespace DuiLib {

QString CContainerUI::GetClass() const
{
    return QStringLiteral("ContainerUI");
}

void *CContainerUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Container"), Qt::CaseInsensitive) == 0)
        return this;
    return CControlUI::GetInterface(name);
}

CControlUI *CContainerUI::GetItemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

bool CContainerUI::Add(CControlUI *control)
{
    return AddAt(control, m_items.size());
}

bool CContainerUI::AddAt(CControlUI *control, int index)
{
    // Null and repeated controls are refused, and the caller then still owns the control.
    if (!control || m_items.contains(control))
        return false;
    // Out-of-range positions are clamped: among three children, -5 becomes 0 and 99 becomes 3.
    index = qBound(0, index, int(m_items.size()));
    control->setParent(this);
    // Qt hides a widget when its parent is set, so its own visible state has to be applied again.
    if (control->IsVisible())
        control->show();
    else
        control->hide();
    m_items.insert(index, control);
    // If there is no manager yet, the child gets it later through SetManager.
    if (m_pManager)
        control->SetManager(m_pManager, this, true);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI *control)
{
    if (!m_items.removeOne(control))
        return false;
    delete control;
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll()
{
    // The list is emptied before the deletions, so it never holds pointers to deleted children.
    const auto items = m_items;
    m_items.clear();
    qDeleteAll(items);
    NeedUpdate();
}

void CContainerUI::SetInset(const QMargins &inset)
{
    m_rcInset = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding)
{
    m_iChildPadding = padding;
    NeedUpdate();
}

// Goes depth first: a child is compared before its descendants, and those before its next sibling.
// With duplicate names the first in that order wins.
CControlUI *CContainerUI::FindSubControl(const QString &name) const
{
    for (CControlUI *item : m_items) {
        if (item->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return item;
        if (auto *container = static_cast<CContainerUI *>(item->GetInterface(QStringLiteral("Container")))) {
            if (CControlUI *found = container->FindSubControl(name))
                return found;
        }
    }
    return nullptr;
}

void CContainerUI::SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init)
{
    // Children come first, so their DoInit has run by the time the container's own runs.
    for (CControlUI *item : m_items)
        item->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("inset"))
        SetInset(CRenderEngine::ParseMargins(value));
    else if (n == QLatin1String("childpadding"))
        SetChildPadding(value.toInt());
    else
        CControlUI::SetAttribute(name, value);
}

QRect CContainerUI::InnerRect() const
{
    const QMargins inset = m_pManager ? m_pManager->Scale(m_rcInset) : m_rcInset;
    return rect().marginsRemoved(inset);
}

void CContainerUI::SetPos(const QRect &rc)
{
    CControlUI::SetPos(rc);
    const QRect inner = InnerRect();
    for (int i = 0; i < m_items.size(); ++i) {
        CControlUI *item = m_items.at(i);
        if (!item->IsVisible())
            continue;
        if (item->IsFloat()) {
            PlaceFloatChild(i);
            continue;
        }
        const QMargins padding = m_pManager ? m_pManager->Scale(item->GetPadding()) : item->GetPadding();
        // Children that do not float share the same rectangle and may overlap; m_iChildPadding
        // plays no part here.
        item->SetPos(inner.marginsRemoved(padding));
    }
}

void CContainerUI::PlaceFloatChild(int index)
{
    CControlUI *item = GetItemAt(index);
    if (!item)
        return;
    // Relative to the container's corner, so neither inset nor padding shifts it.
    const QRect pos = item->GetFloatPos();
    item->SetPos(m_pManager ? m_pManager->Scale(pos) : pos);
    // Raised in list order, so of two overlapping floating children the later one lies on top.
    item->raise();
}

void CContainerUI::LayoutFloatChildren()
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->IsVisible() && m_items.at(i)->IsFloat())
            PlaceFloatChild(i);
    }
}

} // namespace DuiLib
