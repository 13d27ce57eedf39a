/*
 * Draws the to-do rows and turns mouse moves and releases into hover state, tips and a changed
 * done flag. paint stores in the row's item where it drew the check box and the text, and
 * editorEvent tests the pointer against those rectangles, so a row that was never painted cannot
 * be hit. Both look the record up through the model on each call and keep no pointer to it.
 */
#include "todo/QTodoPreviewDelegate.h"

#include "core/ImageHelpers.h"
#include "core/QStaticManager.h"
#include "todo/QTodoPreviewItem.h"
#include "todo/QTodoPreviewModel.h"
#include "todo/data/QTodoData.h"
#include "todo/views/TodoViewIcons.h"
#include "widgets/tips/QTooltipsEx.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCheckSide = 16;
constexpr int kFlagSide = 14;

} // namespace

QTodoPreviewDelegate::QTodoPreviewDelegate(QTodoPreviewModel *model, QObject *parent)
    : BaseItemDelegate(parent)
    , m_model(model)
{
    setHoverColor(QColor(0xF0, 0xF4, 0xF8));
    setSelectedColor(QColor(0xF0, 0xF4, 0xF8));
}

QString QTodoPreviewDelegate::oneLine(const QString &content)
{
    // "a\r\n b" becomes "a\n\n b" and splits into "a", "" and " b"; dropping the empty piece makes
    // CR LF count as one break, giving "a ⏎ b".
    QString text = content;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList pieces;
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces.join(QStringLiteral(" ⏎ "));
}

void QTodoPreviewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    auto *item = qobject_cast<QTodoPreviewItem *>(itemOf(index));
    QTodoData *todo = m_model ? m_model->todoOf(item) : nullptr;
    if (index.column() != 0 || !item || !todo)
        return;
    painter->save();
    // The row's own fill (#F0F4F8 when selected or hovered) over the
    // style's selection panel, which would be the palette's highlight.
    const_cast<QTodoPreviewDelegate *>(this)->paintRowBackground(painter, option, item);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect cell = option.rect;

    // The box is centred: in a 28 pixel row it starts (28 - 16) / 2 = 6 pixels down.
    const QRect check(cell.left() + 1, cell.top() + (cell.height() - kCheckSide) / 2, kCheckSide, kCheckSide);
    TodoViewIcons &icons = todoViewIcons();
    icons.checkInvert.draw(painter, item->checkHovered ? 1 : 0, todo->done ? 2 : 0, check);
    // Kept in the coordinates of option.rect, which must match those of the mouse positions in
    // editorEvent.
    item->checkRect = check;

    // QRect::right() is the last pixel inside, hence the + 1. In a cell starting at 0 the box
    // covers 1 to 16, the flag 25 to 38, and the text begins at 41.
    const QRect flag(check.right() + 1 + 8, cell.top() + (cell.height() - kFlagSide) / 2, kFlagSide, kFlagSide);
    // The clamp keeps the icon index within 0 to 2: a priority of 5 draws as 2, and -1 as 0.
    icons.priority.draw(painter, std::clamp(todo->priority, 0, 2), 0, flag);

    QRect text = cell;
    text.setLeft(flag.right() + 1 + 2);
    text.setRight(cell.right() - 4);
    const QFont font = QStaticManager::instance()->appFont(13);
    painter->setFont(font);
    painter->setPen(colorWithOpacity(QStringLiteral("#2C3039"), todo->done ? 30 : 90));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      elidedText(oneLine(todo->content), font, false, text.width()));
    item->textRect = text;
    painter->restore();
}

bool QTodoPreviewDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    auto *item = qobject_cast<QTodoPreviewItem *>(itemOf(index));
    QTodoData *todo = m_model ? m_model->todoOf(item) : nullptr;
    // The type test also makes the cast to QMouseEvent below valid.
    if (index.column() == 0 && item && todo && (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseMove) {
            // The popup sends rows away from the pointer a move at (-1, -1), which clears the flag
            // here.
            item->checkHovered = item->checkRect.contains(mouse->pos());
            if (item->textRect.contains(mouse->pos()) && !todo->content.isEmpty())
                QTooltipsEx::showText(todo->content, mouse->globalPos(), QMargins(), 1000, 0);
        } else if (mouse->button() == Qt::LeftButton && item->checkRect.contains(mouse->pos())) {
            // The card never changes the to-do's times (createTime and
            // modifyTime stay as the to-do was made or received).
            todo->done = !todo->done;
            // The pointer is on the box at this moment, so it is highlighted even if no move came
            // first.
            item->checkHovered = true;
            // Emitted after the flip, so receivers that look the id up find the new state. The
            // record is not used after this, as a receiver might cause it to be freed.
            emit sigDoneToggled(todo->id);
        }
    }
    // The base class sees every event, including those handled above.
    return BaseItemDelegate::editorEvent(event, model, option, index);
}
