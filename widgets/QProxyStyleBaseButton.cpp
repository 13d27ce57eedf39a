/*
 * Turns style flags into one state index by testing them in order of precedence: checked,
 * disabled, pressed, hovered, focused.
 */
#include "QProxyStyleBaseButton.h"

int QProxyStyleBaseButton::stateIndex(QStyle::State state, bool checkable, bool checked)
{
    if (checkable && checked)
        return StateFocusOrChecked;
    if (!(state & QStyle::State_Enabled))
        return StateDisabled;
    if (state & (QStyle::State_Sunken | QStyle::State_On))
        return StatePressed;
    // A button both hovered and focused gives 1, since hover is tested first.
    if (state & QStyle::State_MouseOver)
        return StateHover;
    if (state & QStyle::State_HasFocus)
        return StateFocusOrChecked;
    return StateNormal;
}

bool QProxyStyleBaseButton::drawOtherControl(ControlElement, const QStyleOption *, QPainter *,
                                             const QWidget *) const
{
    return false;
}
