/*
 * Keeps a stack of pages of which the one at m_iCurSel is shown. Adding pages, selecting and the
 * "selectedid" attribute all change that index and then call ShowSelected to bring visibility in
 * line. SetPos places the selected page only, so a page gets its geometry when it is selected.
 */
#include "UITabLayout.h"

#include "UIManager.h"

namespace DuiLib {

QString CTabLayoutUI::GetClass() const
{
    return QStringLiteral("TabLayoutUI");
}

void *CTabLayoutUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("TabLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::AddAt(CControlUI *control, int index)
{
    if (!CContainerUI::AddAt(control, index))
        return false;
    // The first visible page added becomes the selection; its index is looked up after the
    // insertion.
    if (m_iCurSel < 0 && control->IsVisible())
        m_iCurSel = GetItemIndex(control);
    ShowSelected();
    return true;
}

bool CTabLayoutUI::SelectItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return false;
    // Selecting the current page succeeds without sending a notification.
    if (index == m_iCurSel)
        return true;
    const int old = m_iCurSel;
    m_iCurSel = index;
    ShowSelected();
    // The new page may never have been placed, or may have missed a resize while hidden. It is
    // laid out before "tabselect" goes out.
    SetPos(geometry());
    if (m_pManager)
        m_pManager->SendNotify(this, QStringLiteral("tabselect"), WPARAM(index), LPARAM(old));
    return true;
}

void CTabLayoutUI::ShowSelected()
{
    for (int i = 0; i < m_items.size(); ++i) {
        CControlUI *page = m_items.at(i);
        // Being selected is not enough: a page whose own IsVisible() is false stays hidden.
        page->setVisible(i == m_iCurSel && page->IsVisible());
    }
}

void CTabLayoutUI::SetAttribute(const QString &name, const QString &value)
{
    if (name.compare(QLatin1String("selectedid"), Qt::CaseInsensitive) == 0) {
        const int index = value.toInt();
        // The index may come before its page exists: with 2 stored, AddAt leaves it alone and the
        // third page shows once added. Negative values are ignored, and no "tabselect" is sent.
        if (index >= 0)
            m_iCurSel = index;
        ShowSelected();
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

void CTabLayoutUI::SetPos(const QRect &rc)
{
    CControlUI::SetPos(rc);
    const QRect inner = InnerRect();
    CControlUI *page = GetItemAt(m_iCurSel);
    if (page) {
        const QMargins padding = m_pManager ? m_pManager->Scale(page->GetPadding()) : page->GetPadding();
        page->SetPos(inner.marginsRemoved(padding));
    }
}

} // namespace DuiLib
