#pragma once

// One node of the to-do card's group tree. The card owns the records; each
// row of QTodoTreeView points to one (todoItemData). The view paints the
// fields and keeps the buttons' last rectangles and states here, so that they
// survive repaints.

#include <QPixmap>
#include <QRect>
#include <QString>

struct QTodoTreeData
{
    QString id;           // node id: a group id or a fixed node id (TodoIds.h)
    QString name;         // text of the row; also the item's column-0 text
    int count = 0;        // number shown at the right end of child rows
    bool isRoot = false;  // a top-level row; set by QTodoTreeView::addItem
    bool showAdd = false; // the row shows the "add group" button
    QPixmap icon;         // drawn in root rows
    QRect arrowRect;      // where the expand arrow was last painted (null: nowhere)
    QRect addRect;        // where the add button was last painted (null: nowhere)
    int arrowState = 0;   // 0 normal, 1 hover, 2 pressed
    int addState = 0;
};
