#include "UIListLabelElement.h"

namespace DuiLib {

QString CListLabelElementUI::GetClass() const
{
    return QStringLiteral("ListLabelElementUI");
}

void *CListLabelElementUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("ListLabelElement"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ListItem"), Qt::CaseInsensitive) == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

} // namespace DuiLib
