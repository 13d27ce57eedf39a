/*
 * Keeps a painted tab strip and a page stack on the same index. The stack holds the authoritative
 * count and current index, and the strip is told about each change; clicks on the strip come back
 * through setCurrentIndex(), which updates both before emitting currentChanged().
 */
#include "QTabWidgetKx.h"

#include "widgets/tabs/TabBarKx.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

QTabWidgetKx::QTabWidgetKx(QWidget *parent)
    : QWidget(parent)
    , m_bar(new TabBarKx(this, this))
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar, 0);
    layout->addWidget(m_stack, 1);
}

int QTabWidgetKx::insertTab(int index, QWidget *page, const QString &title)
{
    index = std::clamp(index, 0, m_stack->count());
    index = m_stack->insertWidget(index, page);
    if (index < 0)
        return index;
    m_bar->insertTitle(index, title);

    // With page 0 current, inserting at 0 makes the stack shift its current index to 1, so the
    // strip's highlight has to follow.
    if (m_stack->count() > 1 && m_stack->currentIndex() >= index) {
        // Inserting before the current page keeps that page current; the
        // highlight moves with it, silently.
        m_bar->setCurrent(m_stack->currentIndex());
    } else if (m_stack->count() == 1 && m_stack->currentIndex() != 0) {
        m_stack->setCurrentIndex(0);
        m_bar->setCurrent(0);
        emit currentChanged(0);
    }
    return index;
}

int QTabWidgetKx::count() const
{
    return m_stack->count();
}

int QTabWidgetKx::currentIndex() const
{
    return m_stack->currentIndex();
}

QWidget *QTabWidgetKx::widget(int index) const
{
    return m_stack->widget(index);
}

void QTabWidgetKx::setCurrentIndex(int index)
{
    // Ignoring the current index also ends the recursion when a currentChanged() slot sets the
    // same index again.
    if (index < 0 || index >= m_stack->count() || index == m_stack->currentIndex())
        return;
    m_stack->setCurrentIndex(index);
    m_bar->setCurrent(index);
    emit currentChanged(index);
}

QSize QTabWidgetKx::sizeHint() const
{
    const QSize bar = m_bar->sizeHint();
    const QSize stack = m_stack->sizeHint();
    return QSize(std::max(bar.width(), stack.width()), bar.height() + stack.height());
}
