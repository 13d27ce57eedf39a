/*
 * Handles the press as a QLabel first, then emits signalClicked() whichever button was pressed.
 */
#include "QClickLabel.h"

void QClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit signalClicked();
}
