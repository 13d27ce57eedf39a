#pragma once

// The sprite sheets shared by the to-do views (the group tree, the to-do list
// and the preview popup), one set per process, created on first use. The
// tinted sheets are single-colour SVGs whose "currentColor" is replaced by the
// tint; the delegates re-tint the set when a skin brings another icon colour.
// GUI thread only.

#include "widgets/QImageHelper.h"

#include <QColor>

struct TodoViewIcons
{
    // Columns of the toolbar sheet: the action buttons of a to-do row.
    enum ToolbarColumn {
        ToolDate = 0,
        ToolEdit = 1,
        ToolDelete = 2,
        ToolPriority = 3,
        ToolMove = 4,
        ToolMore = 5,
    };

    QColor tint = Qt::white;
    QImageHelper expand;      // 4 x 2: row = state; column 0 expanded, 1 collapsed
    QImageHelper add;         // 4 x 1: row = state
    QImageHelper toolbar;     // 4 x 6: row = state; column = ToolbarColumn
    QImageHelper check;       // 4 x 2: row = state; column 0 open, 1 done
    QImageHelper checkInvert; // 4 x 4 for light backgrounds: column 0 open, 2 done
    QImageHelper priority;    // 3 x 1: row = priority, 0 high, 1 middle, 2 low

    // Reloads the four tinted sheets with `color`.
    void retint(const QColor &color);
};

TodoViewIcons &todoViewIcons();
