#pragma once

// Paints, measures and hit-tests the rows of the to-do list and hosts the
// inline editor of a to-do's text. Section rows show the date, an expand
// arrow and (with canAdd) an add button; to-do rows a done box, the priority
// flag, the wrapped text and, for the active row, an action strip (change
// date, priority, move to group). Clicks are reported by sigOperationClicked;
// the done box flips the to-do's `done` itself before it reports.
//
// The editor (a bare QTextEditKx) sends its events through `editorFilter`
// when that is set: the card handles Enter (commit) and Alt+Enter (new line)
// there. Enter reaches that filter because the standard delegate key
// handling leaves it to multi-line editors. setModelData writes nothing: the
// owner of the list reads the editor's text when it closes.

#include <QColor>
#include <QFont>
#include <QItemDelegate>
#include <QPointer>
#include <QTextEdit>

class QTodoContentTreeItem;
class QTreeWidgetItem;

class QTodoContentTreeDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // nOpType of sigOperationClicked.
    enum Operation {
        OpDate = 0,     // the change-date button of a to-do row
        OpPriority = 3, // the priority button
        OpMove = 4,     // the move-to-group button
        OpAdd = 6,      // the add button of a section row
        OpAddAtEnd = 7, // sent by the card itself after Enter in the editor
        OpDone = 8,     // the done box; `done` is already flipped
        OpRepaint = 9,  // a button changed to hover or pressed
    };

    static constexpr int kSectionHeight = 26;
    static constexpr int kMinimumRowHeight = 32;
    static constexpr int kActionStripHeight = 32;

    explicit QTodoContentTreeDelegate(QObject *parent = nullptr);

    void setSkin(int skinId);
    int skinId() const { return m_skinId; }
    // The open inline editor, or null.
    QTextEdit *editor() const { return m_editor.data(); }
    // The row whose text is being edited (its text is not painted).
    void setEditingItem(QTreeWidgetItem *item);
    QTreeWidgetItem *editingItem() const { return m_editingItem; }
    // Colours, selection and placeholder colour of an editor for the skin.
    void applyEditorStyle(QTextEdit *editor) const;

    QFont normalFont() const { return m_normalFont; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QTreeWidgetItem *activeRow = nullptr; // the row that shows its action strip
    QObject *editorFilter = nullptr;      // installed on every new editor
    bool canAdd = true;                   // section rows show their add button

signals:
    void sigEditorTextChanged();
    void sigOperationClicked(QTodoContentTreeItem *pData, int nOpType);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int m_skinId = 0;
    QColor m_textColor;
    QColor m_doneTextColor;
    QColor m_hoverFill;
    QColor m_selectedFill;
    QColor m_selectionColor;
    QColor m_selectedTextColor;
    QFont m_boldFont;
    QFont m_normalFont;
    QTreeWidgetItem *m_editingItem = nullptr;
    mutable QPointer<QTextEdit> m_editor;
};
