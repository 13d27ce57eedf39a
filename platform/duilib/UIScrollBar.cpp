/*
 * Paints a QScrollBar from skin pictures while Qt keeps handling the range, the value and the
 * mouse. The constructor loads the skin's default attributes, which set the pictures and the fixed
 * thickness. Each paint works out the thumb from the current range and value and picks the picture
 * for the pressed, hot or normal state.
 */
#include "UIScrollBar.h"

#include "UIManager.h"
#include "UIRender.h"

#include <QPainter>
#include <QRegularExpression>

namespace DuiLib {

CScrollBarUI::CScrollBarUI(Qt::Orientation orientation, CPaintManagerUI *manager, QWidget *parent)
    : QScrollBar(orientation, parent)
    , m_pManager(manager)
{
    setAttribute(Qt::WA_Hover);
    // The bar does not fill all its pixels, so Qt has to paint what lies behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // No arrow buttons: the style's slider geometry then matches the
    // painted thumb closely enough for dragging.
    setStyleSheet(QStringLiteral("QScrollBar { background: transparent; margin: 0; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"));
    ApplyAttributeList(QString());
}

void CScrollBarUI::ApplyAttributeList(const QString &attributes)
{
    QString list = attributes;
    // Without a manager the list stays empty, and the built-in thickness and the plain thumb are
    // used.
    if (list.isEmpty() && m_pManager)
        list = m_pManager->GetDefaultAttributeList(orientation() == Qt::Vertical ? QStringLiteral("VScrollBar")
                                                                                 : QStringLiteral("HScrollBar"));
    // Values stand in double quotes, so an image description with its own single quotes fits
    // inside: thumbnormalimage="file='a.png' corner='2,2,2,2'".
    static const QRegularExpression re(QStringLiteral("([A-Za-z0-9_]+)\\s*=\\s*\"([^\"]*)\""));
    auto it = re.globalMatch(list);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString n = m.captured(1).toLower();
        const QString v = m.captured(2);
        // Attributes missing from the list keep their earlier values. Only the size across the bar
        // is accepted, at least 1: width when vertical, height when horizontal.
        if (n == QLatin1String("thumbnormalimage"))
            m_sThumbNormal = v;
        else if (n == QLatin1String("thumbhotimage"))
            m_sThumbHot = v;
        else if (n == QLatin1String("thumbpushedimage"))
            m_sThumbPushed = v;
        else if (n == QLatin1String("bknormalimage"))
            m_sBkNormal = v;
        else if ((n == QLatin1String("width") && orientation() == Qt::Vertical)
                 || (n == QLatin1String("height") && orientation() == Qt::Horizontal))
            m_iThickness = qMax(1, v.toInt());
    }
    const int t = Thickness();
    if (orientation() == Qt::Vertical)
        setFixedWidth(t);
    else
        setFixedHeight(t);
}

int CScrollBarUI::Thickness() const
{
    return m_pManager ? m_pManager->Scale(m_iThickness) : m_iThickness;
}

QRect CScrollBarUI::ThumbRect() const
{
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? height() : width();
    const int range = maximum() - minimum();
    // With nothing to scroll there is no thumb, and the division by range below is avoided.
    if (range <= 0 || length <= 0)
        return QRect();
    const int minThumb = m_pManager ? m_pManager->Scale(20) : 20;
    // The thumb takes the page's share of the whole content, but at least 20 skin pixels. A length
    // of 200, a range of 300 and a page of 100 give 200 * 100 / 400 = 50. The 64-bit product keeps
    // large ranges from overflowing.
    const int thumb = qMax(minThumb, int(qint64(length) * pageStep() / (range + pageStep())));
    // Only the length left beside the thumb is travelled: in that example value 150 gives 75, and
    // value 300 gives 150, where the thumb ends exactly at 200.
    const int pos = int(qint64(length - thumb) * (value() - minimum()) / range);
    return vertical ? QRect(0, pos, width(), thumb) : QRect(pos, 0, thumb, height());
}

void CScrollBarUI::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_sBkNormal.isEmpty())
        CRenderEngine::DrawImageString(p, m_pManager, rect(), m_sBkNormal);
    const QRect thumb = ThumbRect();
    if (thumb.isEmpty())
        return;
    // Pressed wins over hot, and a state without a picture falls through to the next.
    QString image = m_sThumbNormal;
    if (isSliderDown() && !m_sThumbPushed.isEmpty())
        image = m_sThumbPushed;
    else if (m_bHot && !m_sThumbHot.isEmpty())
        image = m_sThumbHot;
    p.translate(thumb.topLeft());
    const QRect local(QPoint(), thumb.size());
    // A missing or unloadable picture is replaced by a translucent bar. A radius of half the
    // shorter side gives it round ends: 4 for a thumb 8 wide.
    if (image.isEmpty() || !CRenderEngine::DrawImageString(p, m_pManager, local, image)) {
        const int r = qMin(local.width(), local.height()) / 2;
        CRenderEngine::DrawRoundRect(p, local, r, QColor(0x40, 0x4A, 0x55, 0x60), QColor(), 0);
    }
}

void CScrollBarUI::enterEvent(QEvent *event)
{
    m_bHot = true;
    // The hot flag matters only in paintEvent, so a repaint is needed to show it.
    update();
    QScrollBar::enterEvent(event);
}

void CScrollBarUI::leaveEvent(QEvent *event)
{
    m_bHot = false;
    update();
    QScrollBar::leaveEvent(event);
}

} // namespace DuiLib
