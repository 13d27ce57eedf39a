/*
 * Draws the closed box by hand and opens its own popup window. A left press or showPopup() leads
 * to slot_popup_dropdown(), which fills the popup's list from the items; the popup answers with
 * signalSelected, and slot_selected_changed() turns that into the new current index. An index
 * change passes through slot_text_changed(), which updates the line edit laid over the box. This
 * class never makes the base class editable, so currentText() is the current item's text even
 * while the edit holds something else.
 */
#include "QComboBoxLw.h"

#include "widgets/legacy/LineEditUserText.h"
#include "widgets/legacy/QComboBoxLwPopupList.h"
#include "widgets/legacy/QComboBoxLwPopupMenu.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QComboBoxLw::QComboBoxLw(QWidget *parent)
    : QComboBox(parent)
    , m_edit(new QLineEdit(this))
{
    m_edit->setProperty("EDITABLE", false);
    m_edit->setFrame(false);
    m_edit->hide();
    setFixedHeight(32);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QComboBoxLw::slot_text_changed);
}

bool QComboBoxLw::editable() const
{
    return m_edit->property("EDITABLE").toBool();
}

void QComboBoxLw::setEditable(bool editable)
{
    m_edit->setProperty("EDITABLE", editable);
    layoutEdit();
}

QString QComboBoxLw::displayText(int row) const
{
    if (editable() && row == currentIndex()) {
        const QString typed = lineEditUserText(m_edit);
        if (!typed.isEmpty())
            return typed;
    }
    return itemText(row);
}

void QComboBoxLw::layoutEdit()
{
    if (!editable()) {
        m_edit->hide();
        return;
    }
    const bool icon = m_showIcon && !itemIcon(currentIndex()).isNull();
    // 27 clears the 16 px icon that paintEvent() draws at x = 8, and 30 leaves the chevron free;
    // both must match the numbers there.
    const QRect r = contentsRect().adjusted(icon ? 27 : 8, 2, -30, -2);
    m_edit->setGeometry(r);
    if (m_edit->text().isEmpty())
        m_edit->setText(currentText());
    m_edit->show();
}

void QComboBoxLw::showPopup()
{
    slot_popup_dropdown();
}

void QComboBoxLw::slot_popup_dropdown()
{
    if (!m_menu) {
        // The popup has no parent, so the destroyed connection below is what frees it with the
        // box. popupMenu() is null until the first opening.
        m_menu = new QComboBoxLwPopupMenu;
        m_menu->list()->setOwner(this);
        connect(m_menu, &QComboBoxLwPopupMenu::signalSelected, this, &QComboBoxLw::slot_selected_changed);
        connect(this, &QObject::destroyed, m_menu, &QObject::deleteLater);
    }
    QComboBoxLwPopupList *list = m_menu->list();
    list->clearItems();
    list->setScrollOffset(0);
    m_menu->scrollToTop();
    m_menu->setProperty("FIRST_SHOW", true);
    // The width includes the 26 px shadow bands: a box 200 wide gets 253, of which 201 are panel.
    // The move below goes 26 left to line up the edges, and height() - 22 puts the panel's top 4
    // px under the box.
    m_menu->setFixedWidth(width() + 53);
    m_menu->setMaximumHeight(m_maxListHeight + 52);
    list->setCurrent(currentIndex());
    list->setRowHeight(m_rowHeight);
    QStringList texts;
    QList<QIcon> icons;
    for (int i = 0; i < count(); ++i) {
        texts << (i == currentIndex() ? currentText() : displayText(i));
        icons << itemIcon(i);
    }
    list->setItems(texts, icons);
    m_popupOpen = true;
    update();
    m_menu->move(mapToGlobal(QPoint(-26, height() - 22)));
    // The last closing left this flag set, and with it set closeEvent() would not send -1, so
    // m_popupOpen would stay true.
    m_menu->setClosed(false);
    m_menu->setWindowModality(Qt::WindowModal);
    m_menu->show();
    emit signal_popup();
}

void QComboBoxLw::slot_selected_changed(int idx)
{
    m_pressed = false;
    m_popupOpen = false;
    update();
    if (idx < 0)
        return;
    // Sent before the index changes, so a directly connected handler still reads the old
    // currentIndex().
    emit activated(idx);
    setCurrentIndex(idx);
    const QStringList texts = m_menu ? m_menu->list()->texts() : QStringList();
    // Has to follow setCurrentIndex(): in an editable box with "foo" typed, slot_text_changed()
    // gets "foo" back from displayText() and keeps it, and this line then puts in the chosen row's
    // text.
    m_edit->setText(idx < texts.size() ? texts.at(idx) : QString());
    m_edit->clearFocus();
}

void QComboBoxLw::slot_text_changed(int nRow)
{
    const QString text = nRow < 0 ? QString() : displayText(nRow);
    m_edit->setProperty("TEXT", text);
    layoutEdit();
    m_edit->setText(text);
}

void QComboBoxLw::setCurrentText(QString text)
{
    // The base call already selects a matching item. In an editable box, text that matches none
    // leaves the index alone and goes into the edit only.
    QComboBox::setCurrentText(text);
    if (editable()) {
        m_edit->setText(text);
        return;
    }
    const int row = findText(text, Qt::MatchExactly);
    if (row >= 0)
        setCurrentIndex(row);
}

void QComboBoxLw::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        slot_popup_dropdown();
        event->accept();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void QComboBoxLw::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    layoutEdit();
}

void QComboBoxLw::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hot = m_popupOpen || underMouse();
    p.setPen(QPen(!isEnabled() ? QColor(0xCF, 0xD5, 0xDC)
                  : hot        ? QColor(0x66, 0x99, 0xFF)
                               : QColor(0xCF, 0xD5, 0xDC),
                  1));
    p.setBrush(isEnabled() ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xF7, 0xF8, 0xFA));
    p.drawRoundedRect(r, 4, 4);

    int textLeft = 8;
    const QIcon icon = itemIcon(currentIndex());
    if (m_showIcon && !icon.isNull()) {
        icon.paint(&p, QRect(8, (height() - 16) / 2, 16, 16));
        textLeft = 27;
    }
    if (!editable()) {
        p.setPen(isEnabled() ? QColor(0x60, 0x6E, 0x80) : QColor(0x8E, 0x9A, 0xA9, 0x99));
        const QRect textRect(textLeft, 0, width() - textLeft - 30, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));
    }
    // Drop-down chevron, turned up while the popup is open.
    const QPointF c(width() - 16, height() / 2.0);
    QPainterPath chevron;
    const double d = m_popupOpen ? -2.5 : 2.5;
    chevron.moveTo(c.x() - 4, c.y() - d);
    chevron.lineTo(c.x(), c.y() + d);
    chevron.lineTo(c.x() + 4, c.y() - d);
    p.setPen(QPen(QColor(0x8E, 0x9A, 0xA9), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}
