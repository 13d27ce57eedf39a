#pragma once

// Screen placement of top-level windows (the quick-access panel).

#include <QRect>

class QScreen;
class QWidget;

// The screen that holds the centre of `rect`; else the one whose available
// area overlaps it most (the primary screen when none does); null without
// screens.
QScreen *screenForRect(const QRect &rect);

// Keeps a top-level window inside the available area of its screen: its
// maximum size becomes that area's size (never below its minimum size), and
// it moves in where it sticks out; a window wider or taller than the area is
// put at the area's left or top edge. Nothing for a null widget.
void keepOnScreen(QWidget *window);
