#pragma once

// One row of the to-do list (QTodoContentTreeView): a date section or a
// to-do. The row owns its record (the view's removal operations delete both);
// the to-do itself belongs to the to-do manager. The view keeps the buttons'
// last rectangles and states here.

#include <QRect>
#include <QString>

struct QTodoData;

struct QTodoContentData
{
    QString text;              // section rows: the date text, "yyyy/MM/dd ddd"
    bool isSection = false;    // a top-level section row; set by addItem
    QTodoData *todo = nullptr; // the to-do of a to-do row (not owned); null for sections
    QRect rowRect;             // row area of the last paint
    QRect addRect;             // section: add button
    int addState = 0;
    QRect arrowRect; // section: expand arrow
    int arrowState = 0;
    QRect dateRect; // action strip: change date
    int dateState = 0;
    QRect moveRect; // action strip: move to another group
    int moveState = 0;
    QRect priorityRect; // action strip: priority
    int priorityState = 0;
    QRect checkRect; // the done box
    int checkState = 0;
};
