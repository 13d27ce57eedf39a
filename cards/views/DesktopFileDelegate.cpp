/*
 * Paints the file items and runs their inline rename, leaving the drawing and the editor's
 * geometry to the view's item painter. createEditor records the edited row in the view and the
 * file's path in the editor, and setEditorData fills in the name. On commit, setModelData checks
 * both records and passes the new name to the view's callback instead of writing to the model.
 */
#include "cards/views/DesktopFileDelegate.h"

#include "cards/views/DesktopFileModel.h"
#include "cards/views/DesktopFileRow.h"
#include "cards/views/DesktopFileView.h"
#include "cards/views/QCardItem.h"
#include "widgets/QLineEditKx.h"

#include <QPainter>

namespace {
const char kSourcePath[] = "sourcePath";
} // namespace

DesktopFileDelegate::DesktopFileDelegate(DesktopFileView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{}

QSize DesktopFileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_view->gridSize();
}

void DesktopFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    DesktopFileRow *row = m_view->fileModel()->rowAt(index);
    if (!row)
        return;
    // A copy, so that setting the icon leaves the row's own data untouched.
    QFileData item = row->fileData();
    item.icon = row->icon();
    painter->save();
    // The clip comes before the translation because option.rect is in the view's coordinates; set
    // afterwards, the clip of a tile at (100, 80) would land at (200, 160).
    painter->setClipRect(option.rect);
    painter->translate(option.rect.topLeft());
    // A row under a drag is painted as hovered even when the style option does not report the
    // mouse over it.
    m_view->itemPainter()->paintRow(painter, QRect(QPoint(0, 0), option.rect.size()), item, row->specialId(),
                                    option.state & QStyle::State_Selected,
                                    row->dropHover() || (option.state & QStyle::State_MouseOver),
                                    row->showExtension(), row->dropEdge(), row == m_view->editingRow());
    painter->restore();
}

QWidget *DesktopFileDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    DesktopFileRow *row = m_view->fileModel()->rowAt(index);
    if (!row)
        return nullptr;
    m_view->m_editingRow = row;
    auto *editor = new QLineEditKx(parent);
    // Kept for setModelData, which uses it to notice that the row has come to stand for another
    // file while the editor was open.
    editor->setProperty(kSourcePath, row->fileData().path);
    m_view->itemPainter()->styleRenameEditor(editor);
    // The editor grows with the name as it is typed.
    const QPersistentModelIndex persistent(index);
    // The persistent index follows its item when rows move and turns invalid when the item is
    // removed. The editor is the connection's context, so the lambda goes away with it.
    connect(editor, &QLineEdit::textChanged, editor, [this, editor, persistent] {
        if (persistent.isValid())
            m_view->itemPainter()->placeRenameEditor(editor, m_view->visualRect(persistent));
    });
    return editor;
}

void DesktopFileDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEditKx *>(editor)) {
        const QString name = index.data(Qt::EditRole).toString();
        line->setText(name);
        // All of it selected with the cursor at its start, so a name longer
        // than the editor shows its beginning.
        line->setSelection(name.size(), -name.size());
    }
}

void DesktopFileDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    m_view->itemPainter()->placeRenameEditor(editor, option.rect);
}

void DesktopFileDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEditKx *>(editor);
    DesktopFileRow *row = m_view->fileModel()->rowAt(index);
    // Drops a commit whose index no longer leads to the row the edit began on.
    if (!line || !row || row != m_view->editingRow())
        return;
    const QString text = line->text();
    // An empty or unchanged name ends the edit without a rename, as does a path that differs from
    // the recorded one.
    if (line->property(kSourcePath).toString() != row->fileData().path || text.isEmpty()
        || text == row->fileData().baseName)
        return;
    if (m_view->callbacks().onRenameCommitted)
        m_view->callbacks().onRenameCommitted(row, text);
}
