/*
 * Switches off both built-in scroll bars and passes the vertical one to a floating bar; a hidden
 * QScrollBar still holds the range and position.
 */
#include "QScrollAreaEx.h"

#include "widgets/QSuspendedScrollBar.h"

#include <QScrollBar>

QScrollAreaEx::QScrollAreaEx(QWidget *parent)
    : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_bar = new QSuspendedScrollBar(Qt::Vertical, true, this, this, verticalScrollBar());
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
}
