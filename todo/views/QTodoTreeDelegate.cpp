/*
 * Draws the rows of the group tree and hit-tests the buttons of root rows. paint() works out each
 * row's geometry and stores the arrow and add rectangles in the row's record; editorEvent() later
 * tests the mouse against them, so the hit areas follow the last paint. The button states go the
 * other way: the hit test updates them in the record and the next paint() picks the sprite row
 * from them. setSkin() fixes the colours beforehand and may re-tint icons that other views share.
 */
#include "todo/views/QTodoTreeDelegate.h"

#include "cards/skins/QSkinManager.h"
#include "core/ImageHelpers.h"
#include "core/QStaticManager.h"
#include "todo/views/ItemMouseState.h"
#include "todo/views/QTodoTreeData.h"
#include "todo/views/QTodoTreeItem.h"
#include "todo/views/QTodoTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoSkinColors.h"
#include "todo/views/TodoViewIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidget>

namespace {

QFont treeFont(bool bold)
{
    QFont font = QStaticManager::instance()->appFont(14);
    font.setPixelSize(14);
    font.setWeight(bold ? 75 : QFont::Normal);
    return font;
}

} // namespace

QTodoTreeDelegate::QTodoTreeDelegate(QObject *parent)
    : QItemDelegate(parent)
    , m_rootFont(treeFont(true))
    , m_childFont(treeFont(false))
{
    setSkin(0);
}

void QTodoTreeDelegate::setSkin(int skinId)
{
    m_skinId = skinId;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(skinId);
    m_textColor = palette.color(CardPalette::TextSecondary);
    m_dotColor = palette.color(CardPalette::Icon);
    m_hoverFill = todoSkinPresetColor(skinId, 2);
    m_selectedFill = todoSkinPresetColor(skinId, 4);
    QColor tint = m_dotColor;
    // Alpha is forced to opaque before the comparison, so two skins whose icon colours differ only
    // in alpha share one tint and cause no reload.
    tint.setAlpha(255);
    TodoViewIcons &icons = todoViewIcons();
    if (icons.tint != tint)
        icons.retint(tint);
}

void QTodoTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    auto *data = QTodoTreeView::itemData(todoIndexItem(index));
    QTreeWidgetItem *item = todoIndexItem(index);
    if (!data || !item)
        return;
    QStyleOptionViewItem option(opt);
    option.state &= ~QStyle::State_HasFocus;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const QRect &r = option.rect;
    const int top = r.top();
    const int right = r.right();
    const int bottom = r.bottom();
    // The box starts at a fixed x of 8 instead of the rect's left edge, which the tree indents for
    // child rows, so the fill has the same width on both levels. A 36 px row at top 0 has bottom
    // 35; the box then ends at 34 and h is 34.
    const QRect box(QPoint(8, top), QPoint(right - 8, bottom - 1));
    const int h = (bottom - 1) - top;

    QColor fill;
    if (option.state & QStyle::State_Selected)
        fill = m_selectedFill;
    else if (option.state & QStyle::State_MouseOver)
        fill = m_hoverFill;
    if (fill.isValid() && fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 6, 6);
        painter->fillPath(path, fill);
    }

    painter->setPen(m_textColor);
    painter->setFont(data->isRoot ? m_rootFont : m_childFont);

    TodoViewIcons &icons = todoViewIcons();
    // With h = 34 the arrow's y is (34 - 11) / 2 = 11, so it covers 11 to 22 of the row.
    const QRect arrow(12, top + (h - 11) / 2, 12, 12);
    if (data->showAdd) {
        const QRect add((right - 8) - 22, top + (h - 15) / 2, 16, 16);
        icons.add.draw(painter, data->addState, 0, add);
        // editorEvent() reads this rectangle, so it must match what was just drawn. The null one
        // below clears the place of a button the row no longer shows.
        data->addRect = add;
    } else {
        data->addRect = QRect();
    }
    if (item->childCount() > 0) {
        icons.expand.draw(painter, data->arrowState, item->isExpanded() ? 0 : 1, arrow);
        data->arrowRect = arrow;
    } else {
        data->arrowRect = QRect();
    }

    if (data->isRoot) {
        if (!data->icon.isNull())
            painter->drawPixmap(QRect(27, top + (h - 19) / 2, 20, 20), data->icon);
    } else {
        QColor dot = m_dotColor;
        dot.setAlpha(102);
        // The inner save keeps the text pen: without the restore, NoPen would stay set and the
        // name and count would not be drawn.
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(QRect(41, top + (h - 5) / 2, 6, 6));
        painter->restore();
    }

    // With right = 199 the name runs from 54 to 151 and is elided to that width; the count below
    // takes 155 to 185, so the two never overlap.
    const QRect nameRect(QPoint(54, box.top()), QPoint((right - 8) - 40, box.bottom()));
    const QString name = elidedText(data->name, painter->font(), false, nameRect.width());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);

    if (!data->isRoot) {
        const QRect countRect(QPoint((right - 8) - 36, box.top()), QPoint((right - 8) - 6, box.bottom()));
        painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(data->count));
    }
    painter->restore();
}

QSize QTodoTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height is fixed because paint() places everything by constant offsets; only the width
    // comes from the base class.
    return QSize(QItemDelegate::sizeHint(option, index).width(), kRowHeight);
}

bool QTodoTreeDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    auto *item = static_cast<QTodoTreeItem *>(todoIndexItem(index));
    QTodoTreeData *data = QTodoTreeView::itemData(item);
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                       || type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
    // Only mouse events on root rows are handled here. A null item also ends up in the base call,
    // because itemData() returns null for it.
    if (!item || !data || !data->isRoot || !mouse)
        return QItemDelegate::editorEvent(event, model, option, index);

    const ItemMouseState state(static_cast<QMouseEvent *>(event));
    const QRect &r = option.rect;
    // A release on the name area folds or unfolds the row. With right = 199 the area runs from x
    // 23, the arrow's last pixel, to 159, which stops short of the add button at 169.
    if (type == QEvent::MouseButtonRelease && state.pos.x() >= data->arrowRect.right()
        && state.pos.x() <= r.right() - 40 && state.pos.y() >= r.top() && state.pos.y() <= r.bottom()) {
        item->setExpanded(!item->isExpanded());
    }
    if (state.hitButton(data->arrowState, data->arrowRect, QString()) > 0)
        emit sigTreeViewItemUpdate(item);
    const int add = state.hitButton(data->addState, data->addRect, tr("添加分组"));
    // A result of 2 is taken as a click and 1 as a changed look that only needs a repaint.
    if (add == 2)
        emit sigTreeViewItemAddClicked(item);
    else if (add == 1)
        emit sigTreeViewItemUpdate(item);
    return QItemDelegate::editorEvent(event, model, option, index);
}
