/*
 * Lays out, paints and hit-tests a row of text tabs. computeTabRects() places the tabs side by
 * side from x 0, and paintEvent() stores the result in m_tabRects for tabAt(). A press does not
 * change the highlight directly: it goes to the owner's setCurrentIndex(), which calls back
 * setCurrent() when the page really changes.
 */
#include "TabBarKx.h"

#include "widgets/tabs/QTabWidgetKx.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
const QColor kLineColor(232, 234, 239);
const QColor kAccent(74, 108, 247);
const QColor kHoverText(26, 30, 46);
const QColor kText(139, 144, 160);
// Split as 20 px on each side of the title; the accent bar's offset of 20 in paintEvent() relies
// on this.
constexpr int kTabPadding = 40;
} // namespace

TabBarKx::TabBarKx(QTabWidgetKx *owner, QWidget *parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
}

QFont TabBarKx::titleFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    return f;
}

QSize TabBarKx::sizeHint() const
{
    const QFontMetrics fm(titleFont());
    int width = 0;
    for (const QString &title : m_titles)
        width += fm.horizontalAdvance(title) + kTabPadding;
    return QSize(std::max(width, 120), fm.height() + 22);
}

QSize TabBarKx::minimumSizeHint() const
{
    return sizeHint();
}

void TabBarKx::insertTitle(int index, const QString &title)
{
    m_titles.insert(index, title);
    m_tabRects = computeTabRects();
    updateGeometry();
    update();
}

void TabBarKx::setCurrent(int index)
{
    if (m_current == index)
        return;
    m_current = index;
    update();
}

QList<QRect> TabBarKx::computeTabRects() const
{
    const QFontMetrics fm(titleFont());
    QList<QRect> rects;
    int x = 0;
    for (const QString &title : m_titles) {
        const int w = fm.horizontalAdvance(title) + kTabPadding;
        rects.append(QRect(x, 0, w, height()));
        x += w;
    }
    return rects;
}

int TabBarKx::tabAt(const QPoint &point) const
{
    // Before the first paint the rectangles are not known yet: compute them.
    const QList<QRect> rects = m_tabRects.size() == m_titles.size() ? m_tabRects : computeTabRects();
    for (int i = 0; i < rects.size(); ++i)
        if (rects.at(i).contains(point))
            return i;
    return -1;
}

void TabBarKx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), kLineColor);

    // Recomputed at each paint because the rectangles depend on the widget's current height and
    // font.
    m_tabRects = computeTabRects();
    QFont f = titleFont();
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRect r = m_tabRects.at(i);
        if (i == m_current) {
            // Tab widths are measured without this weight, so switching tabs does not shift any
            // rectangle.
            f.setWeight(63);
            p.setPen(kAccent);
        } else {
            f.setWeight(50);
            p.setPen(i == m_hover ? kHoverText : kText);
        }
        p.setFont(f);
        p.drawText(r.adjusted(0, 0, 0, -2), Qt::AlignCenter, m_titles.at(i));
        if (i == m_current) {
            const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(m_titles.at(i));
            QPainterPath bar;
            // A title 50 px wide makes a 90 px tab, with the bar from 20 to 70. It is painted
            // after the bottom line and covers it there.
            bar.addRoundedRect(QRectF(r.left() + 20, height() - 2, titleWidth, 2), 1, 1);
            p.fillPath(bar, kAccent);
        }
    }
}

void TabBarKx::mousePressEvent(QMouseEvent *event)
{
    const int index = tabAt(event->pos());
    if (index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_owner)
        m_owner->setCurrentIndex(index);
    event->accept();
}

void TabBarKx::mouseMoveEvent(QMouseEvent *event)
{
    const int index = tabAt(event->pos());
    // Repaints when the hovered tab changes, not on every move; -1 means the pointer is over no
    // tab.
    if (index != m_hover) {
        m_hover = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TabBarKx::leaveEvent(QEvent *event)
{
    // No further move arrives once the pointer has left, so the hover colour has to be cleared
    // here.
    m_hover = -1;
    update();
    QWidget::leaveEvent(event);
}
