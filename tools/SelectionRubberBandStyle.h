#pragma once

// The look of a selection rubber band, shared by the quick-access panel and
// the desktop cards' item views: a frame one device pixel wide (the device
// pixel ratio rounded, at least 1) in the system's highlight colour around
// the same colour at alpha 85, drawn in device pixels so that it stays crisp
// at any scaling. The band is not masked, so its inside can be painted.
// Every other element goes to the application's style.
//
// A view owns one instance and sets it as its style; GUI thread only.

#include <QProxyStyle>

class SelectionRubberBandStyle : public QProxyStyle
{
    Q_OBJECT

public:
    SelectionRubberBandStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
