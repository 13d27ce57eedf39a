#pragma once

// The look both trees of the to-do card share: transparent and frameless (by
// `styleSheet`), hover tracking for the rows' hover fill, no own scroll bars but a floating overlay bar over the
// vertical one, no branch images, and no style selection colour (the
// delegates paint selected rows in the skin's colours). Double clicks do not
// fold rows: the delegates fold on a single release, the list edits on a
// double click.

class QString;
class QSuspendedScrollBar;
class QTreeWidget;

// Applies the look and returns the overlay scroll bar (a child of `view`).
QSuspendedScrollBar *applyTodoViewChrome(QTreeWidget *view, const QString &styleSheet);
