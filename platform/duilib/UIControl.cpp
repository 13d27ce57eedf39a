/*
 * Joins a Qt widget to the DuiLib model: Qt's mouse, hover and focus events become TEventUI values
 * that go through the virtual DoEvent, and Qt's paint event becomes a fixed series of virtual
 * paint steps. Setters store values unscaled and ask for a repaint or, through the manager, a new
 * layout. SetAttribute leads textual attributes to the same state. The manager may be null, in
 * which case sizes stay unscaled and notifications are not sent.
 */
#include "UIControl.h"

#include "UIContainer.h"
#include "UIManager.h"
#include "UIRender.h"
#include "UIWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace DuiLib {

CControlUI::CControlUI()
{
    setAttribute(Qt::WA_Hover, false);
    setMouseTracking(false);
}

CControlUI::~CControlUI()
{
    // The derived parts are already destroyed here, so a virtual call made on this pointer from
    // ReapObjects would reach only CControlUI's own versions.
    if (m_pManager)
        m_pManager->ReapObjects(this);
}

QString CControlUI::GetClass() const
{
    return QStringLiteral("ControlUI");
}

void *CControlUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0)
        return this;
    // End of the chain: each class checks its own name and then asks its base, so an unknown name
    // ends as null. The result must be cast to the class that was asked for.
    return nullptr;
}

void CControlUI::SetName(const QString &name)
{
    m_sName = name;
    setObjectName(name);
}

void CControlUI::SetText(const QString &text)
{
    if (m_sText == text)
        return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetToolTip(const QString &tip)
{
    m_sToolTip = tip;
    setToolTip(tip);
}

CControlUI *CControlUI::GetParentControl() const
{
    // Null when the parent is a plain widget, such as the window itself.
    return qobject_cast<CControlUI *>(parentWidget());
}

void CControlUI::SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init)
{
    m_pManager = manager;
    // Setting a parent hides the widget in Qt, so it is skipped when the parent is already right.
    // CContainerUI::AddAt relies on this, as it shows the child before calling here.
    if (parent && parentWidget() != parent)
        setParent(parent);
    // DoInit runs once in the control's life, however often the manager is set. The flag goes up
    // first, so a nested call from DoInit cannot start it again.
    if (init && !m_bInited) {
        m_bInited = true;
        DoInit();
    }
}

void CControlUI::SetFloat(bool value)
{
    m_bFloat = value;
    NeedParentUpdate();
}

void CControlUI::SetFloatPos(const QRect &rc)
{
    m_rcFloat = rc;
    NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx)
{
    m_cxyFixed.setWidth(qMax(0, cx));
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy)
{
    m_cxyFixed.setHeight(qMax(0, cy));
    NeedParentUpdate();
}

void CControlUI::SetPadding(const QMargins &padding)
{
    m_rcPadding = padding;
    NeedParentUpdate();
}

void CControlUI::SetPos(const QRect &rc)
{
    setGeometry(rc);
}

// Gives the fixed size and ignores the space on offer; a width or height of 0 means that none was
// set.
QSize CControlUI::EstimateSize(const QSize &) const
{
    if (!m_pManager)
        return m_cxyFixed;
    return m_pManager->Scale(m_cxyFixed);
}

void CControlUI::SetVisible(bool visible)
{
    if (m_bVisible == visible)
        return;
    // Kept apart from Qt's own visibility, which is also false while a parent is hidden; layouts
    // need the control's own wish.
    m_bVisible = visible;
    setVisible(visible);
    NeedParentUpdate();
}

void CControlUI::SetEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    m_bEnabled = enabled;
    setEnabled(enabled);
    Invalidate();
}

void CControlUI::SetFocus()
{
    // With a manager the focus change goes through it; otherwise the widget takes the focus
    // directly.
    if (m_pManager)
        m_pManager->SetFocus(this);
    else
        setFocus(Qt::OtherFocusReason);
}

void CControlUI::SetBkColor(const QColor &color)
{
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBkImage(const QString &image)
{
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetBorderColor(const QColor &color)
{
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size)
{
    m_nBorderSize = qMax(0, size);
    Invalidate();
}

void CControlUI::SetBorderRound(const QSize &size)
{
    m_cxyBorderRound = size;
    Invalidate();
}

// Names match in any letter case, and an unknown one is ignored without a sign. Derived classes
// try their own names first and pass the rest down to here.
void CControlUI::SetAttribute(const QString &name, const QString &value)
{
    const QString n = name.toLower();
    // Only "true", in any letter case, switches something on; "1" or "yes" counts as off.
    const bool on = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (n == QLatin1String("name")) {
        SetName(value);
    } else if (n == QLatin1String("text")) {
        SetText(value);
    } else if (n == QLatin1String("tooltip")) {
        SetToolTip(value);
    } else if (n == QLatin1String("userdata")) {
        SetUserData(value);
    } else if (n == QLatin1String("pos")) {
        // Fills both the floating rectangle and the fixed size, so the control keeps this size
        // even when it does not float. A later width or height replaces that part.
        const QRect rc = CRenderEngine::ParseRect(value);
        m_rcFloat = rc;
        m_cxyFixed = QSize(rc.width(), rc.height());
    } else if (n == QLatin1String("float")) {
        m_bFloat = on;
    } else if (n == QLatin1String("width")) {
        SetFixedWidth(value.toInt());
    } else if (n == QLatin1String("height")) {
        SetFixedHeight(value.toInt());
    } else if (n == QLatin1String("minwidth")) {
        m_cxyMin.setWidth(value.toInt());
    } else if (n == QLatin1String("minheight")) {
        m_cxyMin.setHeight(value.toInt());
    } else if (n == QLatin1String("maxwidth")) {
        m_cxyMax.setWidth(value.toInt());
    } else if (n == QLatin1String("maxheight")) {
        m_cxyMax.setHeight(value.toInt());
    } else if (n == QLatin1String("padding")) {
        SetPadding(CRenderEngine::ParseMargins(value));
    } else if (n == QLatin1String("bkcolor")) {
        SetBkColor(CRenderEngine::ParseColor(value));
    } else if (n == QLatin1String("bkimage")) {
        SetBkImage(value);
    } else if (n == QLatin1String("bordercolor")) {
        SetBorderColor(CRenderEngine::ParseColor(value));
    } else if (n == QLatin1String("focusbordercolor")) {
        m_dwFocusBorderColor = CRenderEngine::ParseColor(value);
    } else if (n == QLatin1String("bordersize")) {
        SetBorderSize(value.toInt());
    } else if (n == QLatin1String("borderround")) {
        SetBorderRound(CRenderEngine::ParseSize(value));
    } else if (n == QLatin1String("visible")) {
        SetVisible(on);
    } else if (n == QLatin1String("enabled")) {
        SetEnabled(on);
    } else if (n == QLatin1String("mouse")) {
        SetMouseEnabled(on);
    } else if (n == QLatin1String("style")) {
        // A style is a stored attribute list applied on the spot, so attributes that follow it
        // override it. Before a manager is set the attribute has no effect.
        if (m_pManager)
            ApplyAttributeList(m_pManager->GetStyle(value));
    }
}

void CControlUI::ApplyAttributeList(const QString &list)
{
    // Finds name="value" pairs: width="80" text="" gives two calls, the second with an empty
    // value. Text that does not fit the pattern is skipped, and a value cannot contain a double
    // quote.
    static const QRegularExpression re(QStringLiteral("([A-Za-z0-9_]+)\\s*=\\s*\"([^\"]*)\""));
    auto it = re.globalMatch(list);
    while (it.hasNext()) {
        const auto m = it.next();
        SetAttribute(m.captured(1), m.captured(2));
    }
}

void CControlUI::DoEvent(TEventUI &event)
{
    // Only focus changes mean something at this level; other event types end here unused.
    if (event.Type == UIEVENT_SETFOCUS && m_pManager)
        m_pManager->SendNotify(this, kNotifySetFocus);
    else if (event.Type == UIEVENT_KILLFOCUS && m_pManager)
        m_pManager->SendNotify(this, kNotifyKillFocus);
}

// Asks for a new layout and also repaints this control, while NeedParentUpdate asks for the layout
// alone.
void CControlUI::NeedUpdate()
{
    if (m_pManager)
        m_pManager->NeedUpdate();
    update();
}

void CControlUI::NeedParentUpdate()
{
    if (m_pManager)
        m_pManager->NeedUpdate();
}

int CControlUI::BorderRadius() const
{
    // A size with either side at 0 or less means square corners.
    if (m_cxyBorderRound.isEmpty())
        return 0;
    // Half of the smaller side: a borderround of 8 by 12 gives a radius of 4 before scaling.
    const int r = qMin(m_cxyBorderRound.width(), m_cxyBorderRound.height()) / 2;
    return m_pManager ? m_pManager->Scale(r) : r;
}

void CControlUI::FillShape(QPainter &painter, const QColor &fill)
{
    if (!fill.isValid() || fill.alpha() == 0)
        return;
    CRenderEngine::DrawRoundRect(painter, rect(), BorderRadius(), fill, QColor(), 0);
}

// The order is the stacking: each step paints over the one before, so the text lies on the
// pictures and the border on top. The dirty rectangle is ignored and the whole control is painted.
void CControlUI::DoPaint(QPainter &painter, const QRect &)
{
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

void CControlUI::PaintBkColor(QPainter &painter)
{
    FillShape(painter, m_dwBackColor);
}

void CControlUI::PaintBkImage(QPainter &painter)
{
    if (m_sBkImage.isEmpty())
        return;
    const int radius = BorderRadius();
    // Square corners need no layer, so the picture is drawn directly.
    if (radius <= 0) {
        DrawImage(painter, m_sBkImage);
        return;
    }
    // A picture on a rounded control is drawn into a layer first and then
    // filled into the rounded shape, so that the corners are smooth.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The layer is made in device pixels to stay sharp: 100 by 40 at a ratio of 1.5 gives 150 by
    // 60. Setting the ratio on it lets the drawing below go on in the control's own coordinates.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is used as a brush.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        CRenderEngine::DrawImageString(lp, m_pManager, rect(), m_sBkImage);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    // Saved and restored so that the brush and pen do not leak into the later paint steps.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(layer));
    painter.drawPath(path);
    painter.restore();
}

void CControlUI::PaintStatusImage(QPainter &) {}

void CControlUI::PaintText(QPainter &) {}

void CControlUI::PaintBorder(QPainter &painter)
{
    QColor color = m_dwBorderColor;
    // The focus colour only replaces the normal one; with a border size of 0 nothing is drawn even
    // with the focus.
    if (hasFocus() && m_dwFocusBorderColor.isValid())
        color = m_dwFocusBorderColor;
    if (m_nBorderSize <= 0 || !color.isValid())
        return;
    const int size = m_pManager ? qMax(1, m_pManager->Scale(m_nBorderSize)) : m_nBorderSize;
    CRenderEngine::DrawRoundRect(painter, rect(), BorderRadius(), QColor(), color, size);
}

bool CControlUI::DrawImage(QPainter &painter, const QString &description)
{
    return CRenderEngine::DrawImageString(painter, m_pManager, rect(), description);
}

void CControlUI::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DoPaint(painter, event->rect());
}

void CControlUI::enterEvent(QEvent *)
{
    TEventUI ev;
    ev.Type = UIEVENT_MOUSEENTER;
    ev.pSender = this;
    DoEvent(ev);
}

void CControlUI::leaveEvent(QEvent *)
{
    TEventUI ev;
    ev.Type = UIEVENT_MOUSELEAVE;
    ev.pSender = this;
    DoEvent(ev);
}

void CControlUI::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pManager) {
        CWindowWnd *window = m_pManager->GetPaintWindow();
        // The caption test comes before all else, so a press there starts a window drag and the
        // control never sees a button-down event, whether enabled or not.
        if (window && m_pManager->HitTest(event->globalPos()) == HTCAPTION) {
            window->BeginCaptionDrag(event->globalPos());
            event->accept();
            return;
        }
    }
    if (!TakesMousePress() || !m_bEnabled) {
        // An ignored press travels on to the parent widget, so labels and plain containers let it
        // through.
        event->ignore();
        return;
    }
    TEventUI ev;
    ev.Type = UIEVENT_BUTTONDOWN;
    ev.pSender = this;
    DoEvent(ev);
    event->accept();
}

void CControlUI::mouseReleaseEvent(QMouseEvent *event)
{
    if (!TakesMousePress() || !m_bEnabled) {
        event->ignore();
        return;
    }
    TEventUI ev;
    ev.Type = UIEVENT_BUTTONUP;
    ev.pSender = this;
    // Qt sends the release to the control that got the press, even if the mouse has left it. 1
    // means released inside: on a control 120 wide, x = 130 gives 0.
    ev.lParam = rect().contains(event->pos()) ? 1 : 0;
    DoEvent(ev);
    event->accept();
}

void CControlUI::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_pManager && m_pManager->GetPaintWindow() && m_pManager->HitTest(event->globalPos()) == HTCAPTION) {
        // The window gets the message it would get for a double click on a native title bar.
        m_pManager->GetPaintWindow()->SendMessage(WM_NCLBUTTONDBLCLK, WPARAM(HTCAPTION), 0);
        event->accept();
        return;
    }
    // Qt reports the second press of a quick pair as a double click instead of a press; handling
    // it as a press keeps fast clicking from losing every other click.
    mousePressEvent(event);
}

void CControlUI::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    TEventUI ev;
    ev.Type = UIEVENT_SETFOCUS;
    ev.pSender = this;
    DoEvent(ev);
    // Repaints because the border, and in some controls the text or picture, depends on the focus.
    update();
}

void CControlUI::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    TEventUI ev;
    ev.Type = UIEVENT_KILLFOCUS;
    ev.pSender = this;
    DoEvent(ev);
    update();
}

} // namespace DuiLib
