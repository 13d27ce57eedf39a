/*
 * Animates a label from a toolkit timer: Start arms it, each tick in DoEvent picks a frame and
 * requests a repaint, and PaintStatusImage draws it. Stop keeps the last frame on display.
 */
#include "CircleLabelUI.h"

#include "platform/duilib/UIManager.h"

using namespace DuiLib;

QString CircleLabelUI::GetClass() const
{
    return QStringLiteral("CircleLabelUI");
}

void *CircleLabelUI::GetInterface(const QString &name)
{
    if (name == QLatin1String("CircleLabel"))
        return this;
    return CLabelUI::GetInterface(name);
}

void CircleLabelUI::Start()
{
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerId, kPeriodMs);
}

void CircleLabelUI::Stop()
{
    if (m_pManager)
        m_pManager->KillTimer(this, kTimerId);
}

void CircleLabelUI::DoEvent(TEventUI &event)
{
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerId) {
        // Frame 12 wraps to 0. The counter moves first, so a new label begins with 01.png.
        m_frame = m_frame > 11 ? 0 : m_frame + 1;
        m_image = QStringLiteral("file='loading/%1.png'").arg(m_frame, 2, 10, QLatin1Char('0'));
        Invalidate();
        return;
    }
    CLabelUI::DoEvent(event);
}

void CircleLabelUI::PaintStatusImage(QPainter &painter)
{
    if (m_image.isEmpty())
        return;
    // A frame that cannot be drawn is dropped until the next tick names another.
    if (!DrawImage(painter, m_image))
        m_image.clear();
}
