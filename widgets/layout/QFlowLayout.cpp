/*
 * Arranges items in wrapping rows. One routine, doLayout(), does both the measuring and the
 * placing: heightForWidth() runs it without moving anything, setGeometry() and updateMargins() run
 * it for real. Items arrive through QLayout::addWidget(), which calls addItem(). The configured
 * margins stay in m_margins, while doLayout() reads the layout's contents margins, which
 * updateMargins() sets to 0 while there are no items.
 */
#include "QFlowLayout.h"

#include <QPoint>
#include <QVariant>
#include <QWidget>

#include <algorithm>

QFlowLayout::QFlowLayout(const QMargins &margins, int horizontalSpacing, int verticalSpacing)
    : m_horizontalSpacing(horizontalSpacing)
    , m_verticalSpacing(verticalSpacing)
    , m_margins(margins)
{
    setContentsMargins(margins);
}

QFlowLayout::~QFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void QFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int QFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *QFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *QFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations QFlowLayout::expandingDirections() const
{
    return {};
}

bool QFlowLayout::hasHeightForWidth() const
{
    return true;
}

int QFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void QFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize QFlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize QFlowLayout::minimumSize() const
{
    // A default QSize is -1 x -1, so an empty list returns early.
    if (m_items.isEmpty())
        return QSize(0, 0);
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size + QSize(m_margins.left() + m_margins.right(), m_margins.top() + m_margins.bottom());
}

int QFlowLayout::horizontalSpacing() const
{
    return m_horizontalSpacing;
}

int QFlowLayout::verticalSpacing() const
{
    return m_verticalSpacing;
}

void QFlowLayout::insertWidget(QWidget *widget, int index)
{
    if (!widget)
        return;
    addWidget(widget);
    // addWidget() may refuse (e.g. the widget is already in the layout).
    const int last = m_items.size() - 1;
    if (last < 0 || m_items.at(last)->widget() != widget)
        return;
    if (index < 0 || index > last)
        return;
    // With 3 items and index 1, the new item sits at 3 and move(3, 1) shifts the old items 1 and 2
    // back.
    m_items.move(last, index);
    invalidate();
}

// Hides QLayout::removeWidget(), which is not virtual: a call through a QLayout pointer takes the
// item out but leaves the widget alive. Here the widget is deleted at once, so the caller must not
// touch it afterwards.
void QFlowLayout::removeWidget(QWidget *widget)
{
    if (!widget)
        return;
    // Hidden widgets must not start taking space because a widget was removed:
    // keep the flag the layout had before.
    const bool includeHidden = m_includeHidden;
    m_includeHidden = false;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->widget() != widget)
            continue;
        // The item leaves the list before the widget loses its parent: QLayout reacts to a removed
        // child by deleting the item it still holds for it, and the delete below would then free
        // it twice.
        QLayoutItem *item = m_items.takeAt(i);
        widget->hide();
        if (QWidget *parent = widget->parentWidget())
            parent->update();
        widget->setParent(nullptr);
        delete item;
        delete widget;
        break;
    }
    m_includeHidden = includeHidden;
    invalidate();
    activate();
}

void QFlowLayout::clear()
{
    while (QLayoutItem *item = takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            if (QWidget *parent = widget->parentWidget())
                parent->update();
            widget->setParent(nullptr);
            delete widget;
        }
        delete item;
    }
    // Adding widgets later does not bring the margins back until updateMargins() runs again.
    updateMargins();
}

void QFlowLayout::updateMargins()
{
    setContentsMargins(m_items.isEmpty() ? QMargins() : m_margins);
    doLayout(geometry(), false);
    update();
}

// Asks the parent first, a widget's style or an outer layout's spacing. A result of -1 means no
// uniform value, so the style's gap between two push buttons is used.
int QFlowLayout::smartSpacing(QStyle::PixelMetric metric, Qt::Orientation orientation, QLayoutItem *item) const
{
    int space = -1;
    if (QObject *p = parent()) {
        if (p->isWidgetType()) {
            auto *pw = static_cast<QWidget *>(p);
            space = pw->style()->pixelMetric(metric, nullptr, pw);
        } else {
            space = static_cast<QLayout *>(p)->spacing();
        }
    }
    if (space == -1) {
        if (const QWidget *w = item->widget())
            space = w->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, orientation);
    }
    return space;
}

int QFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect content = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = content.x();
    int y = content.y();
    int row = 0;
    int column = 0;
    int lineHeight = 0;

    for (QLayoutItem *item : m_items) {
        QWidget *widget = item->widget();
        if (!m_includeHidden && widget && widget->isHidden())
            continue;
        int spaceX = m_horizontalSpacing;
        if (spaceX < 0)
            spaceX = smartSpacing(QStyle::PM_LayoutHorizontalSpacing, Qt::Horizontal, item);
        int spaceY = m_verticalSpacing;
        if (spaceY < 0)
            spaceY = smartSpacing(QStyle::PM_LayoutVerticalSpacing, Qt::Vertical, item);

        const QSize size = item->sizeHint();
        int nextX = x + size.width() + spaceX;
        // With content 100 wide (right() is 99), items 40 wide and spacing 10, the second ends at
        // 90 and stays, the third would end at 140 and wraps. A lineHeight of 0 marks a row with
        // nothing placed yet.
        if (x + size.width() > content.right() && lineHeight > 0) {
            ++row;
            x = content.x();
            y = y + lineHeight + spaceY;
            column = 0;
            nextX = x + size.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly) {
            item->setGeometry(QRect(QPoint(x, y), size));
            if (widget)
                widget->setProperty("row_col", QPoint(row, column));
        }
        ++column;
        x = nextX;
        lineHeight = std::max(lineHeight, size.height());
    }
    // y began at rect.y() + m.top(), so both margins are counted: margins of 5, two rows of 20 and
    // spacing 6 give 5 + 20 + 6 + 20 + 5 = 56.
    return y + lineHeight + m.bottom() - rect.y();
}
