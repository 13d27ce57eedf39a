/*
 * Makes a QLabel coloured by its style sheet and fixes only the sides given as zero or more.
 */
#include "ColorLabel.h"

#include <QLabel>

QLabel *createColorLabel(QWidget *parent, int fixedHeight, const QString &color, int fixedWidth)
{
    auto *label = new QLabel(parent);
    if (fixedHeight >= 0)
        label->setFixedHeight(fixedHeight);
    if (fixedWidth >= 0)
        label->setFixedWidth(fixedWidth);
    label->setStyleSheet(QStringLiteral("background:%1").arg(color));
    return label;
}
