/*
 * Draws a label with a bar whose length follows a value within a range. The setters all pass
 * through SetValue, which keeps the value inside the range and repaints on a change. Painting
 * turns the value into a fraction of the control's rectangle.
 */
#include "UIProgress.h"

#include "UIManager.h"
#include "UIRender.h"

#include <QPainter>

namespace DuiLib {

QString CProgressUI::GetClass() const
{
    return QStringLiteral("ProgressUI");
}

void *CProgressUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Progress"), Qt::CaseInsensitive) == 0)
        return this;
    return CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value)
{
    m_nMin = value;
    // Setting the same value again fits it to the new range.
    SetValue(m_nValue);
}

void CProgressUI::SetMaxValue(int value)
{
    m_nMax = value;
    SetValue(m_nValue);
}

void CProgressUI::SetValue(int value)
{
    // With a range of 0 to 100, 150 becomes 100. An empty or reversed range gives the minimum,
    // since qBound needs its bounds in order.
    const int v = m_nMax > m_nMin ? qBound(m_nMin, value, m_nMax) : m_nMin;
    if (v == m_nValue)
        return;
    m_nValue = v;
    Invalidate();
}

void CProgressUI::SetAttribute(const QString &name, const QString &value)
{
    // Attributes act in the order they arrive: value="150" read while the maximum is still 100 is
    // stored as 100, and a later max="200" does not bring 150 back.
    const QString n = name.toLower();
    if (n == QLatin1String("min"))
        SetMinValue(value.toInt());
    else if (n == QLatin1String("max"))
        SetMaxValue(value.toInt());
    else if (n == QLatin1String("value"))
        SetValue(value.toInt());
    else if (n == QLatin1String("foreimage"))
        m_sForeImage = value;
    else if (n == QLatin1String("forecolor"))
        m_dwForeColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("hor"))
        m_bHorizontal = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else
        CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(QPainter &painter)
{
    if (m_nMax <= m_nMin || m_nValue <= m_nMin)
        return;
    // The check above rules out a zero divisor. In a range of 0 to 100, 25 gives 0.25, so a
    // horizontal bar 200 wide is filled for 50.
    const qreal part = qreal(m_nValue - m_nMin) / qreal(m_nMax - m_nMin);
    QRect filled = rect();
    if (m_bHorizontal)
        filled.setWidth(qRound(filled.width() * part));
    else
        filled.setTop(filled.bottom() - qRound(filled.height() * part));
    if (filled.isEmpty())
        return;
    if (!m_sForeImage.isEmpty()) {
        // The target rectangle starts at 0,0, so the painter is moved to the filled part; restore
        // keeps that shift from later drawing.
        painter.save();
        painter.translate(filled.topLeft());
        CRenderEngine::DrawImageString(painter, m_pManager, QRect(QPoint(), filled.size()), m_sForeImage);
        painter.restore();
    } else if (m_dwForeColor.isValid()) {
        CRenderEngine::DrawRoundRect(painter, filled, BorderRadius(), m_dwForeColor, QColor(), 0);
    }
}

} // namespace DuiLib
