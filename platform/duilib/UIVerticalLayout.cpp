/*
 * Answers class and interface lookups for the vertical container; on SetPos it takes the new
 * rectangle, hands the children to the shared layoutLine helper and then places the floating ones.
 */
#include "UIVerticalLayout.h"

#include "UILayoutEngine_p.h"

namespace DuiLib {

QString CVerticalLayoutUI::GetClass() const
{
    return QStringLiteral("VerticalLayoutUI");
}

void *CVerticalLayoutUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("VerticalLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(const QRect &rc)
{
    CControlUI::SetPos(rc);
    layoutLine(m_items, m_pManager, InnerRect(), m_iChildPadding, Qt::Vertical);
    LayoutFloatChildren();
}

} // namespace DuiLib
