/*
 * Turns mouse and key input into a click notification and paints the control by its state. Events
 * pass through m_press, whose answer separates a mere change of look from a finished press, and a
 * finished press and the Space key both end in Activate. The paint methods and CurrentTextColor
 * read the same m_press, so after a change a repaint is enough to show it.
 */
#include "UIButton.h"

#include "UIManager.h"
#include "UIRender.h"

#include <QKeyEvent>

namespace DuiLib {

CButtonUI::CButtonUI()
{
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QString CButtonUI::GetClass() const
{
    return QStringLiteral("ButtonUI");
}

void *CButtonUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Button"), Qt::CaseInsensitive) == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate()
{
    if (!m_bEnabled || !m_bVisible)
        return false;
    // Without a manager there is nobody to notify, yet the call still counts as done and returns
    // true.
    if (m_pManager)
        m_pManager->SendNotify(this, kNotifyClick);
    return true;
}

void CButtonUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    // The state images get the first try at the name; the empty branch means they took it. A name
    // nobody here knows goes on to the label.
    if (m_images.SetAttribute(n, value)) {
    } else if (n == QLatin1String("hotbkcolor"))
        m_dwHotBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("pushedbkcolor"))
        m_dwPushedBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("disabledbkcolor"))
        m_dwDisabledBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("hottextcolor"))
        m_dwHotTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("pushedtextcolor"))
        m_dwPushedTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("focusedtextcolor"))
        m_dwFocusedTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("hotbordercolor"))
        m_dwHotBorderColor = CRenderEngine::ParseColor(value);
    else
        CLabelUI::SetAttribute(name, value);
    Invalidate();
}

void CButtonUI::DoEvent(TEventUI &event)
{
    // Only events that change nothing in m_press travel on to the label; the rest end here.
    const TPressState::Change change = m_press.Follow(event);
    if (change == TPressState::None) {
        CLabelUI::DoEvent(event);
        return;
    }
    Invalidate();
    if (change == TPressState::Released)
        Activate();
}

void CButtonUI::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && m_bEnabled) {
        Activate();
        event->accept();
        return;
    }
    CLabelUI::keyPressEvent(event);
}

QColor CButtonUI::CurrentTextColor() const
{
    // Pushed beats hot, and hot beats focused. A state without a valid colour falls through to the
    // next one, so a pushed button with only hottextcolor set uses that while the mouse is over
    // it.
    if (m_bEnabled) {
        if (m_press.pushed && m_dwPushedTextColor.isValid())
            return m_dwPushedTextColor;
        if (m_press.hot && m_dwHotTextColor.isValid())
            return m_dwHotTextColor;
        if (hasFocus() && m_dwFocusedTextColor.isValid())
            return m_dwFocusedTextColor;
    }
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::PaintBkColor(QPainter &painter)
{
    QColor fill = m_dwBackColor;
    if (!m_bEnabled) {
        if (m_dwDisabledBkColor.isValid())
            fill = m_dwDisabledBkColor;
    } else if (m_press.pushed && m_dwPushedBkColor.isValid()) {
        // A pushed button without its own colour takes the hot one in the next branch, even if it
        // is no longer hot.
        fill = m_dwPushedBkColor;
    } else if ((m_press.hot || m_press.pushed) && m_dwHotBkColor.isValid()) {
        fill = m_dwHotBkColor;
    }
    FillShape(painter, fill);
}

void CButtonUI::PaintStatusImage(QPainter &painter)
{
    const QString image = m_images.Pick(m_bEnabled, m_press.hot, m_press.pushed, hasFocus());
    if (!image.isEmpty())
        DrawImage(painter, image);
}

void CButtonUI::PaintBorder(QPainter &painter)
{
    if (m_bEnabled && m_press.hot && m_dwHotBorderColor.isValid() && m_nBorderSize > 0) {
        // Scaling may round a thin border down to 0, so at least one pixel is kept.
        const int size = m_pManager ? qMax(1, m_pManager->Scale(m_nBorderSize)) : m_nBorderSize;
        CRenderEngine::DrawRoundRect(painter, rect(), BorderRadius(), QColor(), m_dwHotBorderColor, size);
        return;
    }
    CLabelUI::PaintBorder(painter);
}

} // namespace DuiLib
