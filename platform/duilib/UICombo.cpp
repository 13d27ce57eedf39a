/*
 * Shows one chosen row in a closed control and offers the others in a popup. Activate creates a
 * CComboDropBox, which reads rows, colours and selection straight from the combo and reports a
 * click back through SelectItem. The rows are child controls that stay hidden: they serve as
 * storage for text and height, and the popup paints them itself. The popup needs the combo's
 * manager for scaling, so Activate refuses to open without one.
 */
#include "UICombo.h"

#include "UIListLabelElement.h"
#include "UIManager.h"
#include "UIRender.h"

#include <QMouseEvent>
#include <QPainter>

namespace DuiLib {

// The dropped list of a combo: a popup window below the combo that paints
// the combo's rows and picks one on a click.
class CComboDropBox : public QWidget
{
public:
    // The popup's parent is the window, not the combo, so the combo must close it before it dies.
    // It is built anew at each opening and so picks up the current attributes and rows.
    explicit CComboDropBox(CComboUI *owner)
        : QWidget(owner->window(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
        , m_owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        // Without tracking, move events would come only while a button is held, and no row would
        // light up under the mouse.
        setMouseTracking(true);
        m_box.ApplyAttributeList(owner->m_sDropBoxAttributes);
        // One height serves for all rows: the first row's fixed height, or 30 if that is 0. It is
        // kept unscaled and scaled at each use.
        m_rowHeight = 30;
        if (CControlUI *first = owner->GetItemAt(0))
            m_rowHeight = first->GetFixedHeight() > 0 ? first->GetFixedHeight() : 30;
    }

    // Gives the row under a point in the popup, or -1 over the inset or below the last row.
    int RowAt(const QPoint &pos) const
    {
        CPaintManagerUI *m = m_owner->GetManager();
        const QRect inner = rect().marginsRemoved(m->Scale(m_box.GetInset()));
        if (!inner.contains(pos))
            return -1;
        // With no inset, a row height of 30 and a scroll of 15, y = 50 gives (50 + 15) / 30 = row
        // 2. paintEvent puts that row's top at 60 - 15 = 45, so both must use the same formula.
        const int row = (pos.y() - inner.top() + m_scroll) / m->Scale(m_rowHeight);
        return row < m_owner->GetCount() ? row : -1;
    }

    // Height in scaled pixels that would show all rows without scrolling; Activate sizes the popup
    // by it and wheelEvent limits the scroll with it.
    int ContentHeight() const
    {
        CPaintManagerUI *m = m_owner->GetManager();
        const QMargins inset = m->Scale(m_box.GetInset());
        return m->Scale(m_rowHeight) * m_owner->GetCount() + inset.top() + inset.bottom();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        CPaintManagerUI *m = m_owner->GetManager();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int radius = m->Scale(qMin(m_box.GetBorderRound().width(), m_box.GetBorderRound().height()) / 2);
        const QColor bk = m_box.GetBkColor().isValid() ? m_box.GetBkColor() : QColor(Qt::white);
        CRenderEngine::DrawRoundRect(p, rect(), radius, bk, m_box.GetBorderColor(),
                                     m_box.GetBorderSize() > 0 ? m->Scale(m_box.GetBorderSize()) : 0);
        const QRect inner = rect().marginsRemoved(m->Scale(m_box.GetInset()));
        // Keeps half-scrolled rows from painting over the inset and the border.
        p.setClipRect(inner);
        const int h = m->Scale(m_rowHeight);
        for (int i = 0; i < m_owner->GetCount(); ++i) {
            const QRect row(inner.left(), inner.top() + i * h - m_scroll, inner.width(), h);
            if (!row.intersects(inner))
                continue;
            QColor text =
                m_owner->m_dwItemTextColor.isValid() ? m_owner->m_dwItemTextColor : m->GetDefaultFontColor();
            // The selected look wins over the hot one. Each text colour counts only together with
            // its background colour: without itemselectedbkcolor the selected row is treated like
            // any other and can turn hot.
            if (i == m_owner->m_iCurSel && m_owner->m_dwItemSelectedBkColor.isValid()) {
                CRenderEngine::DrawRoundRect(p, row.adjusted(2, 1, -2, -1), m->Scale(4),
                                             m_owner->m_dwItemSelectedBkColor, QColor(), 0);
                if (m_owner->m_dwItemSelectedTextColor.isValid())
                    text = m_owner->m_dwItemSelectedTextColor;
            } else if (i == m_hot && m_owner->m_dwItemHotBkColor.isValid()) {
                CRenderEngine::DrawRoundRect(p, row.adjusted(2, 1, -2, -1), m->Scale(4),
                                             m_owner->m_dwItemHotBkColor, QColor(), 0);
                if (m_owner->m_dwItemHotTextColor.isValid())
                    text = m_owner->m_dwItemHotTextColor;
            }
            CRenderEngine::DrawText(p, m, row.marginsRemoved(m->Scale(m_owner->m_rcItemTextPadding)),
                                    m_owner->GetItemAt(i)->GetText(), text, m_owner->m_iItemFont,
                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int row = RowAt(event->pos());
        // Repaints only when the mouse reaches another row, not at each move.
        if (row != m_hot) {
            m_hot = row;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int row = RowAt(event->pos());
        if (row >= 0) {
            // The popup goes first, so handlers of the selection notification run with the list
            // already closed. Deletion on close is deferred by Qt, which keeps m_owner and row
            // usable on the next line. A release outside the rows leaves the list open.
            close();
            m_owner->SelectItem(row);
        }
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // The scroll stays between 0 and the part that does not fit. A usual wheel notch of 120
        // moves 30 pixels: with 300 pixels of rows in a height of 150, a scroll of 140 goes to
        // 150, not 170.
        const int room = qMax(0, ContentHeight() - height());
        m_scroll = qBound(0, m_scroll - event->angleDelta().y() / 4, room);
        update();
    }

private:
    CComboUI *m_owner;
    CContainerUI m_box; // holds the box's attributes only
    int m_rowHeight = 30;
    // -1 while the mouse is over no row.
    int m_hot = -1;
    // Scaled pixels hidden above the top edge.
    int m_scroll = 0;
};

CComboUI::CComboUI()
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

CComboUI::~CComboUI()
{
    // The popup holds a plain pointer to this combo and would otherwise stay open after it is
    // gone.
    CloseDropBox();
}

QString CComboUI::GetClass() const
{
    return QStringLiteral("ComboUI");
}

void *CComboUI::GetInterface(const QString &name)
{
    if (name.compare(QLatin1String("Combo"), Qt::CaseInsensitive) == 0)
        return this;
    return CContainerUI::GetInterface(name);
}

bool CComboUI::SelectItem(int index, bool sendNotify)
{
    if (index < 0 || index >= m_items.size())
        return false;
    // Choosing the current row again succeeds but sends nothing.
    if (index == m_iCurSel)
        return true;
    const int old = m_iCurSel;
    // Set before the notification, so that a handler asking GetCurSel or GetText sees the new row.
    // The first choice reports -1 as the old index.
    m_iCurSel = index;
    Invalidate();
    if (sendNotify && m_pManager)
        m_pManager->SendNotify(this, kNotifyItemSelect, WPARAM(index), LPARAM(old));
    return true;
}

QString CComboUI::GetText() const
{
    CControlUI *item = GetItemAt(m_iCurSel);
    return item ? item->GetText() : QString();
}

bool CComboUI::Activate()
{
    if (!m_bEnabled || !m_pManager || m_items.isEmpty())
        return false;
    // A second activation closes the list, so the call works as a toggle.
    if (IsDropped()) {
        CloseDropBox();
        return true;
    }
    auto *box = new CComboDropBox(this);
    m_dropBox = box;
    // The popup shrinks to its rows: at scale 1 and without inset, three rows of 30 give 90, while
    // ten rows stop at the default 150 and scroll.
    const int height = qMin(m_pManager->Scale(m_iDropBoxHeight), box->ContentHeight());
    box->setGeometry(QRect(mapToGlobal(QPoint(0, this->height() + m_pManager->Scale(2))), QSize(width(), height)));
    box->show();
    return true;
}

bool CComboUI::IsDropped() const
{
    // After a close the popup exists until Qt deletes it, so a non-null pointer alone does not
    // mean it is open.
    return m_dropBox && m_dropBox->isVisible();
}

void CComboUI::CloseDropBox()
{
    if (m_dropBox)
        m_dropBox->close();
}

bool CComboUI::AddAt(CControlUI *control, int index)
{
    if (!CContainerUI::AddAt(control, index))
        return false;
    // The base call has just shown the control, so hiding must come after it.
    control->hide();
    auto *row = qobject_cast<CListLabelElementUI *>(control);
    // A row that arrives already selected becomes the current one without a notification. Its
    // index is looked up because the base may have clamped the one passed in.
    if (row && row->IsSelected())
        m_iCurSel = GetItemIndex(control);
    return true;
}

void CComboUI::SetAttribute(const QString &name, const QString &value)
{
    // Attributes apply in the order they come: selectedid finds only rows already added, and
    // selects without a notification. Of dropboxsize only the height is used.
    const QString n = name.toLower();
    if (m_images.SetAttribute(n, value)) {
    } else if (n == QLatin1String("textpadding"))
        m_rcTextPadding = CRenderEngine::ParseMargins(value);
    else if (n == QLatin1String("font"))
        m_iFont = value.toInt();
    else if (n == QLatin1String("textcolor"))
        m_dwTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("dropboxsize"))
        m_iDropBoxHeight = CRenderEngine::ParseSize(value).height();
    else if (n == QLatin1String("dropbox"))
        m_sDropBoxAttributes = value;
    else if (n == QLatin1String("itemfont"))
        m_iItemFont = value.toInt();
    else if (n == QLatin1String("itemtextcolor"))
        m_dwItemTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("itemhottextcolor"))
        m_dwItemHotTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("itemhotbkcolor"))
        m_dwItemHotBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("itemselectedtextcolor"))
        m_dwItemSelectedTextColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("itemselectedbkcolor"))
        m_dwItemSelectedBkColor = CRenderEngine::ParseColor(value);
    else if (n == QLatin1String("itemtextpadding"))
        m_rcItemTextPadding = CRenderEngine::ParseMargins(value);
    else if (n == QLatin1String("selectedid"))
        SelectItem(value.toInt(), false);
    else
        CContainerUI::SetAttribute(name, value);
    Invalidate();
}

void CComboUI::SetPos(const QRect &rc)
{
    // The rows live in the drop box, not inside the combo.
    CControlUI::SetPos(rc);
    // Making a row visible shows its widget, so each placement hides the rows again.
    // CContainerUI::SetPos is passed over because it would lay them out over the combo.
    for (CControlUI *item : m_items)
        item->hide();
}

void CComboUI::DoEvent(TEventUI &event)
{
    const TPressState::Change change = m_press.Follow(event);
    if (change == TPressState::None) {
        CContainerUI::DoEvent(event);
        return;
    }
    Invalidate();
    if (change == TPressState::Released)
        Activate();
}

void CComboUI::PaintStatusImage(QPainter &painter)
{
    // An open list keeps the pushed picture after the mouse button is up. The focused picture is
    // not used here.
    const QString image = m_images.Pick(m_bEnabled, m_press.hot, m_press.pushed || IsDropped(), false);
    if (!image.isEmpty())
        DrawImage(painter, image);
}

void CComboUI::PaintText(QPainter &painter)
{
    const QString text = GetText();
    if (text.isEmpty() || !m_pManager)
        return;
    const QColor color = m_dwTextColor.isValid() ? m_dwTextColor : m_pManager->GetDefaultFontColor();
    CRenderEngine::DrawText(painter, m_pManager, rect().marginsRemoved(m_pManager->Scale(m_rcTextPadding)), text,
                            color, m_iFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

} // namespace DuiLib
