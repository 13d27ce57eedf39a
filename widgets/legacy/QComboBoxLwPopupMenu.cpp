/*
 * Shows the row list in a frameless popup window and reports how it was closed. A chosen row, or
 * -1 for a click on the shadow, goes out as signalSelected, whose first receiver,
 * slot_quit_eventloop(), stores the result and closes the window; other closings start in
 * closeEvent(), which sends -1 itself. Both paths set m_closed first, which stops one from
 * triggering the other. The opener must call setClosed(false) before showing the window again.
 */
#include "QComboBoxLwPopupMenu.h"

#include "widgets/QSuspendedScrollBar.h"
#include "widgets/TranslucentWindow.h"
#include "widgets/legacy/QComboBoxLwPopupList.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <qdrawutil.h>

namespace {
// QComboBoxLw places and sizes the popup with 26, 52 and 53, which have to change along with this.
constexpr int kShadow = 26;
}

QComboBoxLwPopupMenu::QComboBoxLwPopupMenu(QComboBoxLwPopupList *list)
    : QWidget(nullptr)
    , m_list(list ? list : new QComboBoxLwPopupList)
    , m_scroll(new QScrollArea(this))
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint);
    TranslucentWindow::attach(this,
                              TranslucentWindow::roundedPanel(QMargins(kShadow, kShadow, kShadow, kShadow), 4));
    setMaximumHeight(500);
    setObjectName(QStringLiteral("QComboBoxLwPopupMenu"));
    m_list->setCurrent(0);

    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setObjectName(QStringLiteral("SCROLLBAR_LW"));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea#SCROLLBAR_LW{ background-color:#ffffff; border-radius:4px;}"));
    // The scroll area owns the list from here on. It does not resize it, as widgetResizable is
    // off; sizeList() does.
    m_scroll->setWidget(m_list);
    m_bar = new QSuspendedScrollBar(Qt::Vertical, true, m_scroll, m_scroll, m_scroll->verticalScrollBar());
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_list,
            &QComboBoxLwPopupList::setScrollOffset);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(kShadow, 32, kShadow, 32);
    layout->addWidget(m_scroll);

    connect(m_list, &QComboBoxLwPopupList::signalSelected, this, &QComboBoxLwPopupMenu::signalSelected);
    // Connected before any outside receiver, so for direct connections the window is already
    // closed and result() set when those run.
    connect(this, &QComboBoxLwPopupMenu::signalSelected, this, &QComboBoxLwPopupMenu::slot_quit_eventloop);
}

QComboBoxLwPopupMenu::~QComboBoxLwPopupMenu()
{
    emit signalQuit();
}

void QComboBoxLwPopupMenu::scrollToTop()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

void QComboBoxLwPopupMenu::slot_quit_eventloop(int nRow)
{
    m_result = nRow;
    if (!m_closed) {
        m_closed = true;
        close();
    }
}

void QComboBoxLwPopupMenu::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        m_closed = true;
        emit signalSelected(-1);
    }
    QWidget::closeEvent(event);
}

void QComboBoxLwPopupMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The shadow is part of the window, so Qt does not close the popup for a click there.
    const QRect body = rect().adjusted(kShadow, kShadow, -kShadow, -kShadow);
    if (event->button() == Qt::LeftButton && !body.contains(event->pos()))
        emit signalSelected(-1);
    QWidget::mouseReleaseEvent(event);
}

void QComboBoxLwPopupMenu::sizeList()
{
    m_list->setViewportRect(m_scroll->rect());
    m_list->setFixedSize(m_scroll->viewport()->width(), m_list->texts().size() * m_list->rowHeight());
}

void QComboBoxLwPopupMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QVariant first = property("FIRST_SHOW");
    if (first.isValid() && !first.toBool())
        return;
    setProperty("FIRST_SHOW", false);
    const int rows = m_list->texts().size();
    const int rowHeight = m_list->rowHeight();
    // 5 rows of 30 give 26 + 188 = 214; the layout's margins take 64 and leave exactly 150. With a
    // maximum of 352, 20 rows ask for 378, resize() caps that at 352, and 288 px of rows show.
    resize(width(), 26 + std::min(maximumHeight(), rows * rowHeight + 26 + 12));
    sizeList();
    // In that 288 px view row 8 starts at 240 and fits; row 10 starts at 300, beyond 258, so the
    // list scrolls to 270 with row 9 on top.
    if (m_list->current() * rowHeight > m_scroll->height() - rowHeight)
        m_scroll->verticalScrollBar()->setValue((m_list->current() - 1) * rowHeight);
    m_bar->updateGeometryInParent();
}

void QComboBoxLwPopupMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeList();
}

void QComboBoxLwPopupMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPixmap shadow(QStringLiteral(":/Img/res/shadow.png"));
    if (!shadow.isNull())
        qDrawBorderPixmap(&p, rect(), QMargins(kShadow, kShadow, kShadow, kShadow), shadow);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect().adjusted(kShadow, kShadow, -kShadow, -kShadow)), 4, 4);
    p.fillPath(body, QColor(0xFF, 0xFF, 0xFF));
}
