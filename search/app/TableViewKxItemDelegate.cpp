/*
 * Paints the cells of a result table in two layouts and handles renaming and check box clicks.
 * paint() picks the layout from the view's mode: in detail mode each column paints its own cell,
 * otherwise the name column paints the whole row and the other columns stay blank. Both layouts
 * share the text and tile painters and take their rectangles from resultlayout, which the editor
 * placement and the click test also use, so drawing and input agree on positions. A rename runs
 * through createEditor, setEditorData and updateEditorGeometry, and ends in setModelData, where a
 * refusal goes to one handler shared by all delegates or else to a dialog.
 */
#include "search/app/TableViewKxItemDelegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QTimer>

#include "search/app/QTableViewKx.h"
#include "search/app/ResultRowLayout.h"
#include "search/app/ResultViewStyle.h"
#include "widgets/FillHelpers.h"
#include "widgets/frameless/MessageDialog.h"

namespace {

// A function-local static is created on first use, so the handler can be set before any delegate
// exists.
TableViewKxItemDelegate::RenameRefusedHandler &renameRefusedHandler()
{
    static TableViewKxItemDelegate::RenameRefusedHandler handler;
    return handler;
}

// Ranges are half-open: one from 0 to 3 covers positions 0, 1 and 2. Overlapping or unsorted
// ranges do no harm, since each position is tested against the list on its own.
bool isHighlighted(const HighlightRanges &ranges, int position)
{
    for (const HighlightRange &range : ranges) {
        if (range.start <= position && position < range.end)
            return true;
    }
    return false;
}

} // namespace

// No QObject parent is passed on, so the view does not delete this delegate through the parent
// tree; whoever creates it has to manage its lifetime.
TableViewKxItemDelegate::TableViewKxItemDelegate(QTableViewKx *view)
    : QStyledItemDelegate(nullptr)
    , m_view(view)
{}

// Replaces the handler for all delegates at once. One that tests as empty brings the dialog in
// setModelData back.
void TableViewKxItemDelegate::setRenameRefusedHandler(RenameRefusedHandler handler)
{
    renameRefusedHandler() = std::move(handler);
}

// ---- text painters ------------------------------------------------------------

void TableViewKxItemDelegate::drawElidedText(QPainter *painter, const QFont &font, const QRect &rect,
                                             const QString &text, const QColor &color, int flags,
                                             Qt::TextElideMode mode)
{
    // Font and pen stay changed on return, so callers that need the old ones save the painter
    // around the call.
    painter->setFont(font);
    painter->setPen(color);
    const QString shown = QFontMetrics(font).elidedText(text, mode, rect.width());
    painter->drawText(rect, flags, shown);
}

void TableViewKxItemDelegate::drawHighlightedText(QPainter *painter, const QFont &font, const QRect &rect,
                                                  const QString &text, const HighlightRanges &ranges,
                                                  const QColor &color)
{
    painter->setFont(font);
    const QFontMetrics metrics(font);
    if (text.isEmpty())
        return;
    // This centres the line vertically by hand, because the runs are drawn at a baseline and not
    // in a rectangle. For a rect 20 px high with top 0, ascent 11 and descent 3, it gives (11 + 19
    // - 3 + 1) / 2 = 14, leaving 3 px above and below the text.
    const int baseline =
        rect.top() + (metrics.ascent() + (rect.bottom() - rect.top()) - metrics.descent() + 1) / 2;
    // pixelSize() is -1 for a font sized in points, in which case 12 is used.
    const QFont bold =
        resultstyle::font(font, font.pixelSize() > 0 ? font.pixelSize() : 12, resultstyle::WeightBold);
    int x = rect.left();
    int position = 0;
    const int length = text.size();
    // Each pass draws one run of equally marked characters. With a range from 0 to 3, "report.txt"
    // is drawn as a bold "rep" and a plain "ort.txt". A run holds at least one character, so the
    // loop always moves on.
    while (position < length && x <= rect.right()) {
        const bool highlighted = isHighlighted(ranges, position);
        int end = position + 1;
        while (end < length && isHighlighted(ranges, end) == highlighted)
            ++end;
        const QString run = text.mid(position, end - position);
        const QFont &runFont = highlighted ? bold : font;
        const QFontMetrics runMetrics(runFont);
        painter->setFont(runFont);
        painter->setPen(highlighted ? resultstyle::accent() : color);
        const int width = runMetrics.horizontalAdvance(run);
        // QRect::right() is the last pixel inside, hence the + 1: in a rect from 0 to 99 a run
        // ending at 100 still fits. The first run that does not fit is elided into the remaining
        // pixels and ends the drawing, so text after it is not shown.
        if (x + width > rect.right() + 1) {
            painter->drawText(x, baseline, runMetrics.elidedText(run, Qt::ElideRight, rect.right() - x + 1));
            painter->setFont(font);
            return;
        }
        painter->drawText(x, baseline, run);
        painter->setFont(font);
        x += width;
        position = end;
    }
}

void TableViewKxItemDelegate::paintPathText(QPainter *painter, const QFont &font, const QRect &rect,
                                            const QString &path) const
{
    // Matches are looked for in what is shown: a match inside the elided
    // middle is not marked.
    const QString shown = QFontMetrics(font).elidedText(path, Qt::ElideMiddle, rect.width());
    const HighlightRanges ranges = highlightRanges(shown, true);
    // The elision above measured the plain font. Bold runs can be wider, in which case
    // drawHighlightedText shortens the end once more. The plain branch needs no further elision.
    if (!ranges.isEmpty())
        drawHighlightedText(painter, font, rect, shown, ranges, resultstyle::secondaryText());
    else
        drawElidedText(painter, font, rect, shown, resultstyle::secondaryText(), Qt::AlignLeft | Qt::AlignVCenter,
                       Qt::ElideNone);
}

void TableViewKxItemDelegate::paintName(QPainter *painter, const QFont &font, const QRect &rect,
                                        const QString &name) const
{
    // Unlike a path, the name is matched in full and elided while drawing, so the range positions
    // refer to the whole name.
    const HighlightRanges ranges = highlightRanges(name, false);
    if (!ranges.isEmpty())
        drawHighlightedText(painter, font, rect, name, ranges, resultstyle::nameText());
    else
        drawElidedText(painter, font, rect, name, resultstyle::nameText(), Qt::AlignLeft | Qt::AlignVCenter,
                       Qt::ElideRight);
}

// ---- shapes -------------------------------------------------------------------

void TableViewKxItemDelegate::paintIconTile(QPainter *painter, const QRect &rect, const QIcon &icon, int iconSize,
                                            double radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF tile(rect);
    // A radius beyond half the shorter side is cut down to it, so the corners never overlap.
    const double r = std::min(radius, std::min(tile.width(), tile.height()) / 2);
    QPainterPath fill;
    fill.addRoundedRect(tile, r, r);
    painter->fillPath(fill, resultstyle::iconTileFill());
    // The outline on the pixel centres just inside, so that it stays one crisp pixel.
    QPainterPath outline;
    outline.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, r - 0.5), std::max(0.0, r - 0.5));
    QPen pen(resultstyle::iconTileOutline(), 1);
    // A cosmetic pen keeps its width of one pixel even when the painter is scaled.
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(outline);
    painter->restore();
    // The icon is painted after restore(), so the tile's pen, brush and render hint do not carry
    // over to it.
    if (!icon.isNull())
        icon.paint(painter, resultlayout::iconInTile(rect, iconSize), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

// Returns the rectangle that was filled, so that the caller can lay out the name around it, or a
// null one when there is no text. Only the antialiasing hint is put back; font and pen stay
// changed, which paintCompactRow covers with its own save and restore.
QRect TableViewKxItemDelegate::paintBadge(QPainter *painter, const QRect &row, const QString &text)
{
    if (text.isEmpty())
        return QRect();
    QFont font;
    font.setPixelSize(10);
    font.setWeight(resultstyle::WeightBold);
    const QFontMetrics metrics(font);
    const QRect badge = resultlayout::badgeRect(row, metrics.horizontalAdvance(text), metrics.height());
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A radius of half the height makes the ends of the badge full half circles.
    fillRoundedRect(resultstyle::badgeFill(), painter, QRectF(badge), badge.height() / 2.0);
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
    painter->setFont(font);
    painter->setPen(resultstyle::accent());
    painter->drawText(badge, Qt::AlignCenter, text);
    return badge;
}

void TableViewKxItemDelegate::paintRowBackground(QPainter *painter, const QRect &strip, bool selected,
                                                 bool hovered, bool detail)
{
    // A row that is neither selected nor hovered gets no background here. When both apply, the
    // selected colour wins.
    if (!selected && !hovered)
        return;
    const QRectF rect = resultlayout::rowBackgroundRect(strip, detail);
    const double radius = resultlayout::rowBackgroundRadius(rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? resultstyle::selectedRow() : resultstyle::hoverRow());
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

// ---- cells --------------------------------------------------------------------

void TableViewKxItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!index.isValid() || !m_view || !painter)
        return;
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // With these states cleared, a cell that falls through to the base class draws no selection or
    // focus frame of its own.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    opt.showDecorationSelected = false;
    if (m_view->viewMode() == QTableViewKx::ViewDetail)
        paintDetailCell(painter, opt, index);
    else if (index.column() == QTableViewKx::ColumnName)
        paintCompactRow(painter, opt, index);
}

void TableViewKxItemDelegate::paintCompactRow(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const QRect row = option.rect;
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    const QString name = index.data(Qt::DisplayRole).toString();
    // The path lives in another column, whose own cell is left unpainted in this mode, so it is
    // read through the sibling index.
    const QString path = index.sibling(index.row(), QTableViewKx::ColumnPath).data(Qt::DisplayRole).toString();
    const QString badge = index.data(Qt::UserRole).toString();
    painter->save();
    // The badge comes first because compactRow needs its rectangle to place the other parts of the
    // row.
    const QRect badgeRect = badge.isEmpty() ? QRect() : paintBadge(painter, row, badge);
    const QFont nameFont = resultstyle::font(option.font, 12, resultstyle::WeightMedium);
    const QFont pathFont = resultstyle::font(option.font, 11);
    const resultlayout::CompactRow parts =
        resultlayout::compactRow(row, QFontMetrics(nameFont).height(), QFontMetrics(pathFont).height(), badgeRect);
    paintIconTile(painter, parts.tile, icon, resultlayout::CompactIconSize, resultlayout::TileRadius);
    paintName(painter, nameFont, parts.name, name);
    paintPathText(painter, pathFont, parts.path, path);
    painter->restore();
}

void TableViewKxItemDelegate::paintDetailCell(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    const QRect cell = resultlayout::detailCell(option.rect);
    const int column = index.column();
    // Columns past the known ones get the standard item painting.
    if (column > QTableViewKx::ColumnModified) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    switch (column) {
    case QTableViewKx::ColumnCheck:
        if (m_view->viewMode() == QTableViewKx::ViewDetail && m_view->checkColumnVisible()) {
            QStyleOptionButton box;
            // The box is placed from the full option.rect and not from the adjusted cell, exactly
            // as editorEvent does for its hit test. Changing one without the other would move the
            // clickable area away from the drawn box.
            box.rect = resultlayout::checkBoxRect(option.rect);
            box.direction = Qt::LeftToRight;
            box.state =
                QStyle::State_Enabled
                | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            // The box shows its hover look while the pointer is anywhere on the row, not just over
            // the box.
            if (index.row() == m_view->hoverRow())
                box.state |= QStyle::State_MouseOver;
            QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter, nullptr);
        }
        break;
    case QTableViewKx::ColumnName:
        paintIconTile(painter, resultlayout::detailIconTile(cell),
                      qvariant_cast<QIcon>(index.data(Qt::DecorationRole)), resultlayout::DetailIconSize,
                      resultlayout::TileRadius);
        paintName(painter, resultstyle::font(option.font, 12, resultstyle::WeightMedium),
                  resultlayout::detailNameRect(cell), index.data(Qt::DisplayRole).toString());
        break;
    case QTableViewKx::ColumnPath:
        paintPathText(painter, resultstyle::font(option.font, 12), resultlayout::detailTextRect(cell),
                      index.data(Qt::DisplayRole).toString());
        break;
    // The remaining columns up to ColumnModified are right-aligned and drawn without elision.
    default:
        drawElidedText(painter, resultstyle::font(option.font, 12), resultlayout::detailTextRect(cell),
                       index.data(Qt::DisplayRole).toString(), resultstyle::secondaryText(),
                       Qt::AlignRight | Qt::AlignVCenter, Qt::ElideNone);
        break;
    }
    painter->restore();
}

QSize TableViewKxItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width is given as 0, so only the height carries information. A missing view or a height
    // that is not positive falls back to DetailRowHeight.
    const int height = m_view ? m_view->effectiveRowHeight() : 0;
    return QSize(0, height > 0 ? height : resultstyle::DetailRowHeight);
}

// ---- rename editor ------------------------------------------------------------

QWidget *TableViewKxItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                               const QModelIndex &index) const
{
    // Returning no editor keeps the other columns from being edited.
    if (index.column() != QTableViewKx::ColumnName)
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setFrame(true);
    // The style sheet below selects the editor by this name, so the two strings have to change
    // together.
    editor->setObjectName(QStringLiteral("TableViewKxRenameEditor"));
    editor->setStyleSheet(QStringLiteral("QLineEdit#TableViewKxRenameEditor {  background: #ffffff;  border: 1px "
                                         "solid #4c6ef5;  border-radius: 4px;  padding: 1px 4px;  "
                                         "selection-background-color: #4c6ef5;  selection-color: #ffffff;}"));
    return editor;
}

void TableViewKxItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !index.isValid())
        return;
    const QVariant edit = index.data(Qt::EditRole);
    // A model that offers no EditRole value has its displayed text edited instead.
    const QString text = edit.isValid() ? edit.toString() : index.data(Qt::DisplayRole).toString();
    line->setText(text);
    const QString fullPath = index.data(Qt::ToolTipRole).toString();
    const bool folder = !fullPath.isEmpty() && QFileInfo(fullPath).isDir();
    // A file's base name is selected, so that typing keeps its suffix. The
    // view selects the whole text after this call: the selection is made
    // again once it has.
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    // The last dot decides: "a.tar.gz" gets "a.tar" selected. A name with no dot, or with its only
    // dot in front as in ".profile", is selected whole, and so is a folder such as "v1.2".
    const int length = !folder && dot >= 1 ? dot : text.size();
    line->setSelection(0, length);
    // The editor is the timer's context, so the call is dropped if the editor is gone by then.
    QTimer::singleShot(0, line, [line, length] { line->setSelection(0, length); });
}

void TableViewKxItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !model || !index.isValid())
        return;
    const QString name = line->text().trimmed();
    // An unchanged name, or one that differs only by spaces around it, ends here without asking
    // the model, so no rename is tried and no refusal can be reported. An emptied name does go on
    // to the model.
    if (name == index.data(Qt::DisplayRole).toString())
        return;
    if (model->setData(index, name, Qt::EditRole))
        return;
    // The handler takes the place of the dialog and receives the editor, not its window.
    if (renameRefusedHandler()) {
        renameRefusedHandler()(editor);
        return;
    }
    MessageDialog::showMessage(editor->window(), tr("无法重命名该文件，请检查名称是否合法或文件是否被占用。"),
                               tr("重命名"), 0x30, tr("确定"));
}

void TableViewKxItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &) const
{
    if (!editor)
        return;
    // In compact mode the name is one line inside a taller row, so the editor's place depends on
    // the font heights; in detail mode the cell rectangle is enough.
    if (m_view && m_view->viewMode() == QTableViewKx::ViewCompact) {
        const int nameHeight =
            QFontMetrics(resultstyle::font(option.font, 12, resultstyle::WeightMedium)).height();
        const int pathHeight = QFontMetrics(resultstyle::font(option.font, 12)).height();
        editor->setGeometry(resultlayout::compactEditorRect(option.rect, nameHeight, pathHeight));
        return;
    }
    editor->setGeometry(resultlayout::detailEditorRect(option.rect));
}

// Toggles the check state on a left release inside the drawn box. Other releases in the check
// column return false without reaching the base class, so its own check handling cannot toggle the
// item as well. The remaining events go to the base class unchanged.
bool TableViewKxItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == QTableViewKx::ColumnCheck && m_view && m_view->viewMode() == QTableViewKx::ViewDetail
        && m_view->checkColumnVisible() && event->type() == QEvent::MouseButtonRelease && model) {
        // The event type was tested above, which makes the cast valid.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (!resultlayout::checkBoxRect(option.rect).contains(mouse->pos()))
            return false;
        // Anything other than Checked, a partial state included, becomes Checked. The model's
        // answer is returned, so a refused change counts as an unhandled event.
        const int state = index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        return model->setData(index, state, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
