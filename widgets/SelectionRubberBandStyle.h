#pragma once

// The look of the selection rubber band (the quick-access panel's and the
// desktop cards' item views): the system highlight colour as a frame one
// device pixel wide per unit of the device pixel ratio (rounded, at least 1)
// around a fill of the same colour at alpha 85. Painted in device pixels,
// so that the frame stays crisp at any scaling. Install it on the band with
// QWidget::setStyle; every other element and hint is the application
// style's.

#include <QProxyStyle>

class SelectionRubberBandStyle : public QProxyStyle
{
    Q_OBJECT

public:
    SelectionRubberBandStyle();

    // SH_RubberBand_Mask is 0: the band is not masked, its inside is painted.
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

    // The band's colour: the application palette's highlight, opaque.
    static QColor bandColor();
};
