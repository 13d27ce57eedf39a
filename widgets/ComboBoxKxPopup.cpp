/*
 * Shows a combo's items in a frameless popup with a self-painted panel and shadow. showForCombo()
 * copies the items into the list, sizes the window and picks the side it opens on; m_opensBelow
 * carries that choice to paintEvent() and the outline callback. The delegate paints the rows, a
 * click writes the row back as the combo's current index, and hiding calls the combo's restyle().
 */
#include "ComboBoxKxPopup.h"

#include "widgets/FillHelpers.h"
#include "widgets/QComboBoxKx.h"
#include "widgets/RoundedPath.h"
#include "widgets/TranslucentWindow.h"

#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

void ComboBoxKxItemPaintDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The view uses one painter for its rows, so font, pen and hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRectF row = QRectF(option.rect).adjusted(4, 1, -4, -1);
    QColor text;
    // Selection wins over hover, so a selected row under the pointer keeps the selected fill.
    if (option.state & QStyle::State_Selected) {
        fillRoundedRect(QColor(238, 242, 255), painter, row, 4);
        text = QColor(26, 30, 46);
    } else {
        if (option.state & QStyle::State_MouseOver)
            fillRoundedRect(QColor(245, 247, 251), painter, row, 4);
        text = (option.state & QStyle::State_Enabled) ? QColor(92, 97, 120) : QColor(139, 144, 160);
    }
    QFont f = option.font;
    f.setPixelSize(13);
    painter->setFont(f);
    painter->setPen(text);
    // Measured from the full row, so text starts 8 px inside the fill, which is inset by 4.
    painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize ComboBoxKxItemPaintDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Must agree with the 36 px per row from which showForCombo() computes the list height.
    s.setHeight(36);
    return s;
}

ComboBoxKxPopup::ComboBoxKxPopup(QComboBoxKx *combo)
    : QWidget(combo, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_combo(combo)
{
    // The panel leaves a 12 px shadow margin on three sides, open toward
    // the field.
    TranslucentWindow::attach(
        this,
        [this](const QRect &r) {
            // The same rectangle as the panel in paintEvent(); change both together.
            const QRectF panel =
                m_opensBelow ? QRectF(r).adjusted(12, 0, -12, -12) : QRectF(r).adjusted(12, 12, -12, 0);
            return roundedRectPath(panel, 8, 8, 8, 8);
        },
        QColor(232, 234, 239));
    setAutoFillBackground(false);
    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(0);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setMouseTracking(true);
    m_list->setItemDelegate(new ComboBoxKxItemPaintDelegate(m_list));
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        // List rows equal combo indexes because showForCombo() copies the items in order; the
        // check drops a row the combo no longer has.
        if (row >= 0 && row < m_combo->count())
            m_combo->setCurrentIndex(row);
        hide();
    });
}

void ComboBoxKxPopup::showForCombo()
{
    const int n = m_combo->count();
    if (n == 0)
        return;
    m_list->clear();
    for (int i = 0; i < n; ++i) {
        auto *item = new QListWidgetItem(m_combo->itemText(i), m_list);
        item->setSizeHint(QSize(0, 36));
    }
    const int w = std::max(m_combo->width(), 80);
    // Rows beyond maxVisibleItems() are reached by scrolling: with a limit of 10, 20 items give
    // 360 px and 5 items give 180.
    const int L = std::min(n, std::max(m_combo->maxVisibleItems(), 1)) * 36;
    // Height of the panel alone, with 7 px above and below the list; the 12 px shadow margin is
    // not in it.
    const int h = L + 14;
    m_opensBelow = true;
    // Shifted left by the shadow margin, so the panel and not the window lines up with the combo's
    // left edge.
    QPoint pos = m_combo->mapToGlobal(QPoint(0, m_combo->height())) - QPoint(12, 0);
    if (const QScreen *screen = m_combo->screen()) {
        const QRect area = screen->availableGeometry();
        pos.setX(std::max(pos.x(), area.left()));
        if (pos.x() + w + 24 > area.right() + 1)
            pos.setX(area.right() - w - 23);
        if (pos.y() + h > area.bottom()) {
            m_opensBelow = false;
            pos.setY(m_combo->mapToGlobal(QPoint(0, 0)).y() - h);
        }
        pos.setY(std::max(pos.y(), area.top()));
    }
    // 1 px in from the panel's sides and 7 px below its top, which itself lies 12 px down when the
    // margin is above.
    m_list->setGeometry(13, m_opensBelow ? 7 : 19, w - 2, L);
    setFixedSize(w + 24, L + 26);
    move(pos);
    show();
    raise();
    activateWindow();
    m_list->setCurrentRow(m_combo->currentIndex());
    m_list->setFocus();
}

void ComboBoxKxPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow falls away from the combo: below the panel when opening
    // below, above it when opening above.
    const QRectF panel =
        m_opensBelow ? QRectF(rect()).adjusted(12, 0, -12, -12) : QRectF(rect()).adjusted(12, 12, -12, 0);
    painter.save();
    if (m_opensBelow)
        painter.setClipRect(QRectF(panel.x() - 16, panel.y(), panel.width() + 32, panel.height() + 24));
    else
        painter.setClipRect(QRectF(panel.x() - 16, panel.y() - 24, panel.width() + 32, panel.height() + 24));
    struct Layer
    {
        int s, a, o;
    };
    // s is the spread, a the alpha and o the extra reach away from the combo. The layers overlap,
    // so the shadow darkens toward the panel; radius s + 8 widens the panel's 8 px corners by the
    // spread.
    for (const Layer &l : {Layer{10, 2, 3}, Layer{7, 3, 2}, Layer{4, 4, 1}, Layer{2, 5, 0}}) {
        const QRectF layer =
            m_opensBelow ? QRectF(panel.x() - l.s, panel.y(), panel.width() + 2 * l.s, panel.height() + l.s + l.o)
                         : QRectF(panel.x() - l.s, panel.y() - l.s - l.o, panel.width() + 2 * l.s,
                                  panel.height() + l.s + l.o);
        fillRoundedRect(QColor(0, 0, 0, l.a), &painter, layer, l.s + 8);
    }
    painter.restore();
    fillRoundedRectWithBorder(&painter, panel, Qt::white, QColor(232, 234, 239), 8, 8, 8, 8);
}

void ComboBoxKxPopup::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Reached by a choice and by a click outside alike.
    m_combo->restyle();
}
