#include "todo/views/TodoViewChrome.h"

#include "widgets/QSuspendedScrollBar.h"

#include <QScrollBar>
#include <QTreeWidget>

QSuspendedScrollBar *applyTodoViewChrome(QTreeWidget *view, const QString &styleSheet)
{
    view->setStyleSheet(styleSheet);
    // Drawn over the branch area of a selected row otherwise.
    QPalette clear = view->palette();
    clear.setColor(QPalette::Highlight, Qt::transparent);
    view->setPalette(clear);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    view->setExpandsOnDoubleClick(false);
    // Rows under the pointer get the skin's hover fill.
    view->viewport()->setAttribute(Qt::WA_Hover);
    return new QSuspendedScrollBar(Qt::Vertical, true, view, view, view->verticalScrollBar());
}
