/*
 * Implements a list row as a label that also carries a selected flag set from the skin.
 */
#include "UIListLabelElement.h"

namespace DuiLib {

QString CListLabelElementUI::GetClass() const
{
    return QStringLiteral("ListLabelElementUI");
}

void *CListLabelElementUI::GetInterface(const QString &name)
{
    // Both names yield this same object as a void pointer, so callers must cast it back to
    // CListLabelElementUI.
    if (name.compare(QLatin1String("ListLabelElement"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ListItem"), Qt::CaseInsensitive) == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetAttribute(const QString &name, const QString &value)
{
    if (name.compare(QLatin1String("selected"), Qt::CaseInsensitive) == 0)
        m_bSelected = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else
        CLabelUI::SetAttribute(name, value);
}

} // namespace DuiLib
