/*
 * A FacileMenu that turns off mouse replay on a right press, before the base class handles the
 * press.
 */
#include "DesktopFileFallbackMenu.h"

#include <QMouseEvent>

DesktopFileFallbackMenu::DesktopFileFallbackMenu(QWidget *parent)
    : FacileMenu(parent)
{}

void DesktopFileFallbackMenu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        setAttribute(Qt::WA_NoMouseReplay);
    FacileMenu::mousePressEvent(event);
}
