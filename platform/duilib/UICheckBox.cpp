/*
 * Makes an option whose text starts at the left and which also answers to the interface name
 * "CheckBox"; COptionUI does the rest.
 */
#include "UICheckBox.h"

#include "UIRender.h"

namespace DuiLib {

CCheckBoxUI::CCheckBoxUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
}

QString CCheckBoxUI::GetClass() const
{
    return QStringLiteral("CheckBoxUI");
}

void *CCheckBoxUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("CheckBox"), Qt::CaseInsensitive) == 0)
        return this;
    return COptionUI::GetInterface(name);
}

} // namespace DuiLib
