#pragma once

// The 180 x 40 page entry of the main window's navigation bar: a checkable
// image button with a tinted icon sheet, transparent at rest, a 20 % white
// wash on hover, and white with accent icon and text when checked.

#include "widgets/QPushButtonLw.h"

class QTabButton : public QPushButtonLw
{
    Q_OBJECT

public:
    QTabButton(const QString &iconPath, const QString &text, QWidget *parent = nullptr);
};
