#pragma once

// The item delegate of the result table QTableViewKx: it paints every cell
// itself (compact mode: one composed row per file with icon tile, name line,
// path line and badge; detail mode: check box, icon tile with name, path,
// size and time), draws the parts of names and paths that match the current
// query in bold accent blue, paints the rounded row backgrounds that the
// table asks for before the cells, toggles the check box of a row, and
// provides the inline rename editor. Geometry comes from ResultRowLayout,
// colours and fonts from ResultViewStyle.
//
// The delegate belongs to one table (it reads the table's mode, row height,
// check column and hover row); the table owns it.

#include <QStyledItemDelegate>

#include <functional>

#include "search/app/HighlightTerms.h"

class QTableViewKx;

class TableViewKxItemDelegate : public QStyledItemDelegate
{
public:
    explicit TableViewKxItemDelegate(QTableViewKx *view);

    HighlightTerms &terms() { return m_terms; }
    const HighlightTerms &terms() const { return m_terms; }
    HighlightRanges highlightRanges(const QString &text, bool isPath) const
    {
        return m_terms.highlightRanges(text, isPath);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Called by the table before the cells of a row strip are painted.
    static void paintRowBackground(QPainter *painter, const QRect &strip, bool selected, bool hovered,
                                   bool detail);

    static void drawElidedText(QPainter *painter, const QFont &font, const QRect &rect, const QString &text,
                               const QColor &color, int flags, Qt::TextElideMode mode);
    // Runs of highlighted and plain characters side by side; the run that
    // does not fit is cut with an ellipsis at the right edge.
    static void drawHighlightedText(QPainter *painter, const QFont &font, const QRect &rect, const QString &text,
                                    const HighlightRanges &ranges, const QColor &color);
    static void paintIconTile(QPainter *painter, const QRect &rect, const QIcon &icon, int iconSize,
                              double radius);
    // The badge rectangle drawn, or an invalid one for an empty text.
    static QRect paintBadge(QPainter *painter, const QRect &row, const QString &text);
    // The path elided in the middle, with the highlight of the elided text.
    void paintPathText(QPainter *painter, const QFont &font, const QRect &rect, const QString &path) const;

    // What happens when the model refuses a new name (a warning box on the
    // editor's window by default); tests replace it.
    using RenameRefusedHandler = std::function<void(QWidget *editor)>;
    static void setRenameRefusedHandler(RenameRefusedHandler handler);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintCompactRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintDetailCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintName(QPainter *painter, const QFont &font, const QRect &rect, const QString &name) const;

    QTableViewKx *m_view;
    HighlightTerms m_terms;
};
