#pragma once

// Base of the proxy styles that paint a whole push button for one of five
// states. The state index is shared by state images, state sheets and the
// image button style: 0 normal, 1 hovered, 2 pressed (sunken or on),
// 3 disabled, 4 focused, or checked for a checkable button (which overrides
// every other state).

#include <QProxyStyle>

class QStyleOptionButton;

class QProxyStyleBaseButton : public QProxyStyle
{
    Q_OBJECT

public:
    enum ButtonState {
        StateNormal = 0,
        StateHover = 1,
        StatePressed = 2,
        StateDisabled = 3,
        StateFocusOrChecked = 4
    };

    QProxyStyleBaseButton() = default;

    // The state index of a button option; checkable/checked come from the button.
    static int stateIndex(QStyle::State state, bool checkable, bool checked);

    virtual void drawButtonState(QPainter *painter, int state, const QStyleOptionButton *option,
                                 const QWidget *widget) const = 0;
    // True when the element was drawn; false hands it to the proxied style.
    virtual bool drawOtherControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const;
};
