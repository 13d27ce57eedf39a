/*
 * Draws and measures the rows of the to-do tree, handles the mouse on them and creates the inline
 * text editor. paint works out the button rectangles and stores them in the row's record;
 * editorEvent later tests the mouse against those stored rectangles, so a button reacts where it
 * was last painted. activeRow, m_editingItem and m_editor steer both painting and measuring: the
 * edited row is measured from the editor's unsaved text and painted without text. Since sizeHint
 * reads these fields, a change of them needs a new layout of the view, not just a repaint.
 */
#include "todo/views/QTodoContentTreeDelegate.h"

#include "cards/skins/QSkinManager.h"
#include "core/QStaticManager.h"
#include "todo/data/QTodoData.h"
#include "todo/views/ItemMouseState.h"
#include "todo/views/QTodoContentData.h"
#include "todo/views/QTodoContentTreeItem.h"
#include "todo/views/QTodoContentTreeView.h"
#include "todo/views/TodoItemRoles.h"
#include "todo/views/TodoSkinColors.h"
#include "todo/views/TodoViewIcons.h"
#include "widgets/edits/QTextEditKx.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int kRowRightGap = 10; // the row area ends this far left of the cell
constexpr int kTextIndent = 55;  // check box, priority flag and margins left of the text
constexpr int kMinimumTextWidth = 40;

QFont listFont(bool bold)
{
    QFont font = QStaticManager::instance()->appFont(13);
    // Set again in pixels, so that the size does not depend on the unit appFont works in.
    font.setPixelSize(13);
    if (bold)
        font.setWeight(75);
    return font;
}

// The item and record of an index, both or neither.
QTodoContentData *recordOf(const QModelIndex &index, QTreeWidgetItem **item = nullptr)
{
    QTreeWidgetItem *row = todoIndexItem(index);
    if (item)
        *item = row;
    return QTodoContentTreeView::itemData(row);
}

} // namespace

QTodoContentTreeDelegate::QTodoContentTreeDelegate(QObject *parent)
    : QItemDelegate(parent)
{
    setSkin(0);
    m_boldFont = listFont(true);
    m_normalFont = listFont(false);
}

void QTodoContentTreeDelegate::setSkin(int skinId)
{
    m_skinId = skinId;
    const CardPalette palette = QSkinManager::instance()->cardPaletteForSkin(skinId);
    m_textColor = palette.color(CardPalette::TextSecondary);
    m_doneTextColor = palette.color(CardPalette::Text);
    m_doneTextColor.setAlphaF(0.52);
    m_hoverFill = todoSkinPresetColor(skinId, 2);
    m_selectedFill = todoSkinPresetColor(skinId, 4);
    m_selectionColor = palette.color(CardPalette::PressedFill);
    m_selectedTextColor = palette.color(CardPalette::Text);
    // The tint is made opaque before the comparison, so that a palette colour differing in alpha
    // alone causes no retint. The icons come from one shared object, so a retint here also shows
    // wherever else they are drawn.
    QColor tint = palette.color(CardPalette::Icon);
    tint.setAlpha(255);
    TodoViewIcons &icons = todoViewIcons();
    if (icons.tint != tint)
        icons.retint(tint);
    // An open editor got its colours when it was created and would keep the old skin without this.
    if (m_editor)
        applyEditorStyle(m_editor);
}

void QTodoContentTreeDelegate::applyEditorStyle(QTextEdit *editor) const
{
    if (!editor)
        return;
    const QColor placeholder = todoScaledAlpha(m_textColor, 0.45);
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, m_textColor);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    pal.setColor(QPalette::Highlight, m_selectionColor);
    pal.setColor(QPalette::HighlightedText, m_selectedTextColor);
    editor->setPalette(pal);
    editor->setTextColor(m_textColor);
    // A style sheet takes precedence over the palette, so the colours are repeated here. HexArgb
    // keeps the alpha of the selection fill, while HexRgb drops that of the two text colours.
    editor->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: none; outline: none; color: %1; "
                       "selection-background-color: %2; selection-color: %3; }"
                       "QTextEdit:hover { background: transparent; border: none; }"
                       "QTextEdit:focus { background: transparent; border: none; }")
            .arg(m_textColor.name(QColor::HexRgb), m_selectionColor.name(QColor::HexArgb),
                 m_selectedTextColor.name(QColor::HexRgb)));
}

void QTodoContentTreeDelegate::setEditingItem(QTreeWidgetItem *item)
{
    // The signals are cut on whatever editor m_editor holds at this moment. Call this before the
    // next editor is opened: if a previous row is still set when the new editor already exists,
    // the new editor loses its textChanged connection and its row stops growing with the text.
    if (m_editingItem && m_editor) {
        // Cut what the editor reports (text changes, and whatever its owner
        // connected), but keep destroyed(): the view forgets the editor by it.
        QObject::disconnect(m_editor, &QTextEdit::textChanged, nullptr, nullptr);
        QObject::disconnect(m_editor, &QTextEdit::cursorPositionChanged, nullptr, nullptr);
        QObject::disconnect(m_editor, &QTextEdit::selectionChanged, nullptr, nullptr);
        QObject::disconnect(m_editor, nullptr, this, nullptr);
    }
    m_editingItem = item;
}

void QTodoContentTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &opt,
                                     const QModelIndex &index) const
{
    QTreeWidgetItem *item = nullptr;
    QTodoContentData *data = recordOf(index, &item);
    if (!data || !item)
        return;
    QStyleOptionViewItem option(opt);
    option.state &= ~QStyle::State_HasFocus;
    // Child rows are indented by the tree; starting at 0 makes the fill and the button positions
    // span the full width from the left edge.
    option.rect.setLeft(0);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    QRect row = option.rect;
    row.setRight(row.right() - kRowRightGap);
    // Kept as a fallback width for sizeHint, which adds kRowRightGap again to get back to the cell
    // width.
    data->rowRect = row;

    QColor fill;
    // Selection wins over hover when a row has both states.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        fill = m_selectedFill;
    else if (option.state & QStyle::State_MouseOver)
        fill = m_hoverFill;
    if (fill.isValid() && fill.alpha() > 0) {
        QPainterPath path;
        // One pixel is left free at the bottom, so that the fills of neighbouring rows do not
        // touch.
        path.addRoundedRect(QRectF(row.adjusted(0, 0, 0, -1)), 4, 4);
        painter->fillPath(path, fill);
    }
    painter->setPen(m_textColor);

    TodoViewIcons &icons = todoViewIcons();
    if (data->isSection) {
        painter->setFont(m_boldFont);
        painter->drawText(row.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, data->text);
        // h is the height minus one, as QRect::bottom() is the last pixel inside. For a section 26
        // high, h is 25 and the arrow starts (25 - 11) / 2 = 7 below the top.
        const int h = row.bottom() - row.top();
        const QRect arrow(row.right() - 18, row.top() + (h - 11) / 2, 12, 12);
        icons.expand.draw(painter, data->arrowState, item->isExpanded() ? 0 : 1, arrow);
        data->arrowRect = arrow;
        if (canAdd) {
            const QRect add(arrow.left() - 20, arrow.top(), 12, 12);
            icons.add.draw(painter, data->addState, 0, add);
            data->addRect = add;
        } else {
            // An empty rectangle replaces the one of an earlier paint, so that a hidden add button
            // leaves no place to click.
            data->addRect = QRect();
        }
        painter->restore();
        return;
    }

    const QTodoData *todo = data->todo;
    const bool done = todo && todo->done;
    // With the row starting at 0, the box covers x 8 to 23, the flag 31 to 44, and the text begins
    // at 48.
    const QRect check(row.left() + 8, row.top() + 8, 16, 16);
    icons.check.draw(painter, data->checkState, done ? 1 : 0, check);
    data->checkRect = check;
    const QRect flag(check.right() + 8, row.top() + 9, 14, 14);
    // A row without a to-do shows flag 2, and a value out of range shows the nearest one: 5
    // becomes 2, -1 becomes 0.
    icons.priority.draw(painter, std::clamp(todo ? todo->priority : 2, 0, 2), 0, flag);

    // The editor lies over this area while the row is edited; painting the stored text as well
    // would show through its transparent background.
    if (item != m_editingItem && todo) {
        painter->setFont(m_normalFont);
        painter->setPen(done ? m_doneTextColor : m_textColor);
        const QRect text(QPoint(flag.right() + 4, row.top() + 6), QPoint(row.right() - 5, row.bottom()));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, todo->content);
    }

    // The strip needs both conditions, while sizeHint adds its height for activeRow alone. An
    // active row that loses its selection therefore keeps its height and shows no buttons.
    if (selected && item == activeRow) {
        const int top = row.bottom() - 22;
        const QRect date(check.right() + 8, top, 16, 16);
        const QRect priority(date.right() + 8, top, 16, 16);
        const QRect move(priority.right() + 8, top, 16, 16);
        icons.toolbar.draw(painter, data->dateState, TodoViewIcons::ToolDate, date);
        icons.toolbar.draw(painter, data->priorityState, TodoViewIcons::ToolPriority, priority);
        icons.toolbar.draw(painter, data->moveState, TodoViewIcons::ToolMove, move);
        data->dateRect = date;
        data->priorityRect = priority;
        data->moveRect = move;
    } else {
        // Without a strip its old rectangles must go, or editorEvent would still find buttons
        // where none are drawn.
        data->dateRect = QRect();
        data->priorityRect = QRect();
        data->moveRect = QRect();
    }
    painter->restore();
}

// Keeps the standard width and works out the height: a fixed one for sections and for rows without
// a record, otherwise the height of the wrapped text plus margins, plus the strip for the active
// row. For the edited row it also resizes the editor, so measuring has a side effect.
QSize QTodoContentTreeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int baseWidth = QItemDelegate::sizeHint(option, index).width();
    QTreeWidgetItem *item = nullptr;
    QTodoContentData *data = recordOf(index, &item);
    if (!data || data->isSection)
        return QSize(baseWidth, kSectionHeight);

    const bool editing = item == m_editingItem && m_editor;
    QString text = editing ? m_editor->toPlainText() : (data->todo ? data->todo->content : QString());
    if (text.isEmpty())
        text = QStringLiteral(" ");

    const QWidget *widget = option.widget;
    if (auto *view = qobject_cast<const QAbstractItemView *>(widget))
        widget = view->viewport();
    // Wrapping depends on the width, and before the first real layout some widths are still tiny.
    // The first source above 40 is taken: viewport, option, last painted row; failing these, the
    // viewport's width as it is.
    int w = 0;
    if (widget && widget->width() > 40)
        w = widget->width();
    else if (option.rect.width() > 40)
        w = option.rect.width();
    else if (data->rowRect.width() + kRowRightGap > 40)
        w = data->rowRect.width() + kRowRightGap;
    else if (widget)
        w = widget->width();
    // A width of 300 gives a row of 290 and a text width of 235; a width of 0 is raised to 120 and
    // gives 110 and 55.
    const int rowWidth = std::max(1, std::max(120, w) - kRowRightGap);
    const int textWidth = std::max(kMinimumTextWidth, rowWidth - kTextIndent);

    const QFontMetrics metrics(m_normalFont);
    const QRect bound = metrics.boundingRect(QRect(0, 0, textWidth, 10000),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);
    // Text measuring 54 pixels gives 54 + 16 = 70, or 102 with the action strip; shorter rows are
    // raised to kMinimumRowHeight.
    int height = std::max(kMinimumRowHeight, std::max(metrics.height(), bound.height()) + 16);
    // Done before the strip is added, so that the editor's height does not include the strip.
    if (editing)
        m_editor->setFixedSize(textWidth, height);
    if (item == activeRow)
        height += kActionStripHeight;
    return QSize(baseWidth, height);
}

QWidget *QTodoContentTreeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    QTreeWidgetItem *item = nullptr;
    QTodoContentData *data = index.isValid() ? recordOf(index, &item) : nullptr;
    // Returning null keeps sections and rows without a record from being edited.
    if (!data || data->isSection || !item)
        return nullptr;

    auto *edit = new QTextEditKx(parent);
    edit->setChromeEnabled(false);
    edit->setMinimumLineCount(1);
    edit->setGlowEnabled(false);
    edit->setAcceptRichText(false);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setPlaceholderText(tr("「Alt+回车」可换行输入"));
    QFont font = edit->font();
    font.setPixelSize(13);
    edit->setFont(font);
    applyEditorStyle(edit);
    edit->setFixedSize(std::max(1, option.rect.width() - 66), std::max(1, option.rect.height() - 36));
    edit->setPlainText(data->todo ? data->todo->content : QString());
    // The view installs the delegate as a filter after this method returns, and Qt runs the filter
    // installed last first. editorFilter therefore gets the events the delegate lets through.
    if (editorFilter)
        edit->installEventFilter(editorFilter);
    m_editor = edit;
    setTodoItemEditor(item, edit);
    // Connected after the text was filled in, so that loading it does not count as an edit and
    // start a layout.
    connect(edit, &QTextEdit::textChanged, this, &QTodoContentTreeDelegate::sigEditorTextChanged);
    return edit;
}

void QTodoContentTreeDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    QTreeWidgetItem *item = todoIndexItem(index);
    // Compared first, so that closing an older editor does not drop a newer one recorded for the
    // same row.
    if (item && todoItemEditor(item) == editor)
        setTodoItemEditor(item, nullptr);
    // The base class deletes the editor later, from the event loop, so the QPointer would still
    // return it for a while if it were not cleared here.
    if (m_editor == editor)
        m_editor = nullptr;
    QItemDelegate::destroyEditor(editor, index);
}

// Sets focus and cursor but loads no text, as createEditor has done that. The view may call this
// again while the editor is open, and reloading would discard what was typed.
void QTodoContentTreeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(index)
    auto *edit = qobject_cast<QTextEdit *>(editor);
    if (!edit)
        return;
    if (!edit->hasFocus())
        edit->setFocus();
    edit->moveCursor(QTextCursor::End);
}

void QTodoContentTreeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                            const QModelIndex &index) const
{
    Q_UNUSED(editor)
    Q_UNUSED(model)
    Q_UNUSED(index)
}

void QTodoContentTreeDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    if (!editor || index.column() != 0)
        return;
    QRect r = option.rect;
    r.setLeft(50);
    r.setTop(r.top() + 4);
    r.setBottom(r.bottom() - 32);
    // The editor has a fixed size from createEditor or sizeHint, and setGeometry respects it, so
    // the position is what takes effect here. x 50 lies close to the painted text at 48.
    editor->setGeometry(r);
}

bool QTodoContentTreeDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QTreeWidgetItem *item = nullptr;
    QTodoContentData *data = recordOf(index, &item);
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                       || type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
    if (!data || !item || !mouse)
        return QItemDelegate::editorEvent(event, model, option, index);

    // The cast is unchecked and relies on rows being created by QTodoContentTreeView::addItem.
    auto *row = static_cast<QTodoContentTreeItem *>(item);
    const ItemMouseState state(static_cast<QMouseEvent *>(event));
    // Runs one button's hit rule: hover and press repaint, a click reports `op`.
    auto button = [&](int &buttonState, const QRect &rect, const QString &tip, int op) {
        const int hit = state.hitButton(buttonState, rect, tip);
        if (hit == 1)
            emit sigOperationClicked(row, OpRepaint);
        else if (hit == 2 && op >= 0)
            emit sigOperationClicked(row, op);
        return hit;
    };

    if (data->isSection) {
        const QRect &r = option.rect;
        // A release left of the buttons toggles the section. In a cell 300 wide the arrow starts
        // at 271 and the add button at 251, so x 250 toggles while x 255 does not and is left to
        // the add button.
        const int limit = canAdd ? data->addRect.left() : data->arrowRect.left();
        if (type == QEvent::MouseButtonRelease && state.pos.x() >= r.left() && state.pos.x() < limit
            && state.pos.y() >= r.top() && state.pos.y() <= r.bottom()) {
            item->setExpanded(!item->isExpanded());
        }
        if (button(data->arrowState, data->arrowRect, QString(), -1) == 2)
            item->setExpanded(!item->isExpanded());
        button(data->addState, data->addRect, tr("添加待办"), OpAdd);
        return QItemDelegate::editorEvent(event, model, option, index);
    }

    const int check = state.hitButton(data->checkState, data->checkRect, QString());
    if (check == 1) {
        emit sigOperationClicked(row, OpRepaint);
    } else if (check == 2) {
        // A row without a to-do still reports OpDone, so receivers cannot take a to-do for
        // granted.
        if (data->todo)
            data->todo->done = !data->todo->done;
        emit sigOperationClicked(row, OpDone);
    }
    // The record is read again after the signals above, so a receiver must not delete the row
    // before this method has returned.
    button(data->dateState, data->dateRect, tr("修改日期"), OpDate);
    button(data->moveState, data->moveRect, tr("移动分组"), OpMove);
    button(data->priorityState, data->priorityRect, tr("优先级"), OpPriority);
    return QItemDelegate::editorEvent(event, model, option, index);
}
