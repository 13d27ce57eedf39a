/*
 * Adds a lasting selection to the button. A click arrives through Activate, which picks the new
 * state and hands it to Selected; that method updates the rest of the group, repaints and
 * notifies. The paint methods and the text colour prefer the selected look and fall back to the
 * button's own when the skin gives none.
 */
#include "UIOption.h"

#include "UIManager.h"
#include "UIRender.h"

namespace DuiLib {

QString COptionUI::GetClass() const
{
    return QStringLiteral("OptionUI");
}

void *COptionUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0)
        return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::Selected(bool selected, bool sendNotify)
{
    // An unchanged state ends here, so it sends no notification.
    if (m_bSelected == selected)
        return;
    m_bSelected = selected;
    // The flag is set before the group is walked, and the others are only ever switched off, so
    // the calls don't recurse further. If A is selected and B is clicked, A's notification goes
    // out before B's. Group names are compared with case.
    if (m_bSelected && !m_sGroupName.isEmpty() && m_pManager && m_pManager->GetRoot()) {
        // The other options of the group give up their selection.
        const auto others = m_pManager->GetRoot()->findChildren<COptionUI *>();
        for (COptionUI *other : others) {
            if (other != this && other->m_sGroupName == m_sGroupName)
                other->Selected(false, sendNotify);
        }
    }
    Invalidate();
    if (sendNotify && m_pManager)
        m_pManager->SendNotify(this, kNotifySelectChanged);
}

bool COptionUI::Activate()
{
    if (!CButtonUI::Activate())
        return false;
    // Clicking the selected member of a group leaves it selected, because Selected(true) then
    // returns early; without a group the click toggles.
    if (!m_sGroupName.isEmpty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

void COptionUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    if (n == QLatin1String("selected"))
        Selected(value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0, false);
    else if (n == QLatin1String("group"))
        m_sGroupName = value;
    else if (n == QLatin1String("selectedimage"))
        m_sSelectedImage = value;
    else if (n == QLatin1String("selectedhotimage"))
        m_sSelectedHotImage = value;
    else if (n == QLatin1String("selectedbkcolor"))
        m_dwSelectedBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("selectedtextcolor"))
        m_dwSelectedTextColor = CRenderEngine::ParseColor(value);
    else
        CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintBkColor(QPainter &painter)
{
    if (m_bSelected && m_dwSelectedBkColor.isValid()) {
        FillShape(painter, m_dwSelectedBkColor);
        return;
    }
    CButtonUI::PaintBkColor(painter);
}

void COptionUI::PaintStatusImage(QPainter &painter)
{
    if (m_bSelected) {
        QString image = m_sSelectedImage;
        // The hot picture replaces the selected one under the pointer, even when no selectedimage
        // is set.
        if (m_press.hot && !m_sSelectedHotImage.isEmpty())
            image = m_sSelectedHotImage;
        if (!image.isEmpty()) {
            DrawImage(painter, image);
            return;
        }
    }
    CButtonUI::PaintStatusImage(painter);
}

QColor COptionUI::CurrentTextColor() const
{
    // A disabled option keeps the button's text colour even while it is selected.
    if (m_bSelected && m_bEnabled && m_dwSelectedTextColor.isValid())
        return m_dwSelectedTextColor;
    return CButtonUI::CurrentTextColor();
}

} // namespace DuiLib
