/*
 * Holds one text with its font, colours, padding and DT_ style bits, and draws it through the
 * render engine. PaintText works out the rectangle and colour afresh at each paint, so a setter
 * need only store its value and invalidate. A colour never set stays invalid, which is how
 * CurrentTextColor knows to fall back.
 */
#include "UILabel.h"

#include "UIManager.h"
#include "UIRender.h"

namespace DuiLib {

CLabelUI::CLabelUI()
    : m_uTextStyle(DT_VCENTER | DT_SINGLELINE)
{}

QString CLabelUI::GetClass() const
{
    return QStringLiteral("LabelUI");
}

void *CLabelUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Label"), Qt::CaseInsensitive) == 0)
        return this;
    return CControlUI::GetInterface(name);
}

void CLabelUI::SetFont(int font)
{
    m_iFont = font;
    Invalidate();
}

void CLabelUI::SetTextStyle(quint32 style)
{
    m_uTextStyle = style;
    Invalidate();
}

QColor CLabelUI::GetTextColor() const
{
    return m_dwTextColor;
}

void CLabelUI::SetTextColor(const QColor &color)
{
    m_dwTextColor = color;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(const QColor &color)
{
    m_dwDisabledTextColor = color;
    Invalidate();
}

void CLabelUI::SetTextPadding(const QMargins &padding)
{
    m_rcTextPadding = padding;
    Invalidate();
}

void CLabelUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    const bool on = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (n == QLatin1String("font")) {
        SetFont(value.toInt());
    } else if (n == QLatin1String("textcolor")) {
        SetTextColor(CRenderEngine::ParseColor(value));
    } else if (n == QLatin1String("disabledtextcolor")) {
        SetDisabledTextColor(CRenderEngine::ParseColor(value));
    } else if (n == QLatin1String("textpadding")) {
        SetTextPadding(CRenderEngine::ParseMargins(value));
    } else if (n == QLatin1String("align")) {
        // Left has no bit of its own: it is the absence of DT_CENTER and DT_RIGHT. The tests run
        // in order, so for a value holding several words the last match wins, and "left right"
        // ends up right.
        if (value.contains(QLatin1String("left"))) {
            m_uTextStyle &= ~quint32(DT_CENTER | DT_RIGHT);
        }
        if (value.contains(QLatin1String("center"))) {
            m_uTextStyle &= ~quint32(DT_RIGHT);
            m_uTextStyle |= DT_CENTER;
        }
        if (value.contains(QLatin1String("right"))) {
            m_uTextStyle &= ~quint32(DT_CENTER);
            m_uTextStyle |= DT_RIGHT;
        }
        Invalidate();
    } else if (n == QLatin1String("valign")) {
        // With both bits cleared first, "top" needs no branch of its own, and an unknown word also
        // means top.
        m_uTextStyle &= ~quint32(DT_VCENTER | DT_BOTTOM);
        if (value.contains(QLatin1String("vcenter")) || value.contains(QLatin1String("center")))
            m_uTextStyle |= DT_VCENTER;
        else if (value.contains(QLatin1String("bottom")))
            m_uTextStyle |= DT_BOTTOM;
        Invalidate();
    } else if (n == QLatin1String("endellipsis")) {
        m_uTextStyle = on ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~quint32(DT_END_ELLIPSIS));
    } else if (n == QLatin1String("wordbreak") || n == QLatin1String("multiline")) {
        // DT_SINGLELINE and DT_WORDBREAK exclude each other, so setting one clears the other.
        if (on) {
            m_uTextStyle &= ~quint32(DT_SINGLELINE);
            m_uTextStyle |= DT_WORDBREAK;
        } else {
            m_uTextStyle &= ~quint32(DT_WORDBREAK);
            m_uTextStyle |= DT_SINGLELINE;
        }
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

QColor CLabelUI::CurrentTextColor() const
{
    // A disabled label uses its own disabled colour, then the manager's default. Without a manager
    // it goes on to the normal colour, and to black if that is unset.
    if (!m_bEnabled) {
        if (m_dwDisabledTextColor.isValid())
            return m_dwDisabledTextColor;
        if (m_pManager)
            return m_pManager->GetDefaultDisabledColor();
    }
    if (m_dwTextColor.isValid())
        return m_dwTextColor;
    return m_pManager ? m_pManager->GetDefaultFontColor() : QColor(Qt::black);
}

QRect CLabelUI::TextRect() const
{
    // The padding is stored in 96-DPI pixels but rect() is in window pixels, so it is scaled
    // first.
    const QMargins padding = m_pManager ? m_pManager->Scale(m_rcTextPadding) : m_rcTextPadding;
    return rect().marginsRemoved(padding);
}

void CLabelUI::PaintText(QPainter &painter)
{
    const QString text = GetText();
    if (text.isEmpty())
        return;
    CRenderEngine::DrawText(painter, m_pManager, TextRect(), text, CurrentTextColor(), m_iFont, m_uTextStyle);
}

} // namespace DuiLib
