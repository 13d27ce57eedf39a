/*
 * Arranges children in a row: the shared line layout places the visible ones in the flow, then
 * LayoutFloatChildren deals with the floating ones, which the line layout skips.
 */
#include "UIHorizontalLayout.h"

#include "UILayoutEngine_p.h"

namespace DuiLib {

QString CHorizontalLayoutUI::GetClass() const
{
    return QStringLiteral("HorizontalLayoutUI");
}

void *CHorizontalLayoutUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("HorizontalLayout"), Qt::CaseInsensitive) == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(const QRect &rc)
{
    CControlUI::SetPos(rc);
    layoutLine(m_items, m_pManager, InnerRect(), m_iChildPadding, Qt::Horizontal);
    LayoutFloatChildren();
}

} // namespace DuiLib
