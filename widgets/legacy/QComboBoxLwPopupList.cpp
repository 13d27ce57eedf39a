/*
 * Paints the popup's rows and turns mouse positions into row numbers by dividing y by the row
 * height, which setRowHeight() keeps at 1 or more. The popup makes this widget as tall as all its
 * rows inside a scroll area, so y counts from the first row, not from the visible top. Mouse
 * handlers track the hovered row and press state; a left release on a row also makes it current
 * and emits signalSelected.
 */
#include "QComboBoxLwPopupList.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

QComboBoxLwPopupList::QComboBoxLwPopupList(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void QComboBoxLwPopupList::setItems(const QStringList &texts, const QList<QIcon> &icons)
{
    m_texts = texts;
    m_icons = icons;
    update();
}

void QComboBoxLwPopupList::clearItems()
{
    m_texts.clear();
    m_icons.clear();
    update();
}

// The state is 3 for the current row, even when hovered; otherwise 1 for the hovered row, 2 while
// it is pressed, and 0 for the rest. The rows share one painter, so an override that changes its
// clip or transform has to restore it.
bool QComboBoxLwPopupList::paintItem(QPainter *, const QRect &, int, int, const QIcon &, const QString &)
{
    return false;
}

int QComboBoxLwPopupList::rowAt(int y) const
{
    // Integer division rounds towards 0, so -5 / 30 would otherwise count as row 0.
    if (y < 0)
        return -1;
    const int row = y / m_rowHeight;
    return row < m_texts.size() ? row : -1;
}

bool QComboBoxLwPopupList::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos().y());
        if (row >= 0) {
            QToolTip::showText(help->globalPos(), m_texts.at(row), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void QComboBoxLwPopupList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int total = m_texts.size() * m_rowHeight;
    // The white band covers the viewport's height from the scroll offset, or less when the rows
    // are shorter in total.
    const int bandHeight = m_viewportRect.isValid() ? std::min(m_viewportRect.height(), total) : total;
    p.fillRect(QRect(0, m_scrollOffset, width(), bandHeight), Qt::white);

    const int first = std::max(0, m_scrollOffset / m_rowHeight);
    const int last =
        std::min(int(m_texts.size()) - 1, (m_scrollOffset + std::max(bandHeight, height())) / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const QRect r(0, row * m_rowHeight, width(), m_rowHeight);
        const int state = row == m_current ? 3 : row == m_hoverRow ? m_pressState : 0;
        const QIcon icon = row < m_icons.size() ? m_icons.at(row) : QIcon();
        if (paintItem(&p, r, row, state, icon, m_texts.at(row)))
            continue;
        if (row == m_current)
            p.fillRect(r, QColor(0xE1, 0xF0, 0xFF));
        else if (row == m_hoverRow)
            p.fillRect(r, m_pressState == 2 ? QColor(0xE1, 0xF0, 0xFF) : QColor(0xE1, 0xF0, 0xFF, 0x80));

        QRect textRect = r.adjusted(12, 0, -10, 0);
        // Rows already painted lack the icon indent, so this paint is dropped; the next one
        // indents the rows without an icon too.
        if (!icon.isNull() && !m_hasIcons) {
            // Icons change the text start: lay out again on the next paint.
            m_hasIcons = true;
            update();
            return;
        }
        if (m_hasIcons) {
            // A 31 px row has a gap of 7.5, rounded up to 8. The icon covers x = 8 to 23, so with
            // 7 px between them the text starts at 31.
            const int top = r.top() + int(std::ceil((m_rowHeight - m_iconSize) / 2.0));
            const QRect iconRect(8, top, m_iconSize, m_iconSize);
            if (!icon.isNull())
                icon.paint(&p, iconRect);
            textRect.setLeft(iconRect.right() + 1 + 7);
        }
        QColor color = row == m_current ? QColor(0x00, 0x6F, 0xFF) : QColor(0x60, 0x6E, 0x80);
        if (!isEnabled())
            color = QColor(0x8E, 0x9A, 0xA9, 0x99);
        p.setPen(color);
        const QString elided = p.fontMetrics().elidedText(m_texts.at(row), Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
    }
}

void QComboBoxLwPopupList::mouseMoveEvent(QMouseEvent *event)
{
    const int row = event->pos().y() / m_rowHeight;
    // A held button keeps state 2 while the pointer moves, so the row under it shows the pressed
    // tint.
    const int state = m_pressState == 2 ? 2 : 1;
    if (row != m_hoverRow || state != m_pressState) {
        m_hoverRow = row;
        m_pressState = state;
        update();
    }
}

void QComboBoxLwPopupList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressState = 2;
        update();
    }
}

void QComboBoxLwPopupList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_hoverRow = event->pos().y() / m_rowHeight;
    m_pressState = 1;
    // A release below the last row selects nothing.
    if (m_hoverRow < 0 || m_hoverRow >= m_texts.size())
        return;
    m_current = m_hoverRow;
    update();
    // Emitted last, with m_current already set, because the popup closes in response.
    emit signalSelected(m_current);
}

void QComboBoxLwPopupList::leaveEvent(QEvent *)
{
    m_hoverRow = -1;
    m_pressState = 0;
    update();
}
