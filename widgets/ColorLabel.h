#pragma once

// A plain label used as a separator line or a block of colour.

#include <QString>

class QLabel;
class QWidget;

// A new label under parent with the style sheet "background:<color>", where
// color is any colour text a style sheet takes ("#E5E5E5", "rgba(0,0,0,20)",
// "transparent"). A height or width of -1 (any negative one) leaves that side
// free.
QLabel *createColorLabel(QWidget *parent, int fixedHeight, const QString &color, int fixedWidth = -1);
