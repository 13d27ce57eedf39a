/*
 * Fills a message-driven window with a skin's control tree and paints the panel and shadow behind
 * it. OnCreate builds the tree, then sets margin, size and layout before InitWindow runs. Each
 * message passes the manager's filters and HandleCustomMessage before a default slot sees it, and
 * the first to handle it ends the chain. Whether the screen is composited decides between a
 * see-through margin with a painted shadow and an opaque window cut by a mask; showing or
 * activating the window checks this again.
 */
#include "UIWindowImplBase.h"

#include "UIControl.h"
#include "UIDlgBuilder.h"
#include "UILogging.h"
#include "UIRender.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QShowEvent>

#include <cmath>

#include "platform/compositing.h"

namespace DuiLib {

// The base constructor has already chosen whether the window is translucent, so the attribute can
// be read here.
WindowImplBase::WindowImplBase()
    : m_pm(this)
    , m_composited(testAttribute(Qt::WA_TranslucentBackground))
{}

WindowImplBase::~WindowImplBase()
{
    // Repeats what OnFinalMessage does, for a window deleted without having been closed.
    m_pm.RemoveNotifier(this);
    m_pm.RemoveMessageFilter(this);
    // The controls are children of the window and go with it; the manager
    // must not outlive their reaping.
    if (CControlUI *root = m_pm.GetRoot())
        delete root;
}

void WindowImplBase::Notify(TNotifyUI &) {}

CControlUI *WindowImplBase::CreateControl(const QString &)
{
    return nullptr;
}

// Reached as a message filter of the manager. The answer of ResponseDefaultKeyEvent decides:
// non-zero marks the key as handled, and eventFilter then withholds it from the focused control.
LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool &bHandled)
{
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        const LRESULT r = ResponseDefaultKeyEvent(wParam);
        bHandled = r != 0;
        return r;
    }
    return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM)
{
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool &bHandled)
{
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool &bHandled)
{
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool &bHandled)
{
    bHandled = true;
    const QPoint pt = ScreenToClient(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    // Rebuilt with its corner at (0, 0), because ScreenToClient counts from the client area's
    // corner.
    const QRect client(QPoint(), GetClientRect().size());
    // For a client 600 wide, a caption with left 10 and width 20 ends 30 short of the right edge,
    // so x from 10 to 569 lies inside it.
    const QRect caption = m_pm.Scale(m_pm.GetCaptionRect());
    // The caption's right and bottom count from the right edge and the top.
    if (pt.x() >= client.left() + caption.left()
        && pt.x() < client.right() + 1 - (caption.left() + caption.width()) && pt.y() >= caption.top()
        && pt.y() < caption.top() + caption.height()) {
        CControlUI *control = m_pm.FindControl(pt);
        // Compared with the exact class name, not by inheritance: a control that reports a name of
        // its own must be added here, or a press on it drags the window.
        static const char *const kInteractive[] = {"ButtonUI", "OptionUI", "CheckBoxUI", "ComboUI", "RichEditUI"};
        bool interactive = false;
        for (const char *c : kInteractive) {
            if (control && control->GetClass().compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                interactive = true;
        }
        // No control, or a passive one such as a label, leaves the point to the caption.
        if (!interactive)
            return HTCAPTION;
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, bool &bHandled)
{
    bHandled = true;
    // The low four bits are masked off because Windows reserves them in system commands, so a
    // command that differs only there still finds its case.
    switch (wParam & 0xFFF0) {
    // Close posts WM_CLOSE, so OnClose can still refuse and this handler finishes first.
    case SC_CLOSE: Close(0); break;
    case SC_MAXIMIZE: showMaximized(); break;
    case SC_MINIMIZE: showMinimized(); break;
    case SC_RESTORE: showNormal(); break;
    default: bHandled = false; break;
    }
    return 0;
}

LRESULT WindowImplBase::OnNcLButtonDblClk(UINT, WPARAM, LPARAM, bool &bHandled)
{
    bHandled = true;
    // Goes through WM_SYSCOMMAND instead of changing the state here, so filters and overrides of
    // OnSysCommand see it too.
    SendMessage(WM_SYSCOMMAND, isMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
    return 0;
}

LRESULT WindowImplBase::OnDpiChangedDefault(UINT, WPARAM wParam, LPARAM lParam, bool &bHandled)
{
    // The DPI comes first, since the wanted margin is scaled by it, and the margin comes before
    // ResizeClient, which adds it on both sides: a 900 by 600 client with a margin of 15 needs a
    // 930 by 630 widget.
    m_pm.SetDPI(LOWORD(wParam));
    m_pm.ResetDPIAssets();
    SetShadowMargin(WantedShadowMargin());
    if (const auto *rc = reinterpret_cast<const QRect *>(lParam)) {
        ResizeClient(rc->size());
        MoveClientTo(rc->topLeft());
    }
    m_pm.NeedUpdate();
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (m_pm.PreMessageHandler(uMsg, wParam, lParam, result))
        return result == 0 ? 1 : result;
    bool handled = false;
    result = HandleCustomMessage(uMsg, wParam, lParam, handled);
    if (handled)
        return result;
    switch (uMsg) {
    case WM_CLOSE:
        result = OnClose(uMsg, wParam, lParam, handled);
        // An override of OnClose that sets handled keeps the window open; wParam becomes the code
        // that ShowModal returns.
        if (!handled)
            DestroyWindow(UINT(wParam));
        return result;
    case WM_NCHITTEST: return OnNcHitTest(uMsg, wParam, lParam, handled);
    case WM_SYSCOMMAND: result = OnSysCommand(uMsg, wParam, lParam, handled); return result;
    case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(uMsg, wParam, lParam, handled);
    case WM_DPICHANGED: return OnDpiChangedDefault(uMsg, wParam, lParam, handled);
    // Zero lets eventFilter pass the key on to the focused control.
    case WM_KEYDOWN: return 0;
    default: return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
}

void WindowImplBase::SetDPI(int dpi)
{
    m_pm.SetDPI(dpi);
    SetShadowMargin(WantedShadowMargin());
    if (!m_pm.GetInitSize().isEmpty())
        ResizeClient(m_pm.Scale(m_pm.GetInitSize()));
    // Needed even after ResizeClient: when the size does not change, no resize event comes to lay
    // the controls out at the new DPI.
    PlaceRoot();
}

void WindowImplBase::OnCreate()
{
    CDialogBuilder builder;
    CControlUI *root = builder.Create(GetSkinFile(), this, &m_pm);
    if (!root) {
        // Create still returns true in this case, so callers have to ask SkinFailed. Neither
        // notifier nor filter is registered.
        m_skinFailed = true;
        qCWarning(lcDuiLib, "window %s has no skin", qUtf8Printable(GetWindowClassName()));
        return;
    }
    root->setParent(this);
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);
    m_pm.AddMessageFilter(this);
    // The shadow's size is taken from the manager once the skin is built, and the margin must be
    // set before ResizeClient adds it.
    SetShadowMargin(WantedShadowMargin());
    if (!m_pm.GetInitSize().isEmpty())
        ResizeClient(m_pm.Scale(m_pm.GetInitSize()));
    root->show();
    PlaceRoot();
    // Runs once the controls exist and are placed, so a subclass can look them up; the init
    // notification follows it.
    InitWindow();
    m_pm.SendNotify(root, kNotifyWindowInit);
}

void WindowImplBase::OnFinalMessage()
{
    m_pm.RemoveNotifier(this);
    m_pm.RemoveMessageFilter(this);
}

void WindowImplBase::PlaceRoot()
{
    if (CControlUI *root = m_pm.GetRoot()) {
        root->SetPos(GetClientRect());
        m_pm.UpdateLayout();
    }
}

void WindowImplBase::resizeEvent(QResizeEvent *event)
{
    CWindowWnd::resizeEvent(event);
    PlaceRoot();
    ApplyShape();
}

void WindowImplBase::showEvent(QShowEvent *event)
{
    CWindowWnd::showEvent(event);
    RefreshShape();
}

void WindowImplBase::changeEvent(QEvent *event)
{
    CWindowWnd::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshShape();
}

int WindowImplBase::WantedShadowMargin() const
{
    // Without blending a shadow cannot be drawn: the window is the panel alone.
    return m_composited ? m_pm.Scale(m_pm.Shadow().size) : 0;
}

void WindowImplBase::RefreshShape()
{
    // A window made opaque (no compositor when it was made) stays so.
    const bool composited = testAttribute(Qt::WA_TranslucentBackground) && platform::compositingActive();
    // An opaque window without a mask goes on although nothing changed, which gives it its shape
    // on the first showing.
    if (composited == m_composited && (composited || !mask().isEmpty()))
        return;
    // Set before the calls below, because WantedShadowMargin and ApplyShape both read it.
    m_composited = composited;
    SetShadowMargin(WantedShadowMargin());
    // Called explicitly because a margin that stays the same causes no resize event, which would
    // otherwise apply the shape.
    ApplyShape();
    update();
}

void WindowImplBase::ApplyShape()
{
    if (m_composited) {
        // A mask left from a time without compositing would cut the shadow off.
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QSize corner = m_pm.GetRoundCorner();
    // The corner size is the full width and height of the rounding, so half the smaller side is
    // the radius: 12 by 10 gives 5 before scaling. paintEvent must use the same value, or the fill
    // and the mask would not match.
    const qreal radius = m_pm.Scale(qMin(corner.width(), corner.height()) / 2);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(GetClientRect()), radius, radius);
    setMask(QRegion(panel.toFillPolygon().toPolygon()));
}

void WindowImplBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect client = GetClientRect();
    const QSize corner = m_pm.GetRoundCorner();
    const qreal radius = m_pm.Scale(qMin(corner.width(), corner.height()) / 2);
    const TShadowInfo &shadow = m_pm.Shadow();
    const int margin = GetShadowMargin();
    const QColor bk = m_pm.GetWindowBkColor().isValid() ? m_pm.GetWindowBkColor() : QColor(Qt::white);
    if (!m_composited) {
        // The panel fills the window; where the shape cannot cut the
        // corners away they show the panel's colour, never black.
        p.fillRect(rect(), bk);
    } else if (margin > 0 && shadow.darkness > 0) {
        // Rings that fade out from the client edge: the darkness is the
        // alpha at the edge, the sharpness how fast it falls off.
        const qreal falloff = 1.0 + shadow.sharpness / 10.0;
        // Each ring is one pixel wide and shifted down by 2. With margin 4, darkness 255 and
        // sharpness 10 the falloff is 2: the outermost ring has t = 0.2 and alpha 0.024, the
        // innermost t = 0.8 and alpha 0.384.
        for (int i = margin; i >= 1; --i) {
            const qreal t = 1.0 - qreal(i) / (margin + 1);
            QColor c = shadow.color.isValid() ? shadow.color : QColor(Qt::black);
            c.setAlphaF(qBound(0.0, shadow.darkness / 255.0 * std::pow(t, falloff) * 0.6, 1.0));
            QPainterPath ring;
            ring.addRoundedRect(QRectF(client).adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
            QPainterPath inner;
            inner.addRoundedRect(QRectF(client).adjusted(-i + 1, -i + 3, i - 1, i + 1), radius + i - 1,
                                 radius + i - 1);
            p.fillPath(ring.subtracted(inner), c);
        }
    }
    // Painted after the rings, because their downward shift puts parts of the inner ones inside
    // the panel's top edge, which the body has to cover.
    QPainterPath body;
    body.addRoundedRect(QRectF(client), radius, radius);
    p.fillPath(body, bk);
}

} // namespace DuiLib
