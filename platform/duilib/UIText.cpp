/*
 * A label that wraps: its constructor sets the text style to DT_WORDBREAK alone, which means left
 * and top alignment.
 */
#include "UIText.h"

#include "UIRender.h"

namespace DuiLib {

CTextUI::CTextUI()
{
    m_uTextStyle = DT_WORDBREAK;
}

QString CTextUI::GetClass() const
{
    return QStringLiteral("TextUI");
}

void *CTextUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

} // namespace DuiLib
