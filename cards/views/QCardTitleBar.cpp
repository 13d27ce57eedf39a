/*
 * Passes the title and the fixed value 3 to QCardTitleBarBase.
 */
#include "QCardTitleBar.h"

QCardTitleBar::QCardTitleBar(const QString &title, QWidget *parent)
    : QCardTitleBarBase(title, 3, parent)
{}
